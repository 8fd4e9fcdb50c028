/*
 * Adapts ResultList and RowDisplay to QAbstractTableModel. Model rows are RowDisplay's shown rows,
 * mapped to list rows through listRow, and model columns are the list's column specs. Rows added
 * at the top use a plain row insertion only when every row is shown. Other changes that can move
 * or hide rows go through relayout, which records each persistent index's list row before the
 * change and remaps it afterwards. Shown rows are derived from the list, so m_display.update runs
 * after every change to the list or the filter, before views read again.
 */
#include "host/window/result_table_model.h"

#include "host/results/column_spec.h"
#include "host/window/shown_text.h"
#include "host/window/text_convert.h"

namespace varnook {

ResultTableModel::ResultTableModel(const TextCollation* collation, QObject* parent)
    : QAbstractTableModel(parent), m_list(collation) {}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
    // Tables have no children, so any valid parent yields zero.
    return parent.isValid() ? 0 : m_display.shownCount();
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_list.columns().size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes that are out of range or belong to another model before any lookup into the
    // column vector.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // The section is turned into the list's own column number, which is what the merge test
        // and cellView use.
        const int cell = m_list.columns()[static_cast<std::size_t>(index.column())].columnNumber;
        // When merging, the engine cell lists every engine of the shown row rather than the row's
        // own engine.
        if (cell == EngineColumn && m_display.merge()) {
            return shownText(m_display.engines(m_list, index.row()));
        }
        return shownText(m_list.cellView(m_display.listRow(index.row()), cell));
    }
    return {};
}

int ResultTableModel::listRow(int row) const {
    return row >= 0 && row < rowCount() ? m_display.listRow(row) : -1;
}

std::string ResultTableModel::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    // Here `column` is a list column number, not a section as in data().
    if (column == EngineColumn && m_display.merge()) {
        return m_display.engines(m_list, row);
    }
    return m_list.cellText(m_display.listRow(row), column);
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(m_list.columns().size())) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const ColumnSpec& spec = m_list.columns()[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return qtText(spec.caption);
        case Qt::TextAlignmentRole: {
            // The list view's column formats: 0 left, 1 right, 2 centred.
            const Qt::Alignment horizontal = spec.format == 1   ? Qt::AlignRight
                                             : spec.format == 2 ? Qt::AlignHCenter
                                                                : Qt::AlignLeft;
            return QVariant::fromValue(horizontal | Qt::AlignVCenter);
        }
        default:
            return {};
    }
}

void ResultTableModel::addColumns(const std::vector<ColumnSpec>& specs) {
    if (specs.empty()) {
        return;
    }
    const int first = columnCount();
    // New columns always go after the existing ones; e.g. 4 columns plus 2 specs announce sections
    // 4 to 5.
    beginInsertColumns(QModelIndex(), first, first + static_cast<int>(specs.size()) - 1);
    m_list.addColumns(specs);
    endInsertColumns();
}

void ResultTableModel::insertBlockAtTop(std::vector<ResultRow> rows) {
    if (rows.empty()) {
        return;
    }
    const int added = static_cast<int>(rows.size());
    // When all rows are shown, the new rows are exactly model rows 0 to added-1. With a filter,
    // only some of them may be shown, so relayout is used instead.
    if (m_display.showsAll()) {
        beginInsertRows(QModelIndex(), 0, added - 1);
        m_list.insertBlockAtTop(std::move(rows));
        m_display.update(m_list);
        endInsertRows();
        return;
    }
    relayout([&] { m_list.insertBlockAtTop(std::move(rows)); },
             [added](int listRow) { return listRow + added; });
}

void ResultTableModel::clearRows() {
    // Already empty and unsorted: skipping avoids a needless reset.
    if (m_list.rowCount() == 0 && m_list.sortColumn() < 0) {
        return;
    }
    // Forgotten before the reset, so handlers of modelReset already see no sort column.
    m_list.forgetSortColumn();
    beginResetModel();
    m_list.deleteAllRows();
    m_display.update(m_list);
    endResetModel();
}

void ResultTableModel::setFilter(const QString& filter) {
    std::string text = coreText(filter);
    // Comparing in the core's text form skips a relayout when the filter has not changed.
    if (text == m_display.filter()) {
        return;
    }
    relayout([&] { m_display.setFilter(std::move(text)); }, [](int listRow) { return listRow; });
}

void ResultTableModel::setMerge(bool merge) {
    if (merge == m_display.merge()) {
        return;
    }
    relayout([&] { m_display.setMerge(merge); }, [](int listRow) { return listRow; });
    // Every engine cell may read differently now.
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

void ResultTableModel::relayout(const std::function<void()>& change,
                                const std::function<int(int)>& moved) {
    // The hint tells views that only the order of rows changes, not the columns.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> listRows;
    listRows.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        // List rows are saved rather than model rows, because model rows shift with the filter and
        // with merging.
        listRows.push_back(m_display.listRow(index.row()));
    }
    change();
    m_display.update(m_list);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        const int listRow = listRows[static_cast<std::size_t>(k)];
        // An index whose list row is no longer shown, or that had no list row, becomes invalid.
        const int row = listRow < 0 ? -1 : m_display.shownRow(moved(listRow));
        after.push_back(row < 0 ? QModelIndex() : index(row, before[k].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ResultTableModel::sortSection() const {
    const std::vector<ColumnSpec>& columns = m_list.columns();
    for (std::size_t section = 0; section < columns.size(); ++section) {
        // Matches by list column number, so the result is -1 when no section's column number
        // equals the sort column.
        if (columns[section].columnNumber == m_list.sortColumn()) {
            return static_cast<int>(section);
        }
    }
    return -1;
}

ResultList::Direction ResultTableModel::sortArrow() const {
    return m_list.sortArrow(m_list.sortColumn());
}

void ResultTableModel::headerClick(int section) {
    if (section < 0 || section >= columnCount()) {
        return;
    }
    std::vector<int> newPosition;
    relayout(
        [&] {
            const std::vector<std::uint32_t> order = m_list.headerClick(
                m_list.columns()[static_cast<std::size_t>(section)].columnNumber);
            // order[new] = old; persistent indexes need old -> new.
            newPosition.resize(order.size());
            // Example: order {2, 0, 1} means new row 0 was old row 2, so newPosition becomes {1,
            // 2, 0}.
            for (std::size_t k = 0; k < order.size(); ++k) {
                newPosition[order[k]] = static_cast<int>(k);
            }
        },
        [&](int listRow) {
            // When the click returned no order, rows keep their list positions.
            return newPosition.empty() ? listRow : newPosition[static_cast<std::size_t>(listRow)];
        });
}

}  // namespace varnook
