#pragma once

#include <QHeaderView>

#include "host/results/result_list.h"

namespace varnook {

// The result list's header. Columns of width 0 hold their texts but show nothing, as the
// kind flag and address columns do until the user wants them. QHeaderView offers no grip for a
// zero-width section (the border there belongs to the column on its left), so this header adds
// one: dragging the border after which zero-width columns follow widens the first of them when
// the mouse goes right, and narrows the column on the left when it goes left.
//
// It also draws the sort arrow itself: up for ascending, down for descending, as the list's
// sort state says. Qt's own indicator points the other way in some styles (Fusion draws a
// down arrow for Qt::AscendingOrder) and flips itself on every click.
class ResultHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ResultHeader(QWidget* parent = nullptr);

    // The zero-width section whose grip is at viewport position `x`, or -1.
    int zeroWidthSectionAt(int x) const;

    // The arrow on `section` and on no other; Direction::None (or section -1) shows none.
    void setSortArrow(int section, ResultList::Direction direction);
    int sortArrowSection() const { return m_arrowSection; }
    ResultList::Direction sortArrowDirection() const { return m_arrowDirection; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int m_dragHidden = -1;  // the zero-width section being widened, -1 when not dragging
    int m_dragLeft = -1;    // the section left of the grip
    int m_dragStartX = 0;
    int m_dragLeftStartSize = 0;
    int m_arrowSection = -1;
    ResultList::Direction m_arrowDirection = ResultList::Direction::None;
};

}  // namespace varnook
