#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "host/search/search_report.h"

namespace varnook {

// The per-engine table: engine, target site, state, rows, time, outcome. A view of the
// coordinator's SearchReport, refreshed by its owner (setRows) while the search runs.
class EngineTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Engine, Site, State, Rows, Time, Outcome, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the lines; the same engines in the same order only change cells, so a view
    // keeps its selection and scroll position while times tick.
    void setRows(std::vector<EngineReportRow> rows);
    const std::vector<EngineReportRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<EngineReportRow> m_rows;
};

}  // namespace varnook
