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

QString shownText(std::string_view utf8) {
    // A UTF-8 character of one to three bytes becomes one UTF-16 unit, one of four bytes two.
    // So three bytes a unit shown, and three more for a character cut at the end (whose piece
    // becomes a U+FFFD after everything that shows), hold everything that shows.
    constexpr auto kEnoughBytes = static_cast<std::size_t>(3 * kShownCharacters + 3);
    const QString start = qtText(utf8.substr(0, std::min(utf8.size(), kEnoughBytes)));
    const QStringView shown = shownPart(start);
    return shown.size() == start.size() ? start : shown.toString();
}

}  // namespace varnook
