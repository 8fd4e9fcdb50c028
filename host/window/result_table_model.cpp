#include "host/window/result_table_model.h"

#include "host/window/text_convert.h"

namespace varnook {

ResultTableModel::ResultTableModel(const TextCollation* collation, QObject* parent)
    : QAbstractTableModel(parent), m_list(collation) {}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_list.rowCount();
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_list.columns().size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const int cell = m_list.columns()[static_cast<std::size_t>(index.column())].columnNumber;
        return fromCp936(m_list.cellView(index.row(), cell));
    }
    return {};
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(m_list.columns().size())) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const ColumnSpec& spec = m_list.columns()[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return fromCp936(spec.caption);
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
    beginInsertColumns(QModelIndex(), first, first + static_cast<int>(specs.size()) - 1);
    m_list.addColumns(specs);
    endInsertColumns();
}

void ResultTableModel::insertBlockAtTop(std::vector<ResultRow> rows) {
    if (rows.empty()) {
        return;
    }
    beginInsertRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
    m_list.insertBlockAtTop(std::move(rows));
    endInsertRows();
}

void ResultTableModel::clearRows() {
    if (m_list.rowCount() == 0) {
        return;
    }
    beginResetModel();
    m_list.deleteAllRows();
    endResetModel();
}

int ResultTableModel::sortSection() const {
    const std::vector<ColumnSpec>& columns = m_list.columns();
    for (std::size_t section = 0; section < columns.size(); ++section) {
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
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    const std::vector<std::uint32_t> order =
        m_list.headerClick(m_list.columns()[static_cast<std::size_t>(section)].columnNumber);
    if (!order.empty() && !before.isEmpty()) {
        // order[new] = old; persistent indexes need old -> new.
        std::vector<int> newPosition(order.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            newPosition[order[k]] = static_cast<int>(k);
        }
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before) {
            after.push_back(
                this->index(newPosition[static_cast<std::size_t>(index.row())], index.column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace varnook
