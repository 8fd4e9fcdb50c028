#include "host/registry/probe_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "host/process/unique_fd.h"
#include "host/protocol/run_request.h"
#include "host/registry/private_folder.h"
#include "host/registry/user_folders.h"

namespace varnook {
namespace fs = std::filesystem;

namespace {

// The cache file's text; empty for anything but a regular file under the limit. Non-blocking,
// so that a FIFO in its place is opened at once and then refused by fstat; never through a
// link at the last step.
std::string readCacheFile(const fs::path& file) {
    if (file.empty()) {
        return {};
    }
    const UniqueFd fd(
        ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    struct stat info {};
    if (!fd.isValid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) >= ProbeCache::kMaxFileBytes) {
        return {};
    }
    std::string text;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return {};
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() >= ProbeCache::kMaxFileBytes) {
            return {};  // it grew after fstat
        }
    }
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t done = ::write(fd, text.data(), text.size());
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

}  // namespace

ProbeCache::ProbeCache(fs::path file) : m_file(std::move(file)) {
    std::istringstream in(readCacheFile(m_file));
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(0, tab));
        Bound bound;
        Identity& identity = bound.identity;
        if (fields >> identity.device >> identity.inode >> identity.size >> identity.modifiedNs >>
            identity.changedNs) {
            fields >> bound.word;
            m_bound[line.substr(tab + 1)] = std::move(bound);
        }
    }
}

fs::path ProbeCache::defaultFile() {
    const fs::path cacheHome = userFolders().cacheHome;
    return cacheHome.empty() ? fs::path() : cacheHome / "varnook" / "bound-engines";
}

bool ProbeCache::identify(const fs::path& library, Identity& identity) {
    struct stat info {};
    if (::stat(library.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modifiedNs = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    identity.changedNs = info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
    return true;
}

bool ProbeCache::knownBound(const fs::path& library) const {
    const auto found = m_bound.find(library.string());
    Identity now;
    return found != m_bound.end() && identify(library, now) && now == found->second.identity;
}

std::string ProbeCache::boundAnswer(const fs::path& library) const {
    const auto found = m_bound.find(library.string());
    const std::string ok(kProbeBound);
    return found == m_bound.end() || found->second.word.empty() ? ok
                                                                : ok + ' ' + found->second.word;
}

void ProbeCache::rememberBound(const fs::path& library, std::string_view answer) {
    const std::string path = library.string();
    Bound bound;
    // A path with a line break could not be read back as one entry.
    if (path.find('\n') == std::string::npos && identify(library, bound.identity)) {
        if (answer.starts_with(kProbeBound) && answer.size() > kProbeBound.size() + 1 &&
            answer[kProbeBound.size()] == ' ') {
            const std::string_view word = answer.substr(kProbeBound.size() + 1);
            if (std::all_of(word.begin(), word.end(), [](char c) {
                    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
                })) {
                bound.word = word;
            }
        }
        m_bound[path] = std::move(bound);
        m_changed = true;
    }
}

void ProbeCache::save() {
    if (!m_changed || m_file.empty()) {
        return;
    }
    std::ostringstream out;
    for (const auto& [path, bound] : m_bound) {
        const Identity& identity = bound.identity;
        Identity now;
        if (identify(path, now) && now == identity) {
            out << identity.device << ' ' << identity.inode << ' ' << identity.size << ' '
                << identity.modifiedNs << ' ' << identity.changedNs;
            if (!bound.word.empty()) {
                out << ' ' << bound.word;
            }
            out << '\t' << path << '\n';
        }
    }
    const PrivateFolder folder = openPrivateFolder(m_file.parent_path(), true);
    if (!folder.fd.isValid()) {
        return;
    }
    const std::string name = m_file.filename().string();
    const std::string temporary = name + "." + std::to_string(getpid());
    ::unlinkat(folder.fd.get(), temporary.c_str(), 0);  // left by a run that died here
    UniqueFd file(::openat(folder.fd.get(), temporary.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isValid()) {
        return;
    }
    const bool written = writeAll(file.get(), out.str());
    if (file.close() != 0 || !written ||
        ::renameat(folder.fd.get(), temporary.c_str(), folder.fd.get(), name.c_str()) != 0) {
        ::unlinkat(folder.fd.get(), temporary.c_str(), 0);
        return;
    }
    m_changed = false;
}

}  // namespace varnook
