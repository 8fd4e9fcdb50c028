#pragma once

#include <string>
#include <string_view>

namespace varnook::engines {

// The piece of `text` between the first `startMarker` and the next `endMarker` after it, both
// searched with ASCII letter case ignored and never starting on the second byte of a code page
// 936 character. The empty text when `startMarker` is missing; the rest of `text` when
// `endMarker` is.
std::string textBetweenMarkers(std::string_view text, std::string_view startMarker,
                               std::string_view endMarker);

}  // namespace varnook::engines
