#include "host/window/shown_text.h"

#include <algorithm>
#include <cstddef>

#include "host/window/text_convert.h"

namespace varnook {

QStringView shownPart(QStringView text) {
    if (text.size() <= kShownCharacters) {
        return text;
    }
    qsizetype cut = kShownCharacters;
    if (text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate()) {
        --cut;
    }
    return text.first(cut);
}

QString shownFromCp936(std::string_view text) {
    // A code page 936 character takes one or two bytes and becomes one UTF-16 unit, and each
    // byte that is not code page 936 becomes one U+FFFD at most. So twice the units shown, and
    // a byte more for a character cut in two at the end, hold everything that shows.
    constexpr auto kEnoughBytes = static_cast<std::size_t>(2 * kShownCharacters + 1);
    const QString start = fromCp936(text.substr(0, std::min(text.size(), kEnoughBytes)));
    const QStringView shown = shownPart(start);
    return shown.size() == start.size() ? start : shown.toString();
}

}  // namespace varnook
