#include "host/window/result_view.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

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
    // Tab leaves the list for the next control: walking its cells would never end, and a whole
    // row is selected anyway.
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // The header draws the list's own arrow (ResultHeader); Qt's indicator stays off.
    m_header->setSortIndicatorShown(false);
    connect(m_header, &QHeaderView::sectionClicked, this, &ResultView::onSectionClicked);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { makeColumnMenu()->exec(m_header->mapToGlobal(at)); });
}

std::vector<int> ResultView::selectedRows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ResultView::setColumnShown(int section, bool shown) {
    if (section < 0 || section >= m_header->count()) {
        return;
    }
    std::vector<int> seen;
    for (int other = 0; other < m_header->count(); ++other) {
        if (columnSeen(other)) {
            seen.push_back(other);
        }
    }
    m_header->setSectionHidden(section, !shown);
    const int readable = fontMetrics().averageCharWidth() * 24;
    if (shown && m_header->sectionSize(section) == 0) {
        m_header->resizeSection(section, readable);
    }
    // The column that was last gives its stretch to the one shown after it and goes back to
    // the width it had before: 0 for the address column, which nobody would see then.
    for (const int other : seen) {
        if (!m_header->isSectionHidden(other) && m_header->sectionSize(other) == 0) {
            m_header->resizeSection(other, readable);
        }
    }
}

bool ResultView::columnSeen(int section) const {
    return !m_header->isSectionHidden(section) && m_header->sectionSize(section) > 0;
}

void ResultView::restoreColumns(const QByteArray& state) {
    m_header->restoreState(state);
    // The saved state carries the flag of the program that saved it.
    m_header->setStretchLastSection(true);
}

std::unique_ptr<QMenu> ResultView::makeColumnMenu() {
    auto menu = std::make_unique<QMenu>(this);
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int section = m_header->logicalIndex(visual);
        QAction* entry = menu->addAction(model()->headerData(section, Qt::Horizontal).toString());
        entry->setCheckable(true);
        entry->setChecked(columnSeen(section));
        connect(entry, &QAction::toggled, this, [this, section](bool shown) {
            setColumnShown(section, shown);
            emit columnsChanged();
        });
    }
    return menu;
}

void ResultView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        emit copyRequested();
        return;
    }
    // Taken here: the view lets it go on to the window, whose default button is Find, and a
    // Return meant for a row would search again and empty the list.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit openRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    emit rowMenuRequested(event->globalPos());
}

void ResultView::setResultModel(ResultTableModel* model) {
    m_model = model;
    setModel(model);
    // A new search empties the list and forgets its sort column: the arrow goes with it.
    connect(model, &QAbstractItemModel::modelReset, this,
            [this] { showSortArrow(m_model->sortSection(), m_model->sortArrow()); });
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
