#include "host/window/dialog_units.h"

#include <QFontMetrics>

namespace varnook {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_avgCharWidth = (letters / 26 + 1) / 2;
    m_lineHeight = metrics.height();
}

DialogUnits::DialogUnits(int avgCharWidth, int lineHeight)
    : m_avgCharWidth(avgCharWidth), m_lineHeight(lineHeight) {}

QRect DialogUnits::rect(int dluX, int dluY, int dluWidth, int dluHeight) const {
    // Edges are converted, not sizes, so that neighbours meet where the layout says they do.
    const int left = x(dluX);
    const int top = y(dluY);
    return QRect(left, top, x(dluX + dluWidth) - left, y(dluY + dluHeight) - top);
}

}  // namespace varnook
