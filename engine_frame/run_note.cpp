/*
 * Turns note kinds into their fixed words and back, building and reading the one-line form that
 * notes travel in. A single table serves both directions, so a line written by noteLine always
 * reads back to the same kind.
 */
#include "engine_frame/run_note.h"

#include <array>
#include <utility>

namespace varnook::frame {
namespace {

constexpr std::array<std::pair<NoteKind, std::string_view>, 5> kWords = {{
    {NoteKind::Fail, "fail"},
    {NoteKind::Info, "info"},
    {NoteKind::Site, "site"},
    {NoteKind::Skip, "skip"},
    {NoteKind::Check, "check"},
}};

}  // namespace

std::string_view noteKindWord(NoteKind kind) {
    for (const auto& [known, word] : kWords) {
        if (known == kind) {
            return word;
        }
    }
    // A kind value missing from the table is written as the word for Info.
    return "info";
}

std::string noteLine(NoteKind kind, std::string_view text) {
    const std::string_view word = noteKindWord(kind);
    std::string line;
    line.reserve(word.size() + 1 + text.size());
    line.append(word).append(1, ' ').append(text);
    return line;
}

std::optional<RunNote> readNoteLine(std::string_view line) {
    // Only the first space splits, so "fail connection refused" reads as Fail with the text
    // "connection refused". Word matching is exact and case-sensitive.
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view word = line.substr(0, space);
    for (const auto& [kind, known] : kWords) {
        if (known == word) {
            return RunNote{kind, std::string(line.substr(space + 1))};
        }
    }
    return std::nullopt;
}

}  // namespace varnook::frame
