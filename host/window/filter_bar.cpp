/*
 * Builds the filter bar hidden, with a label, a field whose every change goes out as
 * filterChanged, and a close button. open shows the bar and focuses the field. close, reached from
 * the button or from Escape, empties the field before hiding the bar and emitting closed.
 */
#include "host/window/filter_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "host/window/window_texts.h"

namespace varnook {

FilterBar::FilterBar(QWidget* parent)
    : QWidget(parent), m_field(new QLineEdit(this)), m_closeButton(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(filterLabelText(), this);
    label->setBuddy(m_field);
    layout->addWidget(label);
    layout->addWidget(m_field, 1);
    m_closeButton->setText(QStringLiteral("×"));
    m_closeButton->setAutoRaise(true);
    // Kept out of focus, so that clicking it leaves the focus in the field.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setToolTip(filterCloseText());
    layout->addWidget(m_closeButton);
    m_field->setPlaceholderText(filterPlaceholderText());
    m_field->setClearButtonEnabled(true);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &FilterBar::filterChanged);
    connect(m_closeButton, &QToolButton::clicked, this, &FilterBar::close);
    hide();
}

void FilterBar::open() {
    show();
    m_field->setFocus();
    m_field->selectAll();
}

void FilterBar::close() {
    m_field->clear();
    hide();
    emit closed();
}

bool FilterBar::eventFilter(QObject* watched, QEvent* event) {
    // Escape belongs to the bar while its field has the focus: the dialog would close on it.
    const bool escape =
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
    if (watched == m_field && escape) {
        event->accept();
        // Accepting the ShortcutOverride makes Qt deliver Escape as a key press instead of a
        // shortcut. Only that press closes the bar, so close runs once per Escape.
        if (event->type() == QEvent::KeyPress) {
            close();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace varnook
