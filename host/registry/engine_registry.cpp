#include "host/registry/engine_registry.h"

#include <algorithm>
#include <system_error>

namespace varnook {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".so";
constexpr const char* kExportNames[] = {"Search", "GetSize", "GetData", "IsWeb"};

bool hasEngineExtension(const std::string& fileName) {
    return fileName.size() >= kExtension.size() &&
           fileName.compare(fileName.size() - kExtension.size(), kExtension.size(), kExtension) ==
               0;
}

}  // namespace

fs::path engineFolder() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) {
        return {};
    }
    return cwd / "Engine";
}

void EngineRegistry::scan(const fs::path& folder) {
    std::vector<fs::path> seen;
    scanFolder(folder, seen);
}

void EngineRegistry::scanFolder(const fs::path& folder, std::vector<fs::path>& seen) {
    // A sub-folder may be a link back up the tree; enter every real folder once.
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec || std::find(seen.begin(), seen.end(), real) != seen.end()) {
        return;
    }
    seen.push_back(real);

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
            scanFolder(entry.path(), seen);
            continue;
        }
        const std::string fileName = entry.path().filename().string();
        m_scanned.push_back(fileName.substr(0, fileName.size() - kExtension.size()));
    }
}

void EngineRegistry::bind(const fs::path& folder) {
    for (const std::string& name : m_scanned) {
        const fs::path path = folder / (name + std::string(kExtension));
        std::string error;
        EngineLibrary library = EngineLibrary::open(path, &error);
        if (!library.isOpen()) {
            m_failures.push_back({name, path, BindFailure::Reason::CannotOpen, error});
            continue;
        }
        void* symbols[4] = {};
        const char* missing = nullptr;
        for (int slot = 0; slot < 4 && !missing; ++slot) {
            symbols[slot] = library.symbol(kExportNames[slot]);
            if (!symbols[slot]) {
                missing = kExportNames[slot];
            }
        }
        if (missing) {
            m_failures.push_back({name, path, BindFailure::Reason::MissingExport, missing});
            continue;  // `library` closes here
        }
        EngineEntry engine;
        engine.name = name;
        engine.libraryPath = path;
        engine.search = reinterpret_cast<SearchFn>(symbols[0]);
        engine.getSize = reinterpret_cast<GetSizeFn>(symbols[1]);
        engine.getData = reinterpret_cast<GetDataFn>(symbols[2]);
        engine.isWeb = reinterpret_cast<IsWebFn>(symbols[3]);
        m_engines.push_back(std::move(engine));
        m_libraries.push_back(std::move(library));
    }
}

void EngineRegistry::load(const fs::path& folder) {
    scan(folder);
    bind(folder);
}

std::string EngineRegistry::name(int index) const {
    if (index < 0 || index >= count()) {
        return {};
    }
    return m_engines[static_cast<std::size_t>(index)].name;
}

void* EngineRegistry::entryPoint(int index, int slot) const {
    if (index < 0 || index >= count() || slot < 0 || slot > 3) {
        return nullptr;
    }
    const EngineEntry& e = m_engines[static_cast<std::size_t>(index)];
    switch (static_cast<EntrySlot>(slot)) {
        case EntrySlot::Search:
            return reinterpret_cast<void*>(e.search);
        case EntrySlot::GetSize:
            return reinterpret_cast<void*>(e.getSize);
        case EntrySlot::GetData:
            return reinterpret_cast<void*>(e.getData);
        case EntrySlot::IsWeb:
            return reinterpret_cast<void*>(e.isWeb);
    }
    return nullptr;
}

}  // namespace varnook
