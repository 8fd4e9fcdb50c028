#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnook {

// How the cells of a column compare when the list is sorted by it. The list stores whatever
// 32-bit value a column table gives; a value outside these four makes every pair equal.
enum class SortType : std::int32_t {
    Decimal = 0,   // decimal number, double precision (sort_rules.h: decimalValue)
    Integer = 1,   // 32-bit integer (integerValue)
    Text = 2,      // the list's text collation
    DateTime = 3,  // "YYYY-MM-DD hh:mm:ss" local time (dateTimeValue)
};

// The list's columns by number (ColumnSpec::columnNumber), one per field of ResultRow. The
// first three come from the stream and the host's table; the engine's column is the window's.
enum ResultColumn : std::int32_t {
    TitleColumn = 0,
    KindColumn = 1,  // the engine's IsWeb result in decimal, "0" = plain address
    AddressColumn = 2,
    EngineColumn = 3,
};

// One row of a column table: what the view needs to create the column and what the list needs
// to sort by it.
struct ColumnSpec {
    std::int32_t columnNumber = 0;  // 0-based position in the list
    std::string caption;            // header text, UTF-8
    std::int32_t format = 0;        // text alignment; 0 = left
    std::int32_t autoWidth = 0;     // non-zero: width = caption's text width + 20 px
    std::int32_t width = 0;         // initial width in px; 0 hides the column until dragged wider
    SortType sortType = SortType::Text;
};

// The host's columns: title (640 px), kind flag and address (both 0 px), all sorted as text.
std::vector<ColumnSpec> hostColumnTable();

}  // namespace varnook
