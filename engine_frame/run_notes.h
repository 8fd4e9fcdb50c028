#pragma once

#include <string_view>

namespace varnook::frame {

// Tells the runner that runs this plug-in something the host should know about the search:
// why a fetch failed ("fail connection refused"), or a note that is no failure ("info HTTP
// 503", "info page limit reached"), or the site the engine searches ("site pan.example.com",
// shown beside the engine's name). The first word is the kind: "fail", "info" or "site"; a
// check of an engine definition adds "check" notes about its one page
// (host/protocol/check_notes.h).
//
// The runner provides the function that takes the note; it is looked up at run time, so the
// plug-in contract keeps exactly its four exports, and a plug-in loaded by anything else than
// varnook-runner notes into nothing. Safe from any thread; never throws.
void noteForHost(std::string_view note) noexcept;

// The note of a search in which a page's pattern scan ran out of time (ScanLimits): the rows
// found before that point are kept, the rest of that page is not read.
inline constexpr std::string_view kPatternTimeNote = "info pattern time limit reached";

}  // namespace varnook::frame
