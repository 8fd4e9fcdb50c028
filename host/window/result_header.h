#pragma once

#include <QHeaderView>

namespace varnook {

// The result list's header. Columns of width 0 hold their texts but show nothing, as the
// kind flag and address columns do until the user wants them. QHeaderView offers no grip for a
// zero-width section (the border there belongs to the column on its left), so this header adds
// one: dragging the border after which zero-width columns follow widens the first of them when
// the mouse goes right, and narrows the column on the left when it goes left.
class ResultHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ResultHeader(QWidget* parent = nullptr);

    // The zero-width section whose grip is at viewport position `x`, or -1.
    int zeroWidthSectionAt(int x) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int m_dragHidden = -1;  // the zero-width section being widened, -1 when not dragging
    int m_dragLeft = -1;    // the section left of the grip
    int m_dragStartX = 0;
    int m_dragLeftStartSize = 0;
};

}  // namespace varnook
