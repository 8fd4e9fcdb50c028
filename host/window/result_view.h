#pragma once

#include <QTableView>

#include <memory>
#include <vector>

#include "host/results/column_spec.h"
#include "host/results/result_list.h"

class QMenu;

namespace varnook {

class ResultHeader;
class ResultTableModel;

// The result list on screen: grid lines, whole rows selected (several at once), columns movable
// by their captions, a sort arrow on the sorted column. A click on a caption sorts through the
// model's header click; a double-click anywhere in the list (rows or empty space), Return, the
// copy key and a context menu over the rows are reported. The header's context menu shows or hides
// columns.
class ResultView : public QTableView {
    Q_OBJECT
public:
    explicit ResultView(QWidget* parent = nullptr);

    void setResultModel(ResultTableModel* model);
    // Column widths of the column table: `width` pixels, or the caption's width + 20 when
    // `autoWidth` is set. Call after the model has its columns.
    void applyColumnWidths(const std::vector<ColumnSpec>& specs);

    // The row the user selected last (the current row, when it is selected), or -1.
    int selectionMark() const;

    // The sort arrow on `section` (and on no other); Direction::None clears it.
    void showSortArrow(int section, ResultList::Direction direction);

    ResultHeader* resultHeader() const { return m_header; }

    // The selected rows, top first.
    std::vector<int> selectedRows() const;
    // Shows or hides the column in `section`; a shown column that is 0 pixels wide (as the
    // kind and address columns start) gets a width to be seen with, and so does a column
    // that was seen and lost its width to the change (the last one gives up its stretch).
    void setColumnShown(int section, bool shown);
    // Whether the column in `section` can be seen: shown and wider than 0 pixels.
    bool columnSeen(int section) const;
    // The header's menu: one checkable entry per column, by caption, in header order, ticked
    // when the column is seen.
    std::unique_ptr<QMenu> makeColumnMenu();
    // The arrangement the user left (QHeaderView::saveState), the last column stretched still.
    void restoreColumns(const QByteArray& state);

signals:
    void doubleClickedAnywhere();
    // Return or Enter on the list: the current row's action, as a double-click.
    void openRequested();
    void copyRequested();
    void rowMenuRequested(const QPoint& globalPos);
    // A column was shown or hidden from the header's menu.
    void columnsChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void onSectionClicked(int logicalIndex);

    ResultHeader* m_header;  // owned by the view
    ResultTableModel* m_model = nullptr;
};

}  // namespace varnook
