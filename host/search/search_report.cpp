/*
 * Keeps one row per chosen engine of the current search. begin replaces the rows and the start
 * time, finish and leaveOut update the row with the matching engineIndex, rows returns a copy with
 * running times filled in, and tally counts the rows by state. Sites outlive begin in m_sites,
 * keyed by engine name, so a row shows the last site its engine named from the start of the
 * search.
 */
#include "host/search/search_report.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace varnook {

void SearchReport::begin(const std::vector<std::pair<int, std::string>>& engines,
                         Clock::time_point now) {
    m_rows.clear();
    m_started = now;
    for (const auto& [index, name] : engines) {
        EngineReportRow row;
        row.engineIndex = index;
        row.engineName = name;
        if (const auto site = m_sites.find(name); site != m_sites.end()) {
            row.site = site->second;
        }
        m_rows.push_back(std::move(row));
    }
}

EngineReportRow* SearchReport::find(int engineIndex) {
    const auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const EngineReportRow& r) {
        return r.engineIndex == engineIndex;
    });
    return row == m_rows.end() ? nullptr : &*row;
}

void SearchReport::finish(const EngineOutcome& outcome) {
    // The site is recorded before the row lookup, so an outcome for an engine not in this search
    // still updates its site for later searches.
    if (!outcome.site.empty()) {
        m_sites[outcome.engineName] = outcome.site;
    }
    EngineReportRow* row = find(outcome.engineIndex);
    // An engineIndex not chosen in this search changes nothing else.
    if (row == nullptr) {
        return;
    }
    // Skipped wins over failed, and failed wins over stopped or the time limit. For example, an
    // outcome both failed and stopped counts as Failed.
    row->state = !outcome.skipped.empty()                      ? EngineState::Skipped
                 : outcome.failed                              ? EngineState::Failed
                 : outcome.stopped || outcome.timeLimitReached ? EngineState::Stopped
                                                               : EngineState::Done;
    row->rows = outcome.rows;
    row->skipped = outcome.skipped;
    row->time = outcome.time;
    row->detail = describeOutcome(outcome);
    // Only failed outcomes keep a reason, so tally counts no reason for done, stopped or skipped
    // rows.
    row->reason = outcome.failed ? outcome.reason : std::string();
    if (!outcome.site.empty()) {
        row->site = outcome.site;
    }
}

void SearchReport::leaveOut(int engineIndex, std::string detail, std::string reason) {
    if (EngineReportRow* row = find(engineIndex)) {
        row->state = EngineState::LeftOut;
        // The time runs from begin's start to the current clock, since no time point is passed in.
        row->time = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_started);
        row->detail = std::move(detail);
        row->reason = std::move(reason);
    }
}

std::vector<EngineReportRow> SearchReport::rows(Clock::time_point now) const {
    std::vector<EngineReportRow> rows = m_rows;
    for (EngineReportRow& row : rows) {
        // Running rows get their elapsed time. The max turns a `now` earlier than the start into
        // zero rather than a negative span.
        if (row.state == EngineState::Running) {
            row.time = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::max(now, m_started) - m_started);
        }
    }
    return rows;
}

SearchTally SearchReport::tally() const {
    SearchTally tally;
    // Reasons in the order first met, so that a tie goes to the engine chosen first.
    std::vector<std::pair<std::string_view, int>> reasons;
    for (const EngineReportRow& row : m_rows) {
        tally.rows += row.rows;
        switch (row.state) {
            case EngineState::Running:
                ++tally.running;
                break;
            case EngineState::Done:
            case EngineState::Stopped:
                ++tally.finished;
                break;
            case EngineState::Failed:
            // Left-out engines count as failed, and their reason joins the count of reasons.
            case EngineState::LeftOut: {
                ++tally.failed;
                const auto known = std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) {
                    return r.first == row.reason;
                });
                if (known == reasons.end()) {
                    reasons.emplace_back(row.reason, 1);
                } else {
                    ++known->second;
                }
                break;
            }
            case EngineState::Skipped:
                // Only the first skipped row's character is kept.
                if (tally.skipped++ == 0) {
                    tally.skippedCharacter = row.skipped;
                }
                break;
        }
    }
    // With a strict less-than, max_element keeps the first of equal counts. For example, reasons
    // met as A, B, A, B give 2 and 2, and A wins.
    const auto common = std::max_element(
        reasons.begin(), reasons.end(),
        [](const auto& a, const auto& b) { return a.second < b.second; });  // the first of equals
    if (common != reasons.end()) {
        tally.commonReason = common->first;
    }
    return tally;
}

}  // namespace varnook
