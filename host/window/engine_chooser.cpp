#include "host/window/engine_chooser.h"

#include <QKeyEvent>

namespace varnook {

EngineChooser::EngineChooser(QWidget* parent) : QComboBox(parent) {}

void EngineChooser::keyPressEvent(QKeyEvent* event) {
    QComboBox::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Handed on to the window, which decides as for any other control whether the
        // default button is pressed (modifiers, a disabled button).
        event->ignore();
    }
}

}  // namespace varnook
