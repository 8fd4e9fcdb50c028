#pragma once

#include <string_view>

#include "engine_frame/run_note.h"

namespace varnook::frame {

// Tells the runner that runs this plug-in something the host should know about the search
// (run_note.h): why a fetch failed, noteForHost(NoteKind::Fail, "connection refused"), a note
// that is no failure (Info: "HTTP 503", "page limit reached"), or the site the engine searches
// (Site: "pan.example.com", shown beside the engine's name); a check of an engine definition
// adds Check notes about its one page (protocol/check_notes.h).
//
// The runner provides the function that takes the note, as its line (noteLine); it is looked up
// at run time, so the plug-in contract keeps exactly its four exports, and a plug-in loaded by
// anything else than varnook-runner notes into nothing. Safe from any thread; never throws.
void noteForHost(NoteKind kind, std::string_view text) noexcept;
void noteForHost(const RunNote& note) noexcept;

// The note of a search in which a page's pattern scan ran out of time (ScanLimits): the rows
// found before that point are kept, the rest of that page is not read. An Info note.
inline constexpr std::string_view kPatternTimeNote = "pattern time limit reached";

}  // namespace varnook::frame
