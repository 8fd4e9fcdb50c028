#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnook {

class ProbeCache;
class RunnerService;

// What an engine is made of: a plug-in library, or a definition file that the runner runs
// (engines/definition/).
enum class EngineKind { Plugin, Definition };

struct EngineEntry {
    std::string name;  // file name without ".so" or ".toml", as the file system has it
    std::filesystem::path libraryPath;  // the plug-in or the definition file, directly in the
                                        // engine folder
    EngineKind kind = EngineKind::Plugin;
};

// Why a scanned name was left out of the registry.
struct BindFailure {
    enum class Reason {
        NotAFile,           // a FIFO, device, socket or missing file: never opened
        CannotLoad,         // the library does not load, or lacks an entry point
        Crashed,            // its load-time code died of a signal
        Exited,             // its load-time code ended the process
        TimedOut,           // loading did not end within the time limit
        NoRunner,           // no runner could be started to load it
        InvalidDefinition,  // a definition file with a fault: detail is its first problem
        NameTaken,          // a definition whose name a plug-in of the folder has
    };
    std::string name;
    std::filesystem::path libraryPath;
    Reason reason;
    std::string detail;  // dlerror()'s text, the missing entry point, the signal, the limit,
                         // a definition's problem ("line 3: unknown key 'urll' in [request]")
};

// "left out engine <name> (<path>): <why>", one line for stderr.
std::string describeBindFailure(const BindFailure& failure);
// The <why> of that line alone: "crashed while loading (SIGSEGV)", "line 3: unknown key ...".
std::string bindFailureReason(const BindFailure& failure);

// Why a runner that was to load `path` did not: `status` is its wait status (nothing when it
// was stopped at `timeLimit`), `answer` what it wrote instead of loading.
BindFailure loadFailure(const std::string& name, const std::filesystem::path& path,
                        std::optional<int> status, const std::string& answer,
                        std::chrono::milliseconds timeLimit);

// The engine folder: the full current working directory, of any length, followed by "Engine".
// Empty when the current directory cannot be read.
std::filesystem::path engineFolder();

// The host's list of engines. Scan and bind run once, before any search; afterwards the
// registry is read-only (the window may replace it with a new one between searches).
//
// No plug-in code runs in the host: the host only lists files, and each library is loaded and
// its four entry points looked up by a probe run in a runner process (host/runner/), all
// probes at once and all of them within one time limit. A plug-in whose load-time code
// crashes, ends the process or hangs, or that lacks an entry point, is left out, with the
// reason kept in failures().
//
// Engine definitions ("*.toml" beside the plug-ins) are read and checked in the host, which
// runs nothing of them (engines/definition/definition_parser.h); one with a fault is left out
// with its first problem. They join the plug-ins in the list by name, in byte order; a
// definition whose name a scanned plug-in has is left out, and the plug-in stays.
class EngineRegistry {
public:
    static constexpr std::chrono::milliseconds kBindTimeLimit{5000};

    // Appends the title of every "*.so" entry of `folder`, in file-name byte order; a
    // sub-folder whose own name ends in ".so" is scanned in place, depth first. Only regular
    // files count (a link to one too); any other entry is left out unopened. A missing folder
    // yields nothing. Reads and checks every regular "*.toml" file directly in `folder`.
    void scan(const std::filesystem::path& folder);

    // Probes `folder`/<name>.so for every scanned name through `service`, all within
    // `timeLimit`; the names whose library loads with the four entry points become the
    // engines, in scan order. With a `cache`, a library it knows as bound is taken without a
    // probe, and one that a probe binds is remembered there (the caller saves the cache).
    void bind(const std::filesystem::path& folder, RunnerService& service,
              std::chrono::milliseconds timeLimit = kBindTimeLimit, ProbeCache* cache = nullptr);

    // scan and bind of one folder.
    void load(const std::filesystem::path& folder, RunnerService& service,
              ProbeCache* cache = nullptr);

    // Takes every scanned name whose `folder`/<name>.so is a regular file as an engine without
    // probing it: for a search that starts at once, whose runs load the libraries anyway and
    // leave out what does not load (probed() is then false).
    void accept(const std::filesystem::path& folder);
    bool probed() const { return m_probed; }

    int count() const { return static_cast<int>(m_engines.size()); }
    // Empty for an index outside 0 .. count - 1.
    std::string name(int index) const;
    // Precondition: 0 <= index < count().
    const EngineEntry& entry(int index) const { return m_engines[static_cast<std::size_t>(index)]; }

    // The plug-ins' names as scan found them (definitions are not among them).
    const std::vector<std::string>& scannedNames() const { return m_scanned; }
    const std::vector<BindFailure>& failures() const { return m_failures; }

private:
    void scanFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& seen);
    void scanDefinitions(const std::filesystem::path& folder);
    // Puts the checked definitions among the plug-in engines, by name.
    void mergeDefinitions();

    std::vector<std::string> m_scanned;
    std::vector<EngineEntry> m_definitions;  // checked, in name order, not yet merged
    std::vector<EngineEntry> m_engines;
    std::vector<BindFailure> m_failures;
    bool m_probed = true;
};

}  // namespace varnook
