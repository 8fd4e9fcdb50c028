/*
 * Serves a list of EngineReportRow values to Qt views as a flat six-column table. setRows compares
 * only the engine indexes to choose between a full model reset and one dataChanged signal over
 * every cell. Because of this, a view loses its selection only when the engines or their order
 * change. data formats each column and aligns the Rows and Time columns to the right.
 */
#include "host/window/engine_table_model.h"

#include <algorithm>

#include "host/window/window_texts.h"

namespace varnook {
namespace {

// True only when both lists have the same length and the same engineIndex at each position; the
// other fields may differ. Two empty lists compare equal, so an empty list refreshed with an empty
// list takes the dataChanged path.
bool sameEngines(const std::vector<EngineReportRow>& a, const std::vector<EngineReportRow>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const EngineReportRow& x, const EngineReportRow& y) {
                          return x.engineIndex == y.engineIndex;
                      });
}

}  // namespace

void EngineTableModel::setRows(std::vector<EngineReportRow> rows) {
    if (!sameEngines(m_rows, rows)) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    m_rows = std::move(rows);
    // Skipped on an empty list, where index(-1, ...) would name no cell.
    if (!m_rows.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    }
}

int EngineTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int EngineTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EngineTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const EngineReportRow& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole) {
        // Numbers align right and text aligns left; both are centred vertically.
        const bool number = index.column() == Rows || index.column() == Time;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
        case Engine:
            return QString::fromStdString(row.engineName);
        case Site:
            return QString::fromStdString(row.site);
        case State:
            return engineStateText(row.state);
        case Rows:
            return static_cast<qulonglong>(row.rows);
        case Time:
            return secondsText(row.time);
        case Outcome:
            return QString::fromStdString(row.detail);
        default:
            return {};
    }
}

// Only horizontal display captions come from engineTableHeader; other roles and vertical sections
// fall back to the base class.
QVariant EngineTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return engineTableHeader(section);
}

}  // namespace varnook
