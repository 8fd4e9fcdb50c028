#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnook::frame {

// What a run tells the host besides its rows, by kind:
//   Fail   why a fetch failed ("connection refused"): no rows because of it is a failure
//   Info   what happened that is no failure ("HTTP 503", "page limit reached")
//   Site   the site the engine searches ("pan.example.com"), shown beside its name
//   Skip   the runner did not search: the keyword holds a character the engine cannot take
//   Check  what a definition check found on its one page (protocol/check_notes.h)
enum class NoteKind { Fail, Info, Site, Skip, Check };

struct RunNote {
    NoteKind kind = NoteKind::Info;
    std::string text;

    friend bool operator==(const RunNote&, const RunNote&) = default;
};

// A note crosses from the frame to the runner, and from the runner to the host, as one line:
// the kind's word, a space, the text ("fail connection refused"). Old and new runners and
// plug-ins send the same lines, so these words never change.
std::string_view noteKindWord(NoteKind kind);
std::string noteLine(NoteKind kind, std::string_view text);
inline std::string noteLine(const RunNote& note) {
    return noteLine(note.kind, note.text);
}

// The note a line holds; none when its first word is no kind, or no space follows it.
std::optional<RunNote> readNoteLine(std::string_view line);

}  // namespace varnook::frame
