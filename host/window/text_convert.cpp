#include "host/window/text_convert.h"

namespace varnook {
namespace {

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString qtText(std::string_view utf8) {
    // Most cells (addresses, kind flags) are plain ASCII, which Latin-1 reads fastest.
    if (isAscii(utf8)) {
        return QString::fromLatin1(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string coreText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

std::optional<UnsendableCharacter> unpairedSurrogate(const QString& keyword) {
    // Qt writes an unpaired surrogate into UTF-8 as "?", which would then pass as typed.
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        const QChar c = keyword[i];
        if (c.isHighSurrogate() && i + 1 < keyword.size() && keyword[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return UnsendableCharacter{c.unicode(), false};
        }
    }
    return std::nullopt;
}

}  // namespace varnook
