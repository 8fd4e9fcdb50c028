#include "host/window/text_convert.h"

#include "engine_frame/code_page.h"

namespace varnook {
namespace {

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') {
            return false;
        }
    }
    return true;
}

}  // namespace

QString fromCp936(std::string_view text) {
    // Most cells (addresses, kind flags) are plain ASCII, which code page 936 shares.
    if (isAscii(text)) {
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    const std::string utf8 = frame::cp936ToUtf8(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toCp936(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return frame::utf8ToCp936(std::string_view(utf8.constData(), utf8.size()));
}

std::optional<UnsendableCharacter> unsendableKeywordCharacter(const QString& keyword) {
    // Qt writes an unpaired surrogate into UTF-8 as "?", which would then pass as typed.
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        const QChar c = keyword[i];
        if (c.isHighSurrogate() && i + 1 < keyword.size() && keyword[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return UnsendableCharacter{c.unicode(), false};
        }
    }
    const QByteArray utf8 = keyword.toUtf8();
    return firstUnsendableCharacter(std::string_view(utf8.constData(), utf8.size()));
}

}  // namespace varnook
