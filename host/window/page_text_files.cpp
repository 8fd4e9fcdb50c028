#include "host/window/page_text_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <system_error>
#include <utility>

#include "host/process/unique_fd.h"
#include "host/registry/private_folder.h"
#include "host/registry/user_folders.h"
#include "host/text/ui_text.h"

namespace varnook {
namespace {

namespace fs = std::filesystem;

// Names that are all taken after this many tries mean something else is wrong.
constexpr int kNameTries = 100;

std::string errorText(int error) {
    return std::generic_category().message(error);
}

// The folder, opened after checking that it is one the user alone controls; or why not.
struct OpenedFolder {
    UniqueFd fd;
    std::string failure;
};

OpenedFolder openFolder(const fs::path& folder, bool make) {
    PrivateFolder opened = openPrivateFolder(folder, make);
    switch (opened.failure) {
        case PrivateFolder::Failure::None:
            return {std::move(opened.fd), {}};
        case PrivateFolder::Failure::NoFolder:
            return {{},
                    uiText("PageFiles", "no runtime or cache folder is known (HOME is not set)")};
        case PrivateFolder::Failure::SymbolicLink:
            return {{}, uiText("PageFiles", "the folder is a symbolic link")};
        case PrivateFolder::Failure::NotAFolder:
            return {{}, uiText("PageFiles", "not a folder")};
        case PrivateFolder::Failure::NotOurs:
            return {{}, uiText("PageFiles", "the folder belongs to another user")};
        case PrivateFolder::Failure::System:
            break;
    }
    return {{}, errorText(opened.error)};
}

// Every byte of `text`, or the error that stopped it.
int writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t done = ::write(fd, text.data(), text.size());
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(done));
    }
    return 0;
}

}  // namespace

PageTextFiles::PageTextFiles(std::filesystem::path folder, NameSource names)
    : m_folder(std::move(folder)), m_names(std::move(names)) {}

PageTextFiles::~PageTextFiles() {
    if (m_made.empty()) {
        return;
    }
    const OpenedFolder folder = openFolder(m_folder, false);
    if (!folder.fd.isValid()) {
        return;  // gone, or no longer the user's alone: nothing in it is touched
    }
    for (const std::string& name : m_made) {
        ::unlinkat(folder.fd.get(), name.c_str(), 0);
    }
}

WrittenPage PageTextFiles::write(std::string_view text) {
    const OpenedFolder folder = openFolder(m_folder, true);
    if (!folder.fd.isValid()) {
        return {m_folder, folder.failure};
    }
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const std::string name = m_names();
        // O_EXCL with O_CREAT never follows a link and never opens a file that exists.
        UniqueFd file(::openat(folder.fd.get(), name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.isValid()) {
            if (errno == EEXIST) {
                continue;
            }
            return {m_folder, errorText(errno)};
        }
        m_made.push_back(name);
        const fs::path path = m_folder / name;
        // The mode asked for at creation is narrowed by the umask; the file is 0600 exactly.
        int error = ::fchmod(file.get(), 0600) == 0 ? 0 : errno;
        if (error == 0) {
            error = writeAll(file.get(), text);
        }
        const int closeError = file.close();
        error = error != 0 ? error : closeError;
        if (error != 0) {
            ::unlinkat(folder.fd.get(), name.c_str(), 0);
            m_made.pop_back();
            return {path, errorText(error)};
        }
        return {path, {}};
    }
    return {m_folder, uiText("PageFiles", "no free file name")};
}

std::string PageTextFiles::randomPageName() {
    static constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kCharacters - 2);
    std::string name = "page-";
    for (int i = 0; i < 12; ++i) {
        name += kCharacters[pick(random)];
    }
    return name + ".html";
}

std::filesystem::path pageTextFolder(const char* runtimeDir, const char* cacheHome,
                                     const char* home) {
    // Relative values are invalid under the base directory rules and are ignored.
    const auto usable = [](const char* value) {
        return value != nullptr && fs::path(value).is_absolute();
    };
    if (usable(runtimeDir)) {
        return fs::path(runtimeDir) / "varnook";
    }
    if (usable(cacheHome)) {
        return fs::path(cacheHome) / "varnook";
    }
    if (usable(home)) {
        return fs::path(home) / ".cache" / "varnook";
    }
    return {};
}

std::filesystem::path userPageTextFolder() {
    const UserFolders folders = userFolders();
    if (!folders.runtimeDir.empty()) {
        return folders.runtimeDir / "varnook";
    }
    if (!folders.cacheHome.empty()) {
        return folders.cacheHome / "varnook";
    }
    // Only an unset or empty HOME is looked up in the user database: a relative one was
    // ignored (user_folders.h), and means no folder.
    if (const char* home = std::getenv("HOME"); home == nullptr || *home == '\0') {
        const passwd* user = ::getpwuid(::getuid());
        return pageTextFolder(nullptr, nullptr, user != nullptr ? user->pw_dir : nullptr);
    }
    return {};
}

}  // namespace varnook
