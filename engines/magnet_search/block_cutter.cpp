#include "engines/magnet_search/block_cutter.h"

namespace varnook::engines {
namespace {

using frame::findText;
using frame::kNotFound;

constexpr std::string_view kBlockStartMarker = R"(<p class="m-meta)";
constexpr std::string_view kOpeningEnd = ">";
// "磁力链接" in code page 936.
constexpr std::string_view kBlockEndMarker = "\xB4\xC5\xC1\xA6\xC1\xB4\xBD\xD3";

}  // namespace

std::string BlockCutter::cut(std::string_view page, frame::TextPos from) {
    const frame::TextPos start = findText(page, kBlockStartMarker, from);
    const frame::TextPos openingEnd =
        start == kNotFound ? kNotFound : findText(page, kOpeningEnd, start);
    const frame::TextPos end =
        openingEnd == kNotFound ? kNotFound : findText(page, kBlockEndMarker, openingEnd);
    if (end == kNotFound) {
        m_cursor = -1;
        return {};
    }
    m_cursor = end;
    // From the byte after ">" up to the byte before the end marker (1-based to 0-based).
    const auto first = static_cast<std::size_t>(openingEnd);
    const auto last = static_cast<std::size_t>(end - 1);
    return std::string(page.substr(first, last - first));
}

}  // namespace varnook::engines
