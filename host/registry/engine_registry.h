#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/sendable_keyword.h"

namespace varnook {

// What names a plug-in engine's library in an engine folder.
inline constexpr std::string_view kPluginExtension = ".so";

class ProbeCache;
class RunnerService;

// What an engine is made of: a plug-in library, or a definition file that the runner runs
// (engines/definition/).
enum class EngineKind { Plugin, Definition };

struct EngineEntry {
    std::string name;  // file name without ".so" or ".toml", as the file system has it
    std::filesystem::path libraryPath;  // the plug-in (in the engine folder or one of its
                                        // "*.so" sub-folders) or the definition file
    EngineKind kind = EngineKind::Plugin;
    // The encoding it takes its keyword in: code page 936 for every plug-in; a definition's
    // as its probe answered, nothing when it was not probed (its run decides then).
    std::optional<KeywordEncoding> keywordEncoding = KeywordEncoding::Cp936;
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
                            // (a probe that crashed, ended or hung is told as a plug-in's)
        NameTaken,          // a definition whose name a plug-in of the folder has
        FoundEarlier,       // an engine of that name is in an earlier folder: detail is its file
        Untrusted,          // another user could change the file or its folder: detail says how
    };
    std::string name;
    std::filesystem::path libraryPath;
    Reason reason;
    std::string detail;  // dlerror()'s text, the missing entry point, the signal, the limit,
                         // a definition's problem ("line 3: unknown key 'urll' in [request]"),
                         // who may write where (file_trust.h)
    // Not probed at this start: the probe cache remembers that the file, as it is, crashed,
    // ended the process or hung at an earlier one (probe_cache.h).
    bool remembered = false;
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

// Whether `path` is a regular file, found by stat, never by opening it (a FIFO would block, a
// device could do anything).
bool isRegularEngineFile(const std::filesystem::path& path);

// The host's list of engines, from one or more engine folders (engine_folders.h). Scan
// (folder_scan.cpp: it only lists files) and bind (engine_binder.h: the probes) run once,
// before any search; afterwards the registry is read-only (the window may
// replace it with a new one between searches).
//
// Folders are scanned in order, and a name is the first folder's: a plug-in or definition
// whose name an earlier folder holds is left out (BindFailure::Reason::FoundEarlier), so a
// user's folder can add engines but never replace an installed one unseen.
//
// No engine file is opened in the host: the host only lists files, and each library is loaded
// and its four entry points looked up by a probe run in a runner process (runner/), each
// definition ("*.toml" beside the plug-ins) read and checked by a definition probe there
// (definition_probe.h), all probes at once and all of them within one time limit. A plug-in
// whose load-time code crashes, ends the process or hangs, or that lacks an entry point, is
// left out, and so is a definition with a fault (with its first problem) or whose probe
// crashed, ended or hung; the reason is kept in failures(). The definitions join the plug-ins
// in the list by name, in byte order; a definition whose name a scanned plug-in has is left
// out, and the plug-in stays.
class EngineRegistry {
public:
    static constexpr std::chrono::milliseconds kBindTimeLimit{5000};

    // Appends the title of every "*.so" entry of `folder`, in file-name byte order; a
    // sub-folder whose own name ends in ".so" is scanned in place, depth first, and a library
    // found there binds from there. Only regular files count (a link to one too); any other
    // entry is left out unopened, and a file named just ".so" is passed over. A missing folder
    // yields nothing. A file that another user could change, or that sits in a folder another
    // user could change, is left out unopened too (file_trust.h). Lists every regular "*.toml"
    // file directly in `folder` as a definition, for bind to probe.
    // A name met before (earlier in this folder, or in a folder scanned before) is left out;
    // a folder scanned before (by another path too) is not scanned again.
    void scan(const std::filesystem::path& folder);
    // Each of `folders` in order, as scan(folder).
    void scan(const std::vector<std::filesystem::path>& folders);

