#include "host/window/desktop_url_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "host/process/not_adopting.h"

namespace varnook {

bool DesktopUrlOpener::open(const QString& target) {
    // The viewer the opener leaves behind is the user's, not a run's: Varnook must not adopt
    // it, or it would end it as an escaped process.
    const NotAdopting notAdopting;
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && url.toString(QUrl::FullyEncoded) == target) {
        return QDesktopServices::openUrl(url);
    }
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target});
}

}  // namespace varnook
