#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "host/search/engine_outcome.h"

namespace varnook {

enum class EngineState {
    Running,
    Done,     // rows or none
    Failed,   // the plug-in failed, or nothing could be fetched
    Stopped,  // the user stopped the search first, or its time limit did
    LeftOut,  // the plug-in did not load in its run (a search without probes)
    Skipped,  // it cannot take the keyword, and was not searched
};

// One engine's line in the per-engine table.
struct EngineReportRow {
    int engineIndex = -1;
    std::string engineName;
    std::string site;  // empty until the engine has named it once
    EngineState state = EngineState::Running;
    std::size_t rows = 0;
    std::chrono::milliseconds time{0};  // so far while it runs
    std::string detail;                 // describeOutcome once finished, the reason left out
    std::string skipped;                // EngineOutcome::skipped
    std::string reason;  // a failed or left-out engine's, untranslated (EngineOutcome::reason)
};

// What the status line counts: rows in the list, and engines by how they stand.
struct SearchTally {
    std::size_t rows = 0;
    int finished = 0;  // done or stopped
    int running = 0;
    int failed = 0;  // failed or left out
    int skipped = 0;
    std::string skippedCharacter;  // the first skipped engine's, "U+D55C"
    // The reason most failed engines share, untranslated; of equal counts, the one named by
    // the engine chosen first. Empty when none failed.
    std::string commonReason;
};

// Every chosen engine of the current search and how it stands, for the status line and the
// per-engine table. Sites are remembered across searches: an engine names its site when its
// run ends, and later searches show it from their start.
class SearchReport {
public:
    using Clock = std::chrono::steady_clock;

    // A new search of these engines (index, name), all running from `now`.
    void begin(const std::vector<std::pair<int, std::string>>& engines, Clock::time_point now);
    void finish(const EngineOutcome& outcome);
    // `detail` for the table, `reason` (bindFailureReason) for the count of reasons.
    void leaveOut(int engineIndex, std::string detail, std::string reason);

    // The lines in the order the engines were chosen; running lines timed up to `now`.
    std::vector<EngineReportRow> rows(Clock::time_point now = Clock::now()) const;
    SearchTally tally() const;

private:
    EngineReportRow* find(int engineIndex);

    std::vector<EngineReportRow> m_rows;
    Clock::time_point m_started{};
    // By engine name, not index: the window may reload the engines between searches.
    std::map<std::string, std::string> m_sites;
};

}  // namespace varnook
