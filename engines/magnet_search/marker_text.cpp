/*
 * Cuts the text between two markers out of a page, using the frame's one-based text search that
 * ignores ASCII letter case.
 */
#include "engines/magnet_search/marker_text.h"

#include "engine_frame/text_search.h"

namespace varnook::engines {

std::string textBetweenMarkers(std::string_view text, std::string_view startMarker,
                               std::string_view endMarker) {
    using frame::findText;
    using frame::LetterCase;
    const frame::TextPos start = findText(text, startMarker, 1, LetterCase::IgnoreAscii);
    if (start == frame::kNotFound) {
        return {};
    }
    const frame::TextPos pieceStart = start + static_cast<frame::TextPos>(startMarker.size());
    const frame::TextPos end = findText(text, endMarker, pieceStart, LetterCase::IgnoreAscii);
    // Positions are one-based: for "a[b]c" with "[" and "]", start is 2, pieceStart 3 and end 4,
    // so the piece begins at index 2 and holds 4 - 3 = 1 byte, "b".
    const auto first = static_cast<std::size_t>(pieceStart - 1);
    if (end == frame::kNotFound) {
        return std::string(text.substr(first));
    }
    return std::string(text.substr(first, static_cast<std::size_t>(end - pieceStart)));
}

}  // namespace varnook::engines
