// The scan half of the registry: it lists the engine folders' files and opens none of them.
#include "host/registry/engine_registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <system_error>

#include "host/registry/file_trust.h"

namespace varnook {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDefinitionExtension = ".toml";

bool hasExtension(const std::string& fileName, std::string_view extension) {
    return fileName.size() >= extension.size() &&
           fileName.compare(fileName.size() - extension.size(), extension.size(), extension) == 0;
}

bool hasEngineExtension(const std::string& fileName) {
    return hasExtension(fileName, kPluginExtension);
}

// Why the scan leaves `path`, found in `folderPath` (whose stat is `folder`), out unopened:
// not a regular file, or one that another user could change.
std::optional<BindFailure> scanRefusal(const std::string& name, const fs::path& path,
                                       const fs::path& folderPath, const struct stat& folder) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return BindFailure{name, path, BindFailure::Reason::NotAFile, {}};
    }
    if (std::optional<std::string> why =
            distrustReason(path, info, folderPath, folder, ::geteuid())) {
        return BindFailure{name, path, BindFailure::Reason::Untrusted, std::move(*why)};
    }
    return std::nullopt;
}

}  // namespace

// stat, not open: opening a FIFO would block, a device could do anything.
bool isRegularEngineFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void EngineRegistry::scan(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
        scan(folder);
    }
}

void EngineRegistry::scan(const fs::path& folder) {
    // A folder named twice (the same list entry twice, or a link to one) is one folder: its
    // engines must not be left out as found in themselves.
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (!ec) {
        if (std::find(m_folders.begin(), m_folders.end(), real) != m_folders.end()) {
            return;
        }
        m_folders.push_back(real);
    }
    m_folderClaims.clear();
    std::vector<fs::path> seen;
    std::vector<std::pair<std::string, fs::path>> found;
    scanFolder(folder, seen, found);
    for (auto& [name, path] : found) {
        // A sub-folder may hold a name the folder holds too: one engine, the first met.
        const auto met = std::find_if(m_folderClaims.begin(), m_folderClaims.end(),
                                      [&](const auto& claim) { return claim.first == name; });
        if (met != m_folderClaims.end()) {
            m_failures.push_back(
                {name, path, BindFailure::Reason::FoundEarlier, met->second.string()});
        } else if (firstOfItsName(name, path)) {
            m_scanned.push_back(name);
            m_scannedPaths.push_back(path);
        }
    }
    scanDefinitions(folder);
    // Only now: within one folder a plug-in and a definition of one name meet in
    // mergeDefinitions.
    for (auto& [name, path] : m_folderClaims) {
        m_claimed.emplace(std::move(name), std::move(path));
    }
}

bool EngineRegistry::firstOfItsName(const std::string& name, const fs::path& path) {
    if (const auto earlier = m_claimed.find(name); earlier != m_claimed.end()) {
        m_failures.push_back(
            {name, path, BindFailure::Reason::FoundEarlier, earlier->second.string()});
        return false;
    }
    m_folderClaims.emplace_back(name, path);
    return true;
}

void EngineRegistry::scanDefinitions(const fs::path& folder) {
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) {
        return;
    }
    std::vector<std::string> fileNames;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string fileName = it->path().filename().string();
        if (fileName.size() > kDefinitionExtension.size() &&
            hasExtension(fileName, kDefinitionExtension)) {
            fileNames.push_back(fileName);
        }
    }
    std::sort(fileNames.begin(), fileNames.end());
    for (const std::string& fileName : fileNames) {
        const fs::path path = folder / fileName;
        const std::string name = fileName.substr(0, fileName.size() - kDefinitionExtension.size());
        if (!firstOfItsName(name, path)) {
            continue;
        }
        // Its verdict is told with the probes' (bind), in this order, as the file is not read
        // here: a runner reads and checks it.
        m_scannedDefinitions.push_back(
            {name, path, scanRefusal(name, path, folder, folderInfo), std::nullopt});
    }
}

void EngineRegistry::scanFolder(const fs::path& folder, std::vector<fs::path>& seen,
                                std::vector<std::pair<std::string, fs::path>>& found) {
    // A sub-folder may be a link back up the tree; enter every real folder once.
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec || std::find(seen.begin(), seen.end(), real) != seen.end()) {
        return;
    }
    seen.push_back(real);
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) {
        return;
    }

    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (hasEngineExtension(it->path().filename().string())) {
            entries.push_back(*it);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename().string() < b.path().filename().string();
    });

    for (const fs::directory_entry& entry : entries) {
        std::error_code typeError;
        if (entry.is_directory(typeError)) {
            scanFolder(entry.path(), seen, found);
            continue;
        }
        const std::string fileName = entry.path().filename().string();
        const std::string name = fileName.substr(0, fileName.size() - kPluginExtension.size());
        if (name.empty()) {
            continue;  // ".so" names no engine
        }
        if (std::optional<BindFailure> refused =
                scanRefusal(name, entry.path(), folder, folderInfo)) {
            m_failures.push_back(std::move(*refused));
            continue;
        }
        // Bound from where it was found: a name met in a sub-folder is that sub-folder's
        // library, never the folder's library of that name once more.
        found.emplace_back(name, entry.path());
    }
}

}  // namespace varnook
