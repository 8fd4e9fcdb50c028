#include "host/window/openable_address.h"

#include <QStringList>
#include <QUrl>

namespace varnook {
namespace {

// The scheme at the start of `text` (RFC 3986: a letter, then letters, digits, "+", "-", "."),
// lower-cased; empty when there is none.
QString schemeOf(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0) {
        return {};
    }
    for (qsizetype i = 0; i < colon; ++i) {
        const char16_t c = text[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!(letter || (i > 0 && other))) {
            return {};
        }
    }
    return text.left(colon).toLower();
}

}  // namespace

std::optional<QString> openableAddress(const QString& address) {
    QString text = address;
    if (text.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)) {
        text.prepend(QStringLiteral("http://"));
    }
    const QString scheme = schemeOf(text);
    static const QStringList kOpaque = {QStringLiteral("magnet"), QStringLiteral("ed2k"),
                                        QStringLiteral("thunder")};
    if (kOpaque.contains(scheme)) {
        return text;
    }
    static const QStringList kWeb = {QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("ftp")};
    if (!kWeb.contains(scheme)) {
        return std::nullopt;
    }
    // Tolerant: page addresses often hold raw spaces or Chinese; those get encoded.
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace varnook
