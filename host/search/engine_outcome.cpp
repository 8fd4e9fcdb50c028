#include "host/search/engine_outcome.h"

#include <string_view>

#include "host/protocol/sendable_keyword.h"
#include "host/search/outcome_reasons.h"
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
        return fillText(uiText("Outcome", "已跳过，无法发送 %1"), {outcome.skipped});
    }
    const std::string rows =
        outcome.rows > 0 ? fillText(uiText("Outcome", "结果 %1"), {std::to_string(outcome.rows)})
                         : uiText("Outcome", "无结果");
    // How the run ended, one line a case; a run that kept rows names them after its word.
    const auto withRows = [&](const std::string& word) {
        return outcome.rows > 0 ? fillText(uiText("Outcome", "%1，%2"), {word, rows}) : word;
    };
    std::string text = outcome.failed
                           ? fillText(uiText("Outcome", "失败：%1"), {reasonText(outcome.reason)})
                       : outcome.timeLimitReached ? withRows(uiText("Outcome", "已到时限"))
                       : outcome.stopped          ? withRows(uiText("Outcome", "已停止"))
                                                  : rows;
    for (const std::string& note : outcome.notes) {
        text = fillText(uiText("Outcome", "%1，%2"), {text, reasonText(note)});
    }
    return text;
}

}  // namespace varnook
