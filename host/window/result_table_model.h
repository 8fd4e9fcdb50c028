#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "host/results/result_list.h"

namespace varnook {

// The result list as Qt's views see it: one row per result, one column per column description,
// cells shown as Unicode. All the list's state (rows, columns, sort state) lives in the core
// ResultList; this class only tells the views what changed. UI thread only.
class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `collation` orders the text sort type (not owned; null: the core's ASCII folding).
    explicit ResultTableModel(const TextCollation* collation = nullptr, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void addColumns(const std::vector<ColumnSpec>& specs);
    // One engine's block, each row at the top in the given order (RowSink's contract).
    void insertBlockAtTop(std::vector<ResultRow> rows);
    void clearRows();
    // The core's header click on the column shown in `section`: sort state and one sort of
    // all rows. Selections and other persistent indexes follow their rows.
    void headerClick(int section);
    // The section of the list's sort column, or -1; and the arrow it shows.
    int sortSection() const;
    ResultList::Direction sortArrow() const;

    const ResultList& list() const { return m_list; }

private:
    ResultList m_list;
};

}  // namespace varnook