    // Probes the library of every name scanned, and every definition, through `service`, all
    // within `timeLimit`; the names whose library loads with the four entry points become the
    // engines, in scan order, and the valid definitions join them. With a `cache`, a file it
    // knows as bound (or valid) is taken without a probe, one it knows as crashed, ended or
    // hung is left out without one (BindFailure::remembered), and what a probe finds of either
    // is remembered there (the caller saves the cache). Waits, turning a loop of its own: an
    // EngineBinder does the same through the caller's loop.
    void bind(RunnerService& service, std::chrono::milliseconds timeLimit = kBindTimeLimit,
              ProbeCache* cache = nullptr);

    // scan of each folder in order, then bind.
    void load(const std::vector<std::filesystem::path>& folders, RunnerService& service,
              ProbeCache* cache = nullptr);
    void load(const std::filesystem::path& folder, RunnerService& service,
              ProbeCache* cache = nullptr);

    // Takes every scanned name whose `folder`/<name>.so is a regular file, and every scanned
    // definition, as an engine without probing it: for a search that starts at once, whose runs
    // load the libraries and read the definitions anyway and fail what does not load or parse
    // (probed() is then false).
    void accept();
    bool probed() const { return m_probed; }

    int count() const { return static_cast<int>(m_engines.size()); }
    // Empty for an index outside 0 .. count - 1.
    std::string name(int index) const;
    // Precondition: 0 <= index < count().
    const EngineEntry& entry(int index) const { return m_engines[static_cast<std::size_t>(index)]; }

    // The plug-ins' names as scan found them (definitions are not among them), and their files.
    const std::vector<std::string>& scannedNames() const { return m_scanned; }
    const std::vector<std::filesystem::path>& scannedPaths() const { return m_scannedPaths; }
    const std::vector<BindFailure>& failures() const { return m_failures; }
    const std::vector<EngineEntry>& engines() const { return m_engines; }

    // A definition as the scan found it; `refused` is why it is left out, once known.
    struct ScannedDefinition {
        std::string name;
        std::filesystem::path path;
        std::optional<BindFailure> refused;
        std::optional<KeywordEncoding> keywordEncoding;
    };
    const std::vector<ScannedDefinition>& scannedDefinitions() const {
        return m_scannedDefinitions;
    }

    // The end of binding (bind, accept, EngineBinder): scanned plug-in i is an engine unless
    // `pluginOutcomes[i]` says why it is left out; each definition joins the engines by name,
    // or the failures when it is refused. The failures keep that order, after the scan's.
    void settle(std::vector<std::optional<BindFailure>> pluginOutcomes,
                std::vector<ScannedDefinition> definitions);
    // The registry of `engines` alone, in that order: no scan, no failures (the engines bound
    // so far, while binding goes on).
    static EngineRegistry listing(std::vector<EngineEntry> engines);

private:
    void scanFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& seen,
                    std::vector<std::pair<std::string, std::filesystem::path>>& found);
    void scanDefinitions(const std::filesystem::path& folder);
    // False, with the failure kept, when an earlier folder has the name.
    bool firstOfItsName(const std::string& name, const std::filesystem::path& path);
    // Leaves out the scanned definitions that were refused, and merges the others.
    void takeDefinitions();
    // Puts the checked definitions among the plug-in engines, by name.
    void mergeDefinitions();

    std::vector<std::string> m_scanned;
    std::vector<std::filesystem::path> m_scannedPaths;  // where each scanned name binds from
    std::vector<std::filesystem::path> m_folders;       // the scanned folders, canonical
    // Every name a scanned folder holds, with the first file found under it.
    std::map<std::string, std::filesystem::path> m_claimed;
    // The names the folder being scanned holds, claimed when its scan ends.
    std::vector<std::pair<std::string, std::filesystem::path>> m_folderClaims;
    std::vector<ScannedDefinition> m_scannedDefinitions;  // folder by folder, in name order
    std::vector<EngineEntry> m_definitions;               // checked, not yet merged
    std::vector<EngineEntry> m_engines;
    std::vector<BindFailure> m_failures;
    bool m_probed = true;
};

}  // namespace varnook
