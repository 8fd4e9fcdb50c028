/*
 * Turns one run's account into what the user is told, and that into a line of text.
 * makeEngineOutcome copies counts and times, then walks the notes once. A plug-in failure, or a
 * first fetch failure on a run that found nothing and was not ended early, becomes the failure
 * reason. The other notes are kept for display. describeOutcome reads the result by precedence:
 * skipped, then failed, then time limit, then stopped, then the row count. It appends every note,
 * and each reason and note goes through reasonText.
 */
#include "host/search/engine_outcome.h"

#include "host/search/outcome_reasons.h"
#include "host/text/ui_text.h"

namespace varnook {

EngineOutcome makeEngineOutcome(const EngineRunAccount& run) {
    EngineOutcome outcome;
    outcome.engineIndex = run.engineIndex;
    outcome.engineName = run.engineName;
    outcome.rows = run.rows;
    outcome.time = run.time;
    // A plug-in failure outranks a stop or a time limit. A run that was stopped and also crashed
    // is told as failed, and endedEarly is then false.
    outcome.stopped = run.stopped && run.pluginFailure.empty();
    outcome.timeLimitReached = run.timeLimitReached && run.pluginFailure.empty();
    const bool endedEarly = outcome.stopped || outcome.timeLimitReached;
    std::string firstFetchFailure;
    for (const frame::RunNote& note : run.notes) {
        switch (note.kind) {
            case frame::NoteKind::Fail:
                if (!firstFetchFailure.empty()) {
                    break;  // the first failure says it; the rest repeat it
                }
                firstFetchFailure = note.text;
                // The first fetch failure is shown as a note only when it is not the failure
                // itself. With 5 rows, or a stop, it is a note. With 0 rows and no early end, it
                // becomes the reason below.
                if (run.rows > 0 || endedEarly) {
                    outcome.notes.push_back(firstFetchFailure);
                }
                break;
            case frame::NoteKind::Info:
                outcome.notes.push_back(note.text);
                break;
            case frame::NoteKind::Skip:
                // A skip note is dropped when the plug-in failed, so the failure is what shows.
                if (run.pluginFailure.empty()) {
                    outcome.skipped = note.text;
                }
                break;
            case frame::NoteKind::Site:
                // Only the first Site note counts; later ones are ignored.
                if (outcome.site.empty()) {
                    outcome.site = note.text;
                }
                break;
            case frame::NoteKind::Check:
                break;
        }
    }
    // The plug-in's own failure wins over the fetch failure as the reason.
    if (!run.pluginFailure.empty()) {
        outcome.failed = true;
        outcome.reason = run.pluginFailure;
    } else if (run.rows == 0 && !firstFetchFailure.empty() && !endedEarly) {
        // Nothing found because nothing could be fetched: not "none", a failure.
        outcome.failed = true;
        outcome.reason = firstFetchFailure;
    }
    return outcome;
}

std::string describeOutcome(const EngineOutcome& outcome) {
    // A skipped engine was never searched, so nothing else about it is told.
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
    // Failed outranks time limit, which outranks stopped. A run with none of these shows only its
    // row text, for example "结果 250".
    std::string text = outcome.failed
                           ? fillText(uiText("Outcome", "失败：%1"), {reasonText(outcome.reason)})
                       : outcome.timeLimitReached ? withRows(uiText("Outcome", "已到时限"))
                       : outcome.stopped          ? withRows(uiText("Outcome", "已停止"))
                                                  : rows;
    // Each note is chained after the text so far with the same separator. For example, a run with
    // no rows and a "HTTP 503" note ends as "无结果，HTTP 503".
    for (const std::string& note : outcome.notes) {
        text = fillText(uiText("Outcome", "%1，%2"), {text, reasonText(note)});
    }
    return text;
}

}  // namespace varnook
