#include "host/window/desktop_url_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace varnook {

bool DesktopUrlOpener::open(const QString& target) {
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && url.toString(QUrl::FullyEncoded) == target) {
        return QDesktopServices::openUrl(url);
    }
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target});
}

}  // namespace varnook
