#pragma once

#include <QComboBox>

namespace varnook {

// The engine chooser: a combo box whose text field takes typed names. Enter in that field is
// the window's too: once the field has taken what was typed (an inline completion accepted),
// the key goes on to the window, whose default button is Find. A plain QComboBox keeps the
// key whenever Enter accepts a completion, so Find would not be pressed.
class EngineChooser : public QComboBox {
    Q_OBJECT
public:
    explicit EngineChooser(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace varnook
