/*
 * Draws a QLabel's message itself so that it ends before a child widget at the label's right end.
 * messageRect computes the room left, shownText flattens the message and elides it to that room,
 * and paintEvent draws the frame and that text in place of QLabel's own painting. The tooltip
 * event is taken over so that hovering shows the whole message when it was cut, then any tooltip
 * set on the label. The field is held through a QPointer, so a deleted field stops limiting the
 * room.
 */
#include "host/window/status_line.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace varnook {
namespace {

// Room between the message's end and the field, so that the two never touch.
constexpr int kGap = 4;

// One line: a message with a line break would be drawn over the frame.
QString oneLine(QString text) {
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setTextFormat(Qt::PlainText);
}

void StatusLine::setField(QWidget* field) {
    m_field = field;
    update();
}

QRect StatusLine::messageRect() const {
    QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // As QLabel indents the text of a framed label.
    const int indent = this->indent() >= 0 ? this->indent()
                       : frameWidth() > 0  ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                                           : 0;
    rect.adjust(indent, 0, -indent, 0);
    if (m_field && m_field->isVisibleTo(this) && m_field->width() > 0) {
        // A field whose left edge is at x = 300 ends the message at x = 296. A hidden or
        // zero-width field leaves the full room.
        rect.setRight(std::min(rect.right(), m_field->geometry().left() - kGap));
    }
    return rect;
}

QString StatusLine::shownText() const {
    return fontMetrics().elidedText(oneLine(text()), Qt::ElideRight,
                                    std::max(0, messageRect().width()));
}

QString StatusLine::hoverText() const {
    QStringList parts;
    if (shownText() != oneLine(text())) {
        parts << text();
    }
    if (!toolTip().isEmpty()) {
        parts << toolTip();
    }
    return parts.join(QLatin1Char('\n'));
}

void StatusLine::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, messageRect(),
                          static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), shownText(), foregroundRole());
}

bool StatusLine::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QString hover = hoverText();
        // With nothing to show, any tooltip still open is hidden and the event is still reported
        // handled, so QLabel never shows a tooltip of its own.
        if (hover.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hover, this);
        }
        return true;
    }
    return QLabel::event(event);
}

}  // namespace varnook
