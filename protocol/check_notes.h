#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine_frame/run_note.h"

namespace varnook {

// The rows a check shows of its page; what the runner says of the rows is about these.
inline constexpr std::size_t kCheckRowsShown = 10;

// How a definition check's run (RunRequest::Kind::DefinitionCheck) tells the host about the
// one page it fetched: notes of the kind Check (engine_frame/run_note.h) beside the usual
// ones, "url <url>", "status <n>", "bytes <n>", "matches <n>", "next found <text>" or
// "next missing <text>" (the definition's next_page text), and one
// "rows-with tags|entities|relative" for each sign the rows shown gave.
struct PageCheckReport {
    // The definition's next_page text, and whether the page held it.
    struct NextPage {
        std::string text;
        bool found = false;
    };

    std::optional<std::string> url;  // the request URL as sent
    std::optional<long> status;      // HTTP status; 0 when no response came
    std::optional<std::size_t> bodyBytes;
    std::optional<int> matches;
    std::optional<NextPage> nextPage;  // none without a next_page text, or without a page
    // What the rows shown hold as the page wrote them, and their definition leaves them: a key
    // it may be missing (strip_tags, decode_entities, base_url).
    bool rowsWithTags = false;
    bool rowsWithEntities = false;
    bool rowsWithRelativeAddresses = false;
};

// The notes for `report`, in the order above (what the report lacks is left out).
std::vector<frame::RunNote> checkNotes(const PageCheckReport& report);

// The report that a run's notes hold; the notes of other kinds are passed over.
PageCheckReport readCheckNotes(const std::vector<frame::RunNote>& notes);

}  // namespace varnook
