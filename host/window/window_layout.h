#pragma once

#include <QRect>
#include <QSize>

#include "host/window/dialog_units.h"

namespace varnook {

// Where the window's controls go. At the window's own size (baseSize) every control sits where
// the dialog template puts it; a larger window gives the extra width to the keyword field, the
// list and the status line (Find stays at the right edge) and the extra height to the list.
// The filter bar, when shown, takes a line under the list.
struct WindowLayout {
    QRect info, chooserLabel, chooser, keyword, find, list, filterBar, status;
};

// The dialog's size in pixels, 438 x 300 dialog units.
QSize baseWindowSize(const DialogUnits& units);

// The layout for a client area of `size` (never smaller than baseWindowSize).
WindowLayout layoutWindow(const DialogUnits& units, QSize size, bool filterBarShown);

}  // namespace varnook
