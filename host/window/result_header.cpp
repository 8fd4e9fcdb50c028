/*
 * Extends the horizontal header with a sort arrow that it paints itself from m_arrowSection and
 * m_arrowDirection, and with a drag grip for zero-width sections. zeroWidthSectionAt finds such a
 * grip. The press handler records where the drag started, the move handler resizes the zero-width
 * section and its left neighbour from that start, and the release handler ends the drag. Mouse
 * events that touch no grip fall through to QHeaderView.
 */
#include "host/window/result_header.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace varnook {

ResultHeader::ResultHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // A minimum of 0 lets sections shrink to zero width and stay there, which the grip logic
    // relies on.
    setMinimumSectionSize(0);
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    // The last column shown takes the room the others leave, so a wide window shows more of
    // it rather than an empty strip.
    setStretchLastSection(true);
    // Tracking delivers moves with no button held, which the move handler needs to show the split
    // cursor over a grip.
    setMouseTracking(true);
}

namespace {

int arrowSize(const QWidget* widget) {
    // Half the font's line height, e.g. 8 pixels for a 16-pixel font; used both when painting and
    // for the extra width in sectionSizeFromContents.
    return widget->fontMetrics().height() / 2;
}

}  // namespace

void ResultHeader::setSortArrow(int section, ResultList::Direction direction) {
    // With no direction the section is dropped, and with a negative section the direction is
    // reset, so both getters agree when no arrow is shown.
    m_arrowSection = direction == ResultList::Direction::None ? -1 : section;
    m_arrowDirection = m_arrowSection < 0 ? ResultList::Direction::None : direction;
    viewport()->update();
}

void ResultHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (logicalIndex != m_arrowSection || rect.width() <= 0) {
        return;
    }
    const int size = arrowSize(this);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    QStyleOption option;
    option.initFrom(this);
    // Right-aligned inside the header margin and vertically centred; e.g. rect right 199, margin 4
    // and size 8 put the arrow at x 187 to 194.
    option.rect = QRect(rect.right() - margin - size, rect.center().y() - size / 2, size, size);
    painter->save();
    // The clip keeps the arrow from spilling into the next section when this one is narrower than
    // the arrow.
    painter->setClipRect(rect);
    style()->drawPrimitive(m_arrowDirection == ResultList::Direction::Ascending
                               ? QStyle::PE_IndicatorArrowUp
                               : QStyle::PE_IndicatorArrowDown,
                           &option, painter, this);
    painter->restore();
}

QSize ResultHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Reserves room for the arrow, so auto-sizing leaves the caption clear of it.
    size.rwidth() += arrowSize(this) + style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    return size;
}

int ResultHeader::zeroWidthSectionAt(int x) const {
    // At least 2 pixels on either side of the border, even when the style reports a smaller grip
    // margin.
    const int grip = std::max(2, style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this));
    // Visual index 0 is skipped: a zero-width first column has no left neighbour whose border
    // could hold its grip.
    for (int visual = 1; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical) || sectionSize(logical) != 0) {
            continue;
        }
        // The first of a run of zero-width sections owns the grip at its position.
        const int previous = logicalIndex(visual - 1);
        if (sectionSize(previous) == 0 && !isSectionHidden(previous)) {
            continue;
        }
        const int edge = sectionViewportPosition(logical);
        // The section's left edge is the right border of the section before it, where the grip
        // sits.
        if (x >= edge - grip && x <= edge + grip) {
            return logical;
        }
    }
    return -1;
}

void ResultHeader::mousePressEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    const int hidden = event->button() == Qt::LeftButton ? zeroWidthSectionAt(x) : -1;
    if (hidden < 0) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    m_dragHidden = hidden;
    // The neighbour is taken in visual order, because sections may have been moved.
    m_dragLeft = logicalIndex(visualIndex(hidden) - 1);
    m_dragStartX = x;
    m_dragLeftStartSize = sectionSize(m_dragLeft);
    event->accept();
}

void ResultHeader::mouseMoveEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    if (m_dragHidden >= 0) {
        const int delta = x - m_dragStartX;
        // Both widths come from the press position, not the last move. Moving 30 right gives the
        // hidden section 30 and leaves the left one as it was. Moving 30 left keeps the hidden
        // section at 0 and narrows the left one by 30, never below 0.
        resizeSection(m_dragHidden, std::max(0, delta));
        resizeSection(m_dragLeft, std::max(0, m_dragLeftStartSize + std::min(0, delta)));
        event->accept();
        return;
    }
    QHeaderView::mouseMoveEvent(event);
    // Set after the base class has handled the hover, so the split cursor is what shows over a
    // zero-width grip.
    if (event->buttons() == Qt::NoButton && zeroWidthSectionAt(x) >= 0) {
        viewport()->setCursor(Qt::SplitHCursor);
    }
}

void ResultHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragHidden >= 0) {
        // Ends the drag without passing the release to QHeaderView, which never saw the press.
        m_dragHidden = -1;
        m_dragLeft = -1;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void ResultHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click on a zero-width column's grip would otherwise auto-size its left neighbour.
    if (zeroWidthSectionAt(static_cast<int>(event->position().x())) >= 0) {
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

}  // namespace varnook
