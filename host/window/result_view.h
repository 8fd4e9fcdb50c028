#pragma once

#include <QTableView>

#include <vector>

#include "host/results/column_spec.h"
#include "host/results/result_list.h"

namespace varnook {

class ResultHeader;
class ResultTableModel;

// The result list on screen: grid lines, whole rows selected, columns movable by their
// captions, a sort arrow on the sorted column. A click on a caption sorts through the model's
// header click; a double-click anywhere in the list (rows or empty space) is reported.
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

signals:
    void doubleClickedAnywhere();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void onSectionClicked(int logicalIndex);

    ResultHeader* m_header;  // owned by the view
    ResultTableModel* m_model = nullptr;
};

}  // namespace varnook
