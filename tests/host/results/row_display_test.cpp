#include "host/results/row_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnook {
namespace {

// A list of rows (title, address, engine), top first.
ResultList listOf(const std::vector<std::vector<std::string>>& rows) {
    ResultList list;
    std::vector<ResultRow> block;
    for (const auto& row : rows) {
        block.push_back(ResultRow{row[0], "0", row[1], row[2]});
    }
    list.insertBlockAtTop(std::move(block));
    return list;
}

std::vector<int> shown(const RowDisplay& display) {
    std::vector<int> rows;
    for (int row = 0; row < display.shownCount(); ++row) {
        rows.push_back(display.listRow(row));
    }
    return rows;
}

TEST(RowDisplay, HoldsTextIgnoresAsciiCaseAndNeverMatchesInsideACharacter) {
    const struct {
        const char* text;
        const char* needle;
        bool holds;
    } cases[] = {
        {"Big Movie 2020", "movie", true},
        {"Big Movie 2020", "MOVIE", true},
        {"Big Movie 2020", "films", false},
        {"电影 HD", "电影", true},  // 电影
        {"电影 HD", "hd", true},
        // "影" is D3 B0; the bytes E7 D3 straddle two characters and must not match.
        {"电影", "缬", false},
        // A trail byte in 'A'..'Z' is no letter: 0x81 0x41 does not hold "a".
        {"丄", "a", false},
        {"丄", "丄", true},
        {"", "a", false},
        {"anything", "", true},
        {"abc", "abcd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
        EXPECT_EQ(holdsText(c.text, foldAscii(c.needle)), c.holds);
    }
}

TEST(RowDisplay, FilterShowsRowsWhoseTitleOrAddressHoldsTheText) {
    const ResultList list = listOf({{"Alpha one", "http://a/1", "A"},
                                    {"Beta", "http://alpha.example/2", "B"},
                                    {"Gamma", "http://g/3", "C"}});
    RowDisplay display;
    display.update(list);
    EXPECT_TRUE(display.showsAll());
    EXPECT_EQ(shown(display), (std::vector<int>{0, 1, 2}));

    display.setFilter("ALPHA");
    display.update(list);
    EXPECT_EQ(shown(display), (std::vector<int>{0, 1}));
    EXPECT_EQ(display.shownRow(2), -1);
    EXPECT_EQ(display.shownRow(1), 1);

    display.setFilter("nothing");
    display.update(list);
    EXPECT_EQ(display.shownCount(), 0);
}

TEST(RowDisplay, MergeKeepsTheFirstRowOfEachAddressAndNamesEveryEngine) {
    const ResultList list = listOf({{"one", "http://x/1", "A"},
                                    {"two", "http://x/2", "A"},
                                    {"one again", "http://x/1", "B"},
                                    {"one thrice", "http://x/1", "A"},
                                    {"two again", "http://x/2", "C"}});
    RowDisplay display;
    display.setMerge(true);
    display.update(list);
    EXPECT_EQ(shown(display), (std::vector<int>{0, 1}));
    EXPECT_EQ(display.engines(list, 0), "A, B");  // each engine once, in list order
    EXPECT_EQ(display.engines(list, 1), "A, C");
    EXPECT_EQ(display.shownRow(3), 0);  // merged into the row shown for its address

    // Filtering first: only the rows that hold the text are merged.
    display.setFilter("again");
    display.update(list);
    EXPECT_EQ(shown(display), (std::vector<int>{2, 4}));
    EXPECT_EQ(display.engines(list, 0), "B");

    display.setMerge(false);
    display.setFilter("");
    display.update(list);
    EXPECT_EQ(display.shownCount(), 5);
    EXPECT_EQ(display.engines(list, 2), "B");
}

}  // namespace
}  // namespace varnook
