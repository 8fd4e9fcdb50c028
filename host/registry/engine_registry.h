#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/registry/engine_library.h"

namespace varnook {

// The four entry points of the plug-in contract (engine_frame/engine_exports.h).
using SearchFn = std::int32_t (*)(const char* keyword);
using GetSizeFn = std::int32_t (*)();
using GetDataFn = const char* (*)(std::int32_t index, std::int32_t which);
using IsWebFn = std::int32_t (*)();

enum class EntrySlot : int { Search = 0, GetSize = 1, GetData = 2, IsWeb = 3 };

struct EngineEntry {
    std::string name;                   // file name without ".so", as the file system has it
    std::filesystem::path libraryPath;  // always directly in the engine folder
    SearchFn search = nullptr;
    GetSizeFn getSize = nullptr;
    GetDataFn getData = nullptr;
    IsWebFn isWeb = nullptr;
};

// Why a scanned name was left out of the registry. Nothing shows these to the user; they are
// kept for tests and diagnostics.
struct BindFailure {
    enum class Reason { CannotOpen, MissingExport };
    std::string name;
    std::filesystem::path libraryPath;
    Reason reason;
    std::string detail;  // dlerror()'s text, or the missing export's name
};

// The engine folder: the full current working directory, of any length, followed by "Engine".
// Empty when the current directory cannot be read.
std::filesystem::path engineFolder();

// The host's list of engines. Scan and bind run once, before any search; afterwards the
// registry is read-only and may be read from any thread without a lock.
class EngineRegistry {
public:
    // Appends the title of every "*.so" entry of `folder`, in file-name byte order; a
    // sub-folder whose own name ends in ".so" is scanned in place, depth first. A missing
    // folder yields nothing.
    void scan(const std::filesystem::path& folder);

    // Loads `folder`/<name>.so for every scanned name and binds its four entry points; a
    // library that does not load or lacks an export is dropped silently. Libraries that
    // bound stay loaded for the registry's life.
    void bind(const std::filesystem::path& folder);

    // scan and bind of one folder.
    void load(const std::filesystem::path& folder);

    int count() const { return static_cast<int>(m_engines.size()); }
    // Empty for an index outside 0 .. count - 1.
    std::string name(int index) const;
    // The entry point of `slot` (0 Search, 1 GetSize, 2 GetData, 3 IsWeb) of engine `index`;
    // null when the slot is not 0 to 3 or the index is not below the count.
    void* entryPoint(int index, int slot) const;
    // Precondition: 0 <= index < count().
    const EngineEntry& entry(int index) const { return m_engines[static_cast<std::size_t>(index)]; }

    const std::vector<std::string>& scannedNames() const { return m_scanned; }
    const std::vector<BindFailure>& failures() const { return m_failures; }

private:
    void scanFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& seen);

    std::vector<std::string> m_scanned;
    std::vector<EngineEntry> m_engines;
    std::vector<EngineLibrary> m_libraries;
    std::vector<BindFailure> m_failures;
};

}  // namespace varnook
