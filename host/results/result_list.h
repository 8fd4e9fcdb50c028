#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/results/ascii_fold_collation.h"
#include "host/results/column_spec.h"
#include "host/results/result_row.h"

namespace varnook {

// The rows of the result list and its sort state, without any widget: the window's model shows
// it, the workers' blocks land in it, a header click sorts it.
//
// Rows have four cells (0 title, 1 kind flag, 2 address, 3 engine), UTF-8 texts held
// as copies; setCellText sets the first three.
// Row 0 is the top. Rows are stored bottom-up, so that a block inserted at the top (the usual
// case: every engine's rows go there) is appended rather than moving every row already held.
//
// Not thread-safe: the window calls it on its own thread only.
class ResultList {
public:
    enum class Direction : std::int32_t { None = 0, Ascending = 1, Descending = 2 };

    // `collation` orders the text sort type; it is not owned and must outlive the list. Null
    // means the built-in AsciiFoldCollation.
    explicit ResultList(const TextCollation* collation = nullptr);

    void setCollation(const TextCollation* collation);

    // Records every column's sort type under its column number. Creating the visible columns
    // (captions, widths) is the view's work; it reads them back through columns().
    void addColumns(const std::vector<ColumnSpec>& specs);
    const std::vector<ColumnSpec>& columns() const { return m_columns; }

    // Inserts a row with `title` (null = empty) in column 0 at `position`, clamped to
    // 0 .. rowCount(); returns the position used.
    int insertRow(int position, const char* title);
    // Sets one cell; a null text, a row or a column out of range leaves everything unchanged.
    // Returns whether a cell was set.
    bool setCellText(int row, int column, const char* text);
    // Empties the list; the columns and the sort state stay.
    void deleteAllRows();
    // No column is the sort column any more, so no arrow shows, until the next header click;
    // each column keeps its direction for that click. For a list refilled unsorted.
    void forgetSortColumn();
    int rowCount() const { return static_cast<int>(m_bottomUp.size()); }
    // A copy of the cell's text; empty for a row or column out of range.
    std::string cellText(int row, int column) const;
    // The cell's text without a copy, valid until the list next changes.
    std::string_view cellView(int row, int column) const;

    // One engine's rows, in the engine's order: the block stands above every row already held,
    // its first row on top. Costs O(block), not O(list). This is what a RowSink does with a
    // block it accepts (row_sink.h).
    void insertBlockAtTop(std::vector<ResultRow> rows);

    // A click on the caption of `column`: it becomes the sort column, its direction goes from
    // None or Descending to Ascending and from Ascending to Descending (each column keeps its
    // own, across deleteAllRows), and every row is sorted. Returns sortRows()'s permutation.
    std::vector<std::uint32_t> headerClick(int column);

    // -1 until the first header click.
    int sortColumn() const { return m_sortColumn; }
    // None for a column never clicked.
    Direction direction(int column) const;
    // The arrow the header shows on `column`: the sort column's direction, None elsewhere.
    Direction sortArrow(int column) const;

    // The list's ordering of two rows by the sort column: -1, 0 or 1 (1: `a` goes after `b`),
    // already reversed for a descending column. 0 when nothing is sorted yet, the column has
    // no direction or no sort type, or the sort type is none of the four.
    int compare(const ResultRow& a, const ResultRow& b) const;
    // compare() of the rows at two positions.
    int compareRows(int rowA, int rowB) const;

    // Stable sort of all rows with compare(). Each cell is parsed (or ranked by the collation)
    // once per sort, not once per comparison. Returns the permutation, result[new] = old
    // position, for views that keep track of rows; empty when nothing could move.
    std::vector<std::uint32_t> sortRows();

private:
    const ResultRow& rowAt(int row) const;
    ResultRow& rowAt(int row);
    bool hasSortType(int column) const;
    template <typename Key>
    std::vector<std::uint32_t> sortByKeys(const std::vector<Key>& keys, bool descending);

    const TextCollation& collation() const;

    AsciiFoldCollation m_defaultCollation;
    const TextCollation* m_collation = nullptr;  // null: m_defaultCollation (safe to copy)
    std::vector<ColumnSpec> m_columns;
    std::map<int, SortType> m_sortTypes;
    std::map<int, Direction> m_directions;
    int m_sortColumn = -1;
    std::vector<ResultRow> m_bottomUp;  // m_bottomUp.back() is row 0
};

}  // namespace varnook
