#include "host/window/result_view.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>

#include "host/window/result_header.h"
#include "host/window/result_table_model.h"

namespace varnook {

ResultView::ResultView(QWidget* parent) : QTableView(parent), m_header(new ResultHeader(this)) {
    setHorizontalHeader(m_header);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // The header draws the list's own arrow (ResultHeader); Qt's indicator stays off.
    m_header->setSortIndicatorShown(false);
    connect(m_header, &QHeaderView::sectionClicked, this, &ResultView::onSectionClicked);
}

void ResultView::setResultModel(ResultTableModel* model) {
    m_model = model;
    setModel(model);
}

void ResultView::applyColumnWidths(const std::vector<ColumnSpec>& specs) {
    for (std::size_t section = 0; section < specs.size(); ++section) {
        const ColumnSpec& spec = specs[section];
        int width = spec.width;
        if (spec.autoWidth != 0 && m_model != nullptr) {
            const QString caption =
                m_model->headerData(static_cast<int>(section), Qt::Horizontal).toString();
            width = m_header->fontMetrics().horizontalAdvance(caption) + 20;
        }
        m_header->resizeSection(static_cast<int>(section), width);
    }
}

int ResultView::selectionMark() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || selectionModel() == nullptr ||
        !selectionModel()->isRowSelected(current.row(), QModelIndex())) {
        return -1;
    }
    return current.row();
}

void ResultView::showSortArrow(int section, ResultList::Direction direction) {
    m_header->setSortArrow(section, direction);
}

void ResultView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    emit doubleClickedAnywhere();
}

void ResultView::onSectionClicked(int logicalIndex) {
    if (m_model == nullptr) {
        return;
    }
    m_model->headerClick(logicalIndex);
    showSortArrow(m_model->sortSection(), m_model->sortArrow());
}

}  // namespace varnook
