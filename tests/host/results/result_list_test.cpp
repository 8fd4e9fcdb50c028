/*
 * Tests ResultList, the table of search results. Each row holds a title, a kind and an address
 * cell. Rows are inserted one at a time, or as engine blocks stacked at the top. Header clicks
 * sort the table, and each column keeps its own ascending or descending direction. Rows are
 * compared by the clicked column's sort type, and text goes through a supplied TextCollation or
 * the built-in folding. AsciiFoldCollation and the default ranks of TextCollation are tested at
 * the end. The helpers build rows, read a column from top to bottom, and make a list whose column
 * numbers match their sort types.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/results/ascii_fold_collation.h"
#include "host/results/result_list.h"

namespace varnook {
namespace {

using Direction = ResultList::Direction;

// The kind defaults to "0" and the address to empty, so most tests need only a title.
ResultRow row(std::string title, std::string kind = "0", std::string address = "") {
    return {std::move(title), std::move(kind), std::move(address)};
}

// Reads column c of every row, from top to bottom, through cellText; this is how the tests see the
// current order.
std::vector<std::string> column(const ResultList& list, int c) {
    std::vector<std::string> texts;
    for (int r = 0; r < list.rowCount(); ++r) {
        texts.push_back(list.cellText(r, c));
    }
    return texts;
}

// A list with one column of each sort type, in sort-type order: column c has sort type c.
ResultList typedList() {
    ResultList list;
    list.addColumns({{0, "decimal", 0, 0, 100, SortType::Decimal},
                     {1, "integer", 0, 0, 100, SortType::Integer},
                     {2, "date", 0, 0, 100, SortType::DateTime}});
    return list;
}

// The host's table has three columns numbered 0 to 2, all sorted as text. Only the first column
// has a non-zero width.
TEST(ResultList, HostColumnTable) {
    const std::vector<ColumnSpec> table = hostColumnTable();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].caption, "标题");  // 标题
    EXPECT_EQ(table[0].width, 640);
    EXPECT_EQ(table[1].caption, "类型");
    EXPECT_EQ(table[1].width, 0);
    EXPECT_EQ(table[2].caption, "地址");  // 地址
    EXPECT_EQ(table[2].width, 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(table[c].columnNumber, c);
        EXPECT_EQ(table[c].sortType, SortType::Text);
        EXPECT_EQ(table[c].format, 0);
        EXPECT_EQ(table[c].autoWidth, 0);
    }
}

TEST(ResultList, InsertSetAndReadCells) {
    ResultList list;
    // insertRow returns the index where the row landed, with the position clamped. The steps go: b
    // gives [b], a at 0 gives [a,b], and d at 7 appends at 2. Then c at 2 gives [a,b,c,d], and a
    // null title at -3 puts an empty cell at 0.
    EXPECT_EQ(list.insertRow(0, "b"), 0);
    EXPECT_EQ(list.insertRow(0, "a"), 0);
    EXPECT_EQ(list.insertRow(7, "d"), 2);  // past the end: appended
    EXPECT_EQ(list.insertRow(2, "c"), 2);
    EXPECT_EQ(list.insertRow(-3, nullptr), 0);  // before the top: at the top, empty title
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"", "a", "b", "c", "d"}));

    // setCellText returns true only when it wrote the text. With five rows (0 to 4) and three
    // cells, row 5 and column 3 are refused.
    EXPECT_TRUE(list.setCellText(1, 2, "magnet:?xt=urn:btih:abc"));
    EXPECT_TRUE(list.setCellText(1, 1, "0"));
    EXPECT_FALSE(list.setCellText(1, 2, nullptr));  // a null text leaves the cell
    EXPECT_FALSE(list.setCellText(5, 0, "x"));
    EXPECT_FALSE(list.setCellText(0, 3, "x"));
    EXPECT_EQ(list.cellText(1, 2), "magnet:?xt=urn:btih:abc");
    EXPECT_EQ(list.cellText(1, 1), "0");

    // Out of range reads as empty (the result action's "no selection").
    EXPECT_EQ(list.cellText(-1, 0), "");
    EXPECT_EQ(list.cellText(5, 0), "");
    EXPECT_EQ(list.cellText(0, 9), "");

    // The list keeps copies.
    std::string title = "mutable";
    list.insertRow(0, title.c_str());
    title[0] = 'X';
    EXPECT_EQ(list.cellText(0, 0), "mutable");

    list.deleteAllRows();
    EXPECT_EQ(list.rowCount(), 0);
}

// The newest block on top, each block in its engine's order: an engine's first result is its
// most relevant one, and a page read top-down must read as the engine gave it.
TEST(ResultList, EngineBlocksStackAtTheTopInEngineOrder) {
    ResultList list;
    list.insertBlockAtTop({row("p0"), row("p1"), row("p2")});
    // The q block goes above the p block, and the empty block changes nothing. Then "single" at
    // index 1 sits between q0 and q1. The r block goes above it all without moving "single"
    // relative to its neighbours.
    list.insertBlockAtTop({row("q0"), row("q1")});
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"q0", "q1", "p0", "p1", "p2"}));
    list.insertBlockAtTop({});
    EXPECT_EQ(list.rowCount(), 5);
    list.insertRow(1, "single");  // a row placed by hand stays where it was put
    list.insertBlockAtTop({row("r0"), row("r1"), row("r2")});
    EXPECT_EQ(column(list, 0),
              (std::vector<std::string>{"r0", "r1", "r2", "q0", "single", "q1", "p0", "p1", "p2"}));
}

// Each case clicks the listed columns on a fresh list. Every column keeps its own direction, and a
// click on it flips that direction. Example {1,0,1,2,2}: column 1 ascends, column 0 ascends,
// column 1 descends, and column 2 ascends and then descends. That gives {A, D, D}, with column 2
// as the sort column.
TEST(ResultList, HeaderClickStateMachine) {
    struct Case {
        const char* name;
        std::vector<int> clicks;
        int sortColumn;
        std::vector<Direction> directions;  // of columns 0, 1, 2
    };
    const Direction N = Direction::None, A = Direction::Ascending, D = Direction::Descending;
    const Case cases[] = {
        {"nothing clicked", {}, -1, {N, N, N}},
        {"first click ascends", {0}, 0, {A, N, N}},
        {"second click descends", {0, 0}, 0, {D, N, N}},
        {"third click ascends again", {0, 0, 0}, 0, {A, N, N}},
        {"title, address, title", {0, 2, 0}, 0, {D, N, A}},
        {"each column its own", {1, 0, 1, 2, 2}, 2, {A, D, D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultList list;
        list.addColumns(hostColumnTable());
        for (int clicked : c.clicks) {
            list.headerClick(clicked);
        }
        EXPECT_EQ(list.sortColumn(), c.sortColumn);
        for (int col = 0; col < 3; ++col) {
            EXPECT_EQ(list.direction(col), c.directions[col]) << "column " << col;
            // Only the sort column shows an arrow.
            EXPECT_EQ(list.sortArrow(col), col == c.sortColumn ? c.directions[col] : N)
                << "column " << col;
        }
    }
}

// The first title click ascends, putting Alpha before beta despite the capital. The address click
// sorts by 1, 2, 3. The second title click finds column 0 still Ascending, so it descends even
// though another column was sorted in between.
TEST(ResultList, TitleAddressTitleSortsTitlesDescending) {
    ResultList list;
    list.addColumns(hostColumnTable());
    list.insertBlockAtTop({row("beta", "0", "3"), row("Alpha", "0", "1"), row("gamma", "0", "2")});
    list.headerClick(0);
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    list.headerClick(2);
    EXPECT_EQ(column(list, 2), (std::vector<std::string>{"1", "2", "3"}));
    list.headerClick(0);
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"gamma", "beta", "Alpha"}));
}

// Directions survive deleteAllRows, so the next click on column 0 descends to c b a. Rows added
// after a sort are not placed by it: both the row at index 0 and the new block go on top,
// unsorted.
TEST(ResultList, SortStateSurvivesClearingAndLaterRowsGoOnTop) {
    ResultList list;
    list.addColumns(hostColumnTable());
    list.insertBlockAtTop({row("b"), row("a")});
    list.headerClick(0);
    list.deleteAllRows();
    EXPECT_EQ(list.direction(0), Direction::Ascending);
    list.insertBlockAtTop({row("a"), row("c"), row("b")});
    list.headerClick(0);  // continues from ascending
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"c", "b", "a"}));
    list.insertRow(0, "z-last-inserted");
    list.insertBlockAtTop({row("0")});
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"0", "z-last-inserted", "c", "b", "a"}));
}

// For every sort type value from 0 to 4, two rows with equal text compare as 0 in both directions.
// This includes texts with no digits and the empty text.
TEST(ResultList, EqualTextsCompareEqualWhateverTheSortType) {
    const char* texts[] = {"", "abc", "  -12.50 MB", "42abc", "2014-03-11 01:13:14"};
    for (int sortType = 0; sortType <= 4; ++sortType) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::to_string(sortType) + " " + text);
            ResultList list;
            list.addColumns({{0, "c", 0, 0, 10, static_cast<SortType>(sortType)}});
            list.insertBlockAtTop({row(text), row(text)});
            list.headerClick(0);
            EXPECT_EQ(list.compareRows(0, 1), 0);
            list.headerClick(0);
            EXPECT_EQ(list.compareRows(0, 1), 0);
        }
    }
}

// Worked values: -12.5 sorts before "1.2.3". "abc" has no digits and counts as 0, which is above
// -0.1. "42abc" reads as 42, which is above 7. "3.9" as an integer stops at 3, so it equals 3. The
// two dates differ by one second. Before any click compare gives 0, and a second click negates the
// result.
TEST(ResultList, ComparisonByTypeAndDirection) {
    struct Case {
        const char* name;
        int column;
        ResultRow a, b;
        int ascending;  // compare(a, b) after one click; a second click reverses it
    };
    const Case cases[] = {
        {"decimal", 0, row("  -12.50 MB"), row("1.2.3"), -1},
        {"decimal without digits is 0", 0, row("abc"), row("-0.1"), 1},
        {"integer", 1, row("", "42abc"), row("", "7"), 1},
        {"integer ignores the fraction", 1, row("", "3.9"), row("", "3"), 0},
        {"date-time", 2, row("", "", "2014-03-11 01:13:14"), row("", "", "2014-03-11 01:13:15"),
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultList list = typedList();
        EXPECT_EQ(list.compare(c.a, c.b), 0);  // nothing clicked yet
        list.headerClick(c.column);
        EXPECT_EQ(list.compare(c.a, c.b), c.ascending);
        list.headerClick(c.column);
        EXPECT_EQ(list.compare(c.a, c.b), -c.ascending);
    }
}

// headerClick returns, for each new position, the index the row had before this click. Sorting a c
// b ascending gives a(0) b(2) c(1). Sorting the resulting a b c descending gives c(2) b(1) a(0).
TEST(ResultList, SortReportsWhereEachRowCameFrom) {
    ResultList list;
    list.addColumns(hostColumnTable());
    list.insertBlockAtTop({row("a"), row("c"), row("b")});
    EXPECT_EQ(list.headerClick(0), (std::vector<std::uint32_t>{0, 2, 1}));
    EXPECT_EQ(list.headerClick(0), (std::vector<std::uint32_t>{2, 1, 0}));
}

// Two cases leave the rows as inserted, with compareRows reporting equal. One is a sort type
// outside the known values. The other is a click on column 2, when only one column was added.
TEST(ResultList, UnknownSortTypeOrColumnLeavesOrder) {
    ResultList list;
    list.addColumns({{0, "c", 0, 0, 10, static_cast<SortType>(9)}});
    list.insertBlockAtTop({row("a"), row("c"), row("b")});
    list.headerClick(0);
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"a", "c", "b"}));
    list.headerClick(2);  // a column with no sort type
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(list.compareRows(0, 1), 0);
}

// Sorting agrees with the row comparison and is stable in both directions, for every type.
TEST(ResultList, SortIsStableAndAgreesWithCompare) {
    // The fixed seed gives the same 300 rows every run. Each table mixes awkward inputs for its
    // type: no digits, leading zeros, signs, spaces, another date separator and empty text.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 5);
    const char* decimals[] = {"1.5", "-2", "abc", "1.50", "0", " 3"};
    const char* integers[] = {"4", "04", "-1", "x", "10", "+4"};
    const char* dates[] = {
        "2014-03-11 01:13:14", "2014-03-11 01:13:15", "2014/03/11 01:13:14", "2013", "",
        "2015-01-01 00:00:00"};
    ResultList list = typedList();
    std::vector<ResultRow> rows;
    for (int i = 0; i < 300; ++i) {
        rows.push_back(row(decimals[pick(random)], integers[pick(random)], dates[pick(random)]));
        // A serial number after a tab keeps each row identifiable for the stability check.
        rows.back().title += "\t" + std::to_string(i);
    }
    list.insertBlockAtTop(rows);
    // The clicks go to columns 0, 1, 1, 2, 2, 0. So each column is sorted ascending and then
    // descending, and each sort starts from the order the previous one left.
    for (int clicks : {0, 1, 1, 2, 2, 0}) {
        // Number the current order to see that equal rows keep it.
        std::vector<ResultRow> before;
        for (int r = 0; r < list.rowCount(); ++r) {
            before.push_back({list.cellText(r, 0), list.cellText(r, 1), list.cellText(r, 2)});
        }
        list.headerClick(clicks);
        // Adjacent rows must be in order by compareRows. When two rows tie, their titles, made
        // unique by the serial number, must keep the relative order recorded in before.
        for (int r = 1; r < list.rowCount(); ++r) {
            const int order = list.compareRows(r - 1, r);
            ASSERT_LE(order, 0) << "rows " << r - 1 << " and " << r;
            if (order == 0) {
                // Looks up a row's earlier position by title. A title that is not found gives
                // before.size(), which can never pass as the earlier of the two rows.
                auto positionBefore = [&](int at) {
                    const std::string title = list.cellText(at, 0);
                    for (std::size_t k = 0; k < before.size(); ++k) {
                        if (before[k].title == title) {
                            return k;
                        }
                    }
                    return before.size();
                };
                ASSERT_LT(positionBefore(r - 1), positionBefore(r)) << "unstable at " << r;
            }
        }
    }
}

// Reverses whatever it is given, to see that the text type goes through the collation.
class ReversedCollation : public TextCollation {
public:
    // Swapping the arguments reverses every answer of the wrapped folding collation.
    int compare(std::string_view a, std::string_view b) const override {
        return m_inner.compare(b, a);
    }

private:
    AsciiFoldCollation m_inner;
};

// With the reversed collation, ascending gives c b a and compareRows(0,1) is -1, so both the sort
// and compareRows use the supplied collation. After setCollation(nullptr) the second click
// descends with the built-in folding, which also gives c b a.
TEST(ResultList, TextSortUsesTheSuppliedCollation) {
    ReversedCollation reversed;
    ResultList list(&reversed);
    list.addColumns(hostColumnTable());
    list.insertBlockAtTop({row("a"), row("c"), row("b")});
    list.headerClick(0);
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(list.compareRows(0, 1), -1);
    list.setCollation(nullptr);  // back to the built-in folding
    list.headerClick(0);
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"c", "b", "a"}));
}

// Each pair is compared both ways and only the sign is checked, so any magnitude is accepted but
// the result must flip with the argument order. For example, "apple" against "Banana" becomes a
// against b once folded, so it gives -1.
TEST(AsciiFoldCollation, Cases) {
    struct Case {
        const char* name;
        std::string a, b;
        int sign;
    };
    const Case cases[] = {
        {"ASCII case folded", "Hello World", "hELLO wORLD", 0},
        {"byte order after folding", "apple", "Banana", -1},
        {"prefix first", "abc", "abcd", -1},
        {"underscore between cases", "_", "a", -1},  // '_' < 'a' once 'A' is folded
        {"double-byte after ASCII", "z", "标", -1},
        // 0x81 0x41 and 0x81 0x61 are two different characters: their trail byte is not folded.
        {"trail byte not folded", "丄", "乤", -1},
        {"folding resumes after a double-byte character",
         "标"
         "A",
         "标"
         "a",
         0},
        {"equal double-byte texts", "标题", "标题", 0},
    };
    const AsciiFoldCollation collation;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int ab = collation.compare(c.a, c.b);
        const int ba = collation.compare(c.b, c.a);
        EXPECT_EQ((ab > 0) - (ab < 0), c.sign);
        EXPECT_EQ((ba > 0) - (ba < 0), -c.sign);
    }
}

// ranks gives each text the position of its class of equal texts under compare. So A and a get 0,
// b and B get 1, and c gets 2, while an empty list gives no ranks.
TEST(TextCollation, DefaultRanksFollowCompare) {
    const AsciiFoldCollation collation;
    const std::vector<std::string_view> texts = {"b", "A", "a", "c", "B"};
    EXPECT_EQ(collation.ranks(texts), (std::vector<std::uint32_t>{1, 0, 0, 2, 1}));
    EXPECT_TRUE(collation.ranks({}).empty());
}

}  // namespace
}  // namespace varnook
