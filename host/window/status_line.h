#pragma once

#include <QLabel>
#include <QPointer>

namespace varnook {

// The window's status line: a sunken label whose message keeps clear of the field at its
// right end (the engine counters). A message too long for the room left is drawn cut with an
// ellipsis, and hovering shows it whole, above the label's own tooltip. text() stays the whole
// message, as a plain QLabel's.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    // The child drawn at the right end; the message ends before it.
    void setField(QWidget* field);
    // The message as drawn in the room it has: the whole text, or its cut with "…".
    QString shownText() const;
    // What hovering shows: the whole message when it is cut, then the label's tooltip.
    QString hoverText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect messageRect() const;

    QPointer<QWidget> m_field;
};

}  // namespace varnook
