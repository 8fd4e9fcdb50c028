#include "host/registry/probe_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "host/registry/user_folders.h"

namespace varnook {
namespace fs = std::filesystem;

ProbeCache::ProbeCache(fs::path file) : m_file(std::move(file)) {
    std::ifstream in(m_file);
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(0, tab));
        Identity identity;
        if (fields >> identity.device >> identity.inode >> identity.size >> identity.modifiedNs >>
            identity.changedNs) {
            m_bound[line.substr(tab + 1)] = identity;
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
    return found != m_bound.end() && identify(library, now) && now == found->second;
}

void ProbeCache::rememberBound(const fs::path& library) {
    const std::string path = library.string();
    Identity identity;
    // A path with a line break could not be read back as one entry.
    if (path.find('\n') == std::string::npos && identify(library, identity)) {
        m_bound[path] = identity;
        m_changed = true;
    }
}

void ProbeCache::save() {
    if (!m_changed || m_file.empty()) {
        return;
    }
    std::error_code ec;
    fs::create_directories(m_file.parent_path(), ec);
    const fs::path temporary =
        m_file.parent_path() / (m_file.filename().string() + "." + std::to_string(getpid()));
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& [path, identity] : m_bound) {
            Identity now;
            if (identify(path, now) && now == identity) {
                out << identity.device << ' ' << identity.inode << ' ' << identity.size << ' '
                    << identity.modifiedNs << ' ' << identity.changedNs << '\t' << path << '\n';
            }
        }
        if (!out.flush()) {
            fs::remove(temporary, ec);
            return;
        }
    }
    fs::rename(temporary, m_file, ec);
    if (ec) {
        fs::remove(temporary, ec);
    }
    m_changed = false;
}

}  // namespace varnook
