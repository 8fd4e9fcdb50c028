#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <string>
#include <vector>

#include "host/results/result_list.h"
#include "host/results/row_display.h"

namespace varnook {

// The result list as Qt's views see it: one row per shown result (RowDisplay: a filter, merged
// addresses), one column per column description, cells shown as Unicode and only as far as a
// view can show them (shown_text.h; cellText() has the whole field). All the list's state
// (rows, columns, sort state, what is shown) lives in the core ResultList and RowDisplay; this
// class only tells the views what changed, and keeps selections on their rows through every
// change. Model rows are shown rows; listRow() leads to the list's. UI thread only.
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
    // One engine's block at the top, in the engine's order (RowSink's contract).
    void insertBlockAtTop(std::vector<ResultRow> rows);
    // Empties the list for a new search; the rows will arrive unsorted, so no arrow stays.
    void clearRows();

    // What is shown: rows holding `filter` (Unicode; empty: all) in their title or address,
    // and one row per address when merging.
    void setFilter(const QString& filter);
    void setMerge(bool merge);
    const RowDisplay& display() const { return m_display; }
    // The list row behind model row `row`, or -1.
    int listRow(int row) const;
    // The code page 936 text of a cell of model row `row` (column numbers as in the list:
    // 0 title, 1 kind, 2 address, 3 engine or, merged, engines).
    std::string cellText(int row, int column) const;
    // Model rows (shown rows) in the list.
    int totalRows() const { return m_list.rowCount(); }
    // The core's header click on the column shown in `section`: sort state and one sort of
    // all rows. Selections and other persistent indexes follow their rows.
    void headerClick(int section);
    // The section of the list's sort column, or -1; and the arrow it shows.
    int sortSection() const;
    ResultList::Direction sortArrow() const;

    const ResultList& list() const { return m_list; }

private:
    // Changes the list and what is shown through `change`, with persistent indexes (the
    // selection, the current row) following their rows: `moved` maps a list row before the
    // change to where it is after.
    void relayout(const std::function<void()>& change, const std::function<int(int)>& moved);

    ResultList m_list;
    RowDisplay m_display;
};

}  // namespace varnook
