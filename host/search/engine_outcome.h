#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "engine_frame/run_note.h"

namespace varnook {

// What one engine run came to, as the user is told: rows, none, or failed with a reason.
struct EngineOutcome {
    int engineIndex = -1;
    std::string engineName;
    std::size_t rows = 0;
    // The plug-in failed (crashed, broke the stream, went over a limit), or it found nothing
    // because its fetches failed (offline, refused, silent, too big).
    bool failed = false;
    // The user stopped the search before the engine was done; the rows it had sent stay.
    bool stopped = false;
    // Its time limit ended the run as a stop would; the rows it had found stay.
    bool timeLimitReached = false;
    // The engine could not take the keyword and was not searched: the first character it could
    // not take ("U+D55C"); empty when it was searched.
    std::string skipped;
    std::string reason;              // why it failed
    std::vector<std::string> notes;  // what else happened that is no failure: "HTTP 503", ...
    std::chrono::milliseconds time{0};
    std::string site;  // the site the engine searches, when its frame named it
};

// A run's own account of itself, from which its outcome is told. Every member has its own
// initialiser, so that a designated initialiser may leave any of them out.
struct EngineRunAccount {
    int engineIndex = -1;
    std::string engineName{};
    std::size_t rows = 0;
    std::string pluginFailure{};  // empty when the run ended well
    // What its frame and its runner noted (engine_frame/run_note.h); the Check notes are the
    // command line's alone.
    std::vector<frame::RunNote> notes{};
    std::chrono::milliseconds time{0};
    bool stopped = false;
    bool timeLimitReached = false;
};

// The outcome from a run's own account. A stopped run, or one its time limit ended, is neither
// failed nor done: its fetch failures are kept as notes.
EngineOutcome makeEngineOutcome(const EngineRunAccount& run);

// In the user's language (the Chinese source texts under C): "结果 250", "无结果",
// "无结果，HTTP 503", "结果 100，已到页数上限", "失败：连接被拒绝", "已停止，结果 12",
// "已到时限，结果 12", "已跳过，无法发送 U+D55C"; in English "rows 250", "none",
// "failed: connection refused", "stopped, rows 12", "time limit reached, rows 12", ... The
// reason itself stays untranslated in `EngineOutcome::reason`.
std::string describeOutcome(const EngineOutcome& outcome);

}  // namespace varnook
