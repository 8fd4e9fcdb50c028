#include "host/search/engine_outcome.h"

#include <string_view>

#include "host/protocol/sendable_keyword.h"
#include "host/text/ui_text.h"

namespace varnook {
namespace {

constexpr std::string_view kFailNote = "fail ";
constexpr std::string_view kInfoNote = "info ";
constexpr std::string_view kSiteNote = "site ";

}  // namespace

EngineOutcome makeEngineOutcome(int engineIndex, std::string engineName, std::size_t rows,
                                const std::string& pluginFailure,
                                const std::vector<std::string>& notes,
                                std::chrono::milliseconds time, bool stopped,
                                bool timeLimitReached) {
    EngineOutcome outcome;
    outcome.engineIndex = engineIndex;
    outcome.engineName = std::move(engineName);
    outcome.rows = rows;
    outcome.time = time;
    outcome.stopped = stopped && pluginFailure.empty();
    outcome.timeLimitReached = timeLimitReached && pluginFailure.empty();
    const bool endedEarly = outcome.stopped || outcome.timeLimitReached;
    std::string firstFetchFailure;
    for (const std::string& note : notes) {
        const std::string_view text(note);
        if (text.starts_with(kFailNote)) {
            if (firstFetchFailure.empty()) {
                firstFetchFailure = std::string(text.substr(kFailNote.size()));
            } else {
                continue;  // the first failure says it; the rest repeat it
            }
            if (rows > 0 || endedEarly) {
                outcome.notes.push_back(firstFetchFailure);
            }
        } else if (text.starts_with(kInfoNote)) {
            outcome.notes.emplace_back(text.substr(kInfoNote.size()));
        } else if (text.starts_with(kSkipNote) && pluginFailure.empty()) {
            outcome.skipped = text.substr(kSkipNote.size());
        } else if (text.starts_with(kSiteNote) && outcome.site.empty()) {
            outcome.site = text.substr(kSiteNote.size());
        }
    }
    if (!pluginFailure.empty()) {
        outcome.failed = true;
        outcome.reason = pluginFailure;
    } else if (rows == 0 && !firstFetchFailure.empty() && !endedEarly) {
        // Nothing found because nothing could be fetched: not "none", a failure.
        outcome.failed = true;
        outcome.reason = firstFetchFailure;
    }
    return outcome;
}

std::string describeOutcome(const EngineOutcome& outcome) {
    if (!outcome.skipped.empty()) {
        return fillText(uiText("Outcome", "skipped, cannot take %1"), {outcome.skipped});
    }
    const std::string rows =
        outcome.rows > 0 ? fillText(uiText("Outcome", "rows %1"), {std::to_string(outcome.rows)})
                         : uiText("Outcome", "none");
    std::string text =
        outcome.failed ? fillText(uiText("Outcome", "failed, %1"), {outcome.reason})
        : outcome.timeLimitReached
            ? (outcome.rows > 0 ? fillText(uiText("Outcome", "time limit reached, %1"), {rows})
                                : uiText("Outcome", "time limit reached"))
        : outcome.stopped ? (outcome.rows > 0 ? fillText(uiText("Outcome", "stopped, %1"), {rows})
                                              : uiText("Outcome", "stopped"))
                          : rows;
    for (const std::string& note : outcome.notes) {
        text += ", " + note;
    }
    return text;
}

}  // namespace varnook
