#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/process/file_identity.h"

namespace varnook {

// Remembers which plug-in libraries a probe bound, by the identity of their file (device,
// inode, size, modification and change times), so that a later start does not load an
// unchanged library again only to learn that it binds; and which ones crashed, ended the
// process or hung while loading, so that a later start does not wait up to the probes' time
// limit again to learn that. Any change to the file, or a new file under the same name, is
// probed again. Runs still load each library in a runner of its own, so a remembered library
// that has come to fail fails there, as an engine failure.
//
// The file holds one line a library: "<dev> <ino> <size> <mtime ns> <ctime ns>\t<path>", with
// " <word>" before the tab for what a definition's probe answered beyond "ok". A failure is
// "failed <dev> <ino> <size> <mtime ns> <ctime ns> <how>[ <detail>]\t<path>": its first field
// is no number, so a reader that knows only bound lines (as Varnook's before this one) passes
// it over and probes that file, never taking it for one that binds.
// It is rewritten whole through a temporary file and a rename, so that two Varnooks starting
// at once never see half of it, in a folder of the user's alone (private_folder.h).
class ProbeCache {
public:
    // A file of this size or more is no cache of ours; it is not read.
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

    // Reads `file` when it is a regular file (not a link) under kMaxFileBytes; anything else
    // (missing, unreadable, a FIFO that would block the start, something huge) is an empty
    // cache, rebuilt by the probes.
    explicit ProbeCache(std::filesystem::path file);

    // $XDG_CACHE_HOME/varnook/bound-engines, or ~/.cache/varnook/bound-engines; empty when
    // neither can be found.
    static std::filesystem::path defaultFile();

    // The library's file is as it was when a probe bound it.
    bool knownBound(const std::filesystem::path& library) const;
    // `answer`: what the probe said beyond binding ("ok gbk" for a definition), kept with it
    // when it is one word after "ok" of letters, digits and '-'.
    void rememberBound(const std::filesystem::path& library, std::string_view answer = {});
    // The answer remembered with a library that is knownBound; "ok" when none was.
    std::string boundAnswer(const std::filesystem::path& library) const;

    // How a probe failed in a way worth remembering: the file's load-time code (or the reader
    // of a definition) crashed, ended the process or hung. What a probe tells fast (a library
    // that does not load, a definition with problems) is not remembered: probing it again costs
    // little, and its user may be mending it.
    enum class Failure { Crashed, Exited, Hung };
    struct KnownFailure {
        Failure how;
        std::string detail;  // as the failure was told: "SIGSEGV", "exit status 3", "5 s"
        bool operator==(const KnownFailure&) const = default;
    };
    // A file remembered as bound is not remembered as failed, and the other way round.
    std::optional<KnownFailure> knownFailure(const std::filesystem::path& library) const;
    // `detail` is kept when it is printable ASCII of up to kMaxDetailBytes; a failure whose
    // detail is not is not remembered.
    void rememberFailure(const std::filesystem::path& library, Failure how,
                         std::string_view detail);
    static constexpr std::size_t kMaxDetailBytes = 64;

    // Writes the cache back if anything changed, keeping only libraries whose files are still
    // as remembered. Failures are ignored: the cache only saves time.
    void save();

private:
    struct Known {
        FileIdentity identity;
        std::string word;  // after "ok" in the probe's answer; empty for a plug-in
        std::optional<KnownFailure> failure;  // nothing: bound
    };
    // The entry of `library` when its file is as remembered; null otherwise.
    const Known* find(const std::filesystem::path& library) const;
    void remember(const std::filesystem::path& library, Known known);

    std::filesystem::path m_file;
    std::map<std::string, Known> m_known;
    bool m_changed = false;
};

}  // namespace varnook
