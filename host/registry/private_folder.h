#pragma once

#include <filesystem>

#include "host/process/unique_fd.h"

namespace varnook {

// A folder of the user's own that Varnook keeps files in (the probe cache's, the page texts'),
// opened, or why not. Whatever the umask, it ends 0700: what it holds is read back as trusted
// (the cache) or came from a web page (the page texts), and others have no business in it.
struct PrivateFolder {
    enum class Failure {
        None,
        NoFolder,      // no path was given
        SymbolicLink,  // the name is a link: never followed, since it could lead anywhere
        NotAFolder,
        NotOurs,  // it belongs to another user
        System,   // `error` says what the system refused
    };
    UniqueFd fd;
    Failure failure = Failure::None;
    int error = 0;  // errno, for Failure::System
};

// Opens `folder`. With `make`, every missing folder on the way is made 0700, as the base
// directory rules ask. A folder of the user's whose mode lets others in (it was made by an
// older Varnook under a loose umask, or by hand) is narrowed to 0700; one of another user's is
// refused, and so is a link, even to a folder of the user's.
PrivateFolder openPrivateFolder(const std::filesystem::path& folder, bool make);

}  // namespace varnook
