/*
 * Stores rows in m_bottomUp with the top row last, so rowAt maps view row r to element size-1-r
 * and a top insertion is an append. Sorting state is kept per column: m_sortTypes from addColumns,
 * m_directions flipped by headerClick, and m_sortColumn naming the active column. compare and
 * sortRows leave the order alone when any of these is missing. Text goes through the set
 * TextCollation, or the member default when none is set. sortRows computes one key per row, sorts
 * row indices stably, moves the rows once, and returns the new order as old top-based indices.
 */
#include "host/results/result_list.h"

#include <algorithm>
#include <numeric>

#include "host/results/sort_rules.h"

namespace varnook {
namespace {

// An unknown column number gives a static empty string, so reading or sorting an unmapped column
// sees empty cells.
const std::string& cellOf(const ResultRow& row, int column) {
    static const std::string kEmpty;
    switch (column) {
        case TitleColumn:
            return row.title;
        case KindColumn:
            return row.kind;
        case AddressColumn:
            return row.address;
        case EngineColumn:
            return row.engine;
        default:
            return kEmpty;
    }
}

template <typename T>
int sign(const T& a, const T& b) {
    // A three-way result from == and >: -1, 0 or 1.
    if (a == b) {
        return 0;
    }
    return a > b ? 1 : -1;
}

// Direction 2 reverses every non-zero result.
int directed(int result, ResultList::Direction direction) {
    if (direction == ResultList::Direction::Descending && result != 0) {
        return result > 0 ? -1 : 1;
    }
    return result;
}

}  // namespace

ResultList::ResultList(const TextCollation* collation) : m_collation(collation) {}

void ResultList::setCollation(const TextCollation* collation) {
    m_collation = collation;
}

const TextCollation& ResultList::collation() const {
    return m_collation != nullptr ? *m_collation : m_defaultCollation;
}

void ResultList::addColumns(const std::vector<ColumnSpec>& specs) {
    for (const ColumnSpec& spec : specs) {
        m_columns.push_back(spec);
        // A later spec with the same number replaces the sort type, while m_columns keeps both
        // specs.
        m_sortTypes[spec.columnNumber] = spec.sortType;
    }
}

const ResultRow& ResultList::rowAt(int row) const {
    // With 3 rows, row 0 is element 2 and row 2 is element 0. There is no bounds check here; the
    // callers check.
    return m_bottomUp[m_bottomUp.size() - 1 - static_cast<std::size_t>(row)];
}

ResultRow& ResultList::rowAt(int row) {
    return m_bottomUp[m_bottomUp.size() - 1 - static_cast<std::size_t>(row)];
}

int ResultList::insertRow(int position, const char* title) {
    // With 3 rows, -5 becomes 0 (the top) and 99 becomes 3 (the bottom).
    const int used = std::clamp(position, 0, rowCount());
    ResultRow row;
    if (title != nullptr) {
        row.title = title;
    }
    // Inserting `used` elements before the end puts the row at view row `used`; with 0 it is
    // appended and becomes the top.
    m_bottomUp.insert(m_bottomUp.end() - used, std::move(row));
    return used;
}

bool ResultList::setCellText(int row, int column, const char* text) {
    // Only the three stream columns can be written; the engine column cannot.
    if (text == nullptr || row < 0 || row >= rowCount() || column < TitleColumn ||
        column > AddressColumn) {
        return false;
    }
    ResultRow& target = rowAt(row);
    std::string& cell = column == TitleColumn  ? target.title
                        : column == KindColumn ? target.kind
                                               : target.address;
    cell = text;
    return true;
}

void ResultList::deleteAllRows() {
    m_bottomUp.clear();
}

void ResultList::forgetSortColumn() {
    m_sortColumn = -1;
}

std::string ResultList::cellText(int row, int column) const {
    return std::string(cellView(row, column));
}

std::string_view ResultList::cellView(int row, int column) const {
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    return cellOf(rowAt(row), column);
}

void ResultList::insertBlockAtTop(std::vector<ResultRow> rows) {
    // Appended last row first, so that the engine's first row ends up as row 0.
    if (m_bottomUp.empty()) {
        m_bottomUp = std::move(rows);
        // Rows [a, b, c] become [c, b, a], so a is row 0. This gives the same order as the insert
        // path below.
        std::reverse(m_bottomUp.begin(), m_bottomUp.end());
        return;
    }
    // Appending [c, b, a] to [x] gives the rows a, b, c, x from the top.
    m_bottomUp.insert(m_bottomUp.end(), std::make_move_iterator(rows.rbegin()),
                      std::make_move_iterator(rows.rend()));
}

std::vector<std::uint32_t> ResultList::headerClick(int column) {
    m_sortColumn = column;
    Direction& direction = m_directions[column];  // a first click creates the entry with None
    // None and Descending both flip to Ascending, so the first click on a column sorts it
    // ascending and the next click descending.
    direction = direction == Direction::Ascending ? Direction::Descending : Direction::Ascending;
    return sortRows();
}

ResultList::Direction ResultList::direction(int column) const {
    const auto found = m_directions.find(column);
    return found == m_directions.end() ? Direction::None : found->second;
}

ResultList::Direction ResultList::sortArrow(int column) const {
    // Only the active column shows an arrow. The other columns keep their direction for their next
    // click.
    return column == m_sortColumn ? direction(column) : Direction::None;
}

bool ResultList::hasSortType(int column) const {
    return m_sortTypes.find(column) != m_sortTypes.end();
}

int ResultList::compare(const ResultRow& a, const ResultRow& b) const {
    const auto directionEntry = m_directions.find(m_sortColumn);
    const auto typeEntry = m_sortTypes.find(m_sortColumn);
    if (m_sortColumn == -1 || directionEntry == m_directions.end() ||
        typeEntry == m_sortTypes.end()) {
        return 0;
    }
    const std::string& x = cellOf(a, m_sortColumn);
    const std::string& y = cellOf(b, m_sortColumn);
    int result = 0;
    switch (typeEntry->second) {
        case SortType::Decimal:
            result = sign(decimalValue(x), decimalValue(y));
            break;
        case SortType::Integer:
            result = sign(integerValue(x), integerValue(y));
            break;
        case SortType::Text: {
            const int collated = collation().compare(x, y);
            // The collation's result is reduced to -1, 0 or 1 before the direction is applied.
            result = collated == 0 ? 0 : (collated > 0 ? 1 : -1);
            break;
        }
        case SortType::DateTime:
            result = sign(dateTimeValue(x), dateTimeValue(y));
            break;
        default:
            break;
    }
    return directed(result, directionEntry->second);
}

int ResultList::compareRows(int rowA, int rowB) const {
    static const ResultRow kEmptyRow;
    const auto rowOrEmpty = [this](int row) -> const ResultRow& {
        // A row number out of range is compared as an all-empty row.
        return row >= 0 && row < rowCount() ? rowAt(row) : kEmptyRow;
    };
    return compare(rowOrEmpty(rowA), rowOrEmpty(rowB));
}

template <typename Key>
std::vector<std::uint32_t> ResultList::sortByKeys(const std::vector<Key>& keys, bool descending) {
    // keys[i] belongs to row i (top first); sort the positions, then move the rows once.
    std::vector<std::uint32_t> order(keys.size());
    // order[k] will hold the old top-based index of the row that ends up at position k.
    std::iota(order.begin(), order.end(), 0u);
    if (descending) {
        // Descending swaps the operands instead of reversing an ascending result, so rows with
        // equal keys keep their relative order in both directions.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return keys[b] < keys[a]; });
    } else {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    }
    const std::size_t n = m_bottomUp.size();
    std::vector<ResultRow> sorted(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Both sides are turned into bottom-up indices. With n = 3 and order [2, 0, 1], old row 2
        // becomes the new top.
        sorted[n - 1 - k] = std::move(m_bottomUp[n - 1 - order[k]]);
    }
    m_bottomUp = std::move(sorted);
    return order;
}

std::vector<std::uint32_t> ResultList::sortRows() {
    const auto directionEntry = m_directions.find(m_sortColumn);
    const auto typeEntry = m_sortTypes.find(m_sortColumn);
    if (m_sortColumn == -1 || directionEntry == m_directions.end() ||
        typeEntry == m_sortTypes.end() || m_bottomUp.size() < 2) {
        return {};  // every pair compares equal: a stable sort changes nothing
    }
    const bool descending = directionEntry->second == Direction::Descending;
    const int column = m_sortColumn;
    const int n = rowCount();
    switch (typeEntry->second) {
        case SortType::Decimal: {
            std::vector<double> keys(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                keys[static_cast<std::size_t>(i)] = decimalValue(cellOf(rowAt(i), column));
            }
            return sortByKeys(keys, descending);
        }
        case SortType::Integer: {
            std::vector<std::int32_t> keys(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                keys[static_cast<std::size_t>(i)] = integerValue(cellOf(rowAt(i), column));
            }
            return sortByKeys(keys, descending);
        }
        case SortType::Text: {
            std::vector<std::string_view> texts(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                // The views point into the rows, and only ranks() uses them, before sortByKeys
                // moves any row.
                texts[static_cast<std::size_t>(i)] = cellOf(rowAt(i), column);
            }
            return sortByKeys(collation().ranks(texts), descending);
        }
        case SortType::DateTime: {
            std::vector<std::int64_t> keys(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                keys[static_cast<std::size_t>(i)] = dateTimeValue(cellOf(rowAt(i), column));
            }
            return sortByKeys(keys, descending);
        }
        default:
            return {};  // an unknown sort type compares every pair equal
    }
}

}  // namespace varnook
