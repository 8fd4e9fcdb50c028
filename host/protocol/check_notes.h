#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace varnook {

// How a definition check's run (RunRequest::Kind::DefinitionCheck) tells the host about the
// one page it fetched: notes of the kind "check" (engine_frame/run_notes.h) beside the usual
// ones, "check url <url>", "check status <n>", "check bytes <n>" and "check matches <n>".
struct PageCheckReport {
    std::optional<std::string> url;  // the request URL as sent
    std::optional<long> status;      // HTTP status; 0 when no response came
    std::optional<std::size_t> bodyBytes;
    std::optional<int> matches;
};

// The notes for `report`, in the order above (what the report lacks is left out).
std::vector<std::string> checkNotes(const PageCheckReport& report);

// The report that a run's notes hold; the notes of other kinds are passed over.
PageCheckReport readCheckNotes(const std::vector<std::string>& notes);

}  // namespace varnook
