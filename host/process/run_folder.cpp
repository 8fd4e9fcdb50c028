#include "host/process/run_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace varnook {
namespace {

// $XDG_RUNTIME_DIR when it is an absolute path to a folder of this user's that nobody else may
// write (a tmpfs the session removes at logout); /tmp otherwise.
std::filesystem::path baseFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime && runtime[0] == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == geteuid() && (info.st_mode & 022) == 0) {
        return runtime;
    }
    return "/tmp";
}

}  // namespace

RunFolder RunFolder::make(std::string& error) {
    std::string pattern = (baseFolder() / "varnook-run-XXXXXX").string();
    // mkdtemp makes it 0700 whatever the umask.
    if (!mkdtemp(pattern.data())) {
        error = std::string("mkdtemp: ") + std::strerror(errno);
        return {};
    }
    return RunFolder(pattern);
}

RunFolder::~RunFolder() {
    remove();
}

RunFolder::RunFolder(RunFolder&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}

RunFolder& RunFolder::operator=(RunFolder&& other) noexcept {
    if (this != &other) {
        remove();
        m_path = std::exchange(other.m_path, {});
    }
    return *this;
}

void RunFolder::remove() noexcept {
    if (!m_path.empty()) {
        // Links inside are removed, never followed.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
        m_path.clear();
    }
}

}  // namespace varnook
