#include "host/window/window_layout.h"

#include <algorithm>

namespace varnook {

QSize baseWindowSize(const DialogUnits& units) {
    return {units.x(438), units.y(300)};
}

WindowLayout layoutWindow(const DialogUnits& units, QSize size, bool filterBarShown) {
    const QSize base = baseWindowSize(units);
    const int dx = std::max(0, size.width() - base.width());
    const int dy = std::max(0, size.height() - base.height());

    WindowLayout layout;
    layout.info = units.rect(4, 8, 11, 12);
    layout.chooserLabel = units.rect(15, 10, 33, 8);
    // 87 x 112 is the chooser with its list dropped down; closed it is one line high.
    const QRect chooser = units.rect(49, 8, 87, 112);
    layout.chooser = QRect(chooser.x(), chooser.y(), chooser.width(), units.y(13));
    layout.keyword = units.rect(143, 7, 243, 14).adjusted(0, 0, dx, 0);
    layout.find = units.rect(392, 7, 42, 14).translated(dx, 0);
    layout.list = units.rect(2, 28, 432, 252).adjusted(0, 0, dx, dy);
    layout.status = units.rect(2, 283, 432, 13).adjusted(0, 0, dx, 0).translated(0, dy);
    if (filterBarShown) {
        // The bar borrows its line from the bottom of the list.
        const int barHeight = units.y(14);
        layout.list.setBottom(layout.list.bottom() - barHeight);
        layout.filterBar =
            QRect(layout.list.left(), layout.list.bottom() + 2, layout.list.width(), barHeight - 2);
    }
    return layout;
}

}  // namespace varnook
