/*
 * Chooses the dialog font by scanning a fixed preference list against the installed families, then
 * applies the first match to the application font at 9 points.
 */
#include "host/window/dialog_font.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace varnook {

QString dialogFontFamily(const QStringList& installed) {
    static const char* const kPreferred[] = {
        "宋体",
        "SimSun",
        "NSimSun",
        "WenQuanYi Micro Hei",
        "WenQuanYi Zen Hei",
        "Noto Sans CJK SC",
        "Noto Sans SC",
        "Source Han Sans SC",
        "AR PL UMing CN",
    };
    for (const char* family : kPreferred) {
        const QString name = QString::fromUtf8(family);
        // The match ignores case, but the list's own spelling is what gets returned.
        if (installed.contains(name, Qt::CaseInsensitive)) {
            return name;
        }
    }
    return {};
}

QFont dialogFont() {
    QFont font = QGuiApplication::font();
    const QString family = dialogFontFamily(QFontDatabase::families());
    if (!family.isEmpty()) {
        font.setFamilies({family});
    }
    font.setPointSize(9);
    return font;
}

}  // namespace varnook
