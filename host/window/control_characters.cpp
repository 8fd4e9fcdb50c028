/*
 * Tests for and strips control characters one UTF-16 unit at a time. Surrogates lie outside both
 * ranges, so characters beyond the basic plane are always kept.
 */
#include "host/window/control_characters.h"

#include <algorithm>

namespace varnook {
namespace {

bool isControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

}  // namespace

bool holdsControlCharacter(QStringView text) {
    return std::any_of(text.begin(), text.end(), isControl);
}

QString withoutControlCharacters(QStringView text) {
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if (!isControl(c)) {
            kept.append(c);
        }
    }
    return kept;
}

}  // namespace varnook
