// The plug-in contract as the frame implements it, called in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_frame/engine_exports.h"
#include "tests/support/plugin_library.h"
#include "tests/support/temp_dir.h"

namespace varnook::frame {
namespace {

// Compared byte for byte with EXPECT_STREQ, so it must keep its code page 936 bytes. resultText
// gives this text for any field selector other than 0 or 1, whatever the index.
constexpr const char kWrongField[] = "\xB4\xED\xCE\xF3";  // "错误" in code page 936

// One row as the scripted routine hands it to the store. resultText reads the title with field
// selector 0 and the address with 1.
struct Row {
    std::string title;
    std::string address;
};

// The routine under test appends these rows and returns `result`.
std::vector<Row> g_rows;
// SetUp puts this back to 1, so a test that changes it cannot pass its value on to the next test.
std::int32_t g_result = 1;
// Holds the keyword exactly as runSearch passed it to the routine. This lets a test see what a
// null keyword became.
std::string g_keywordSeen;

// Clears the store before appending, so a second search reports only its own rows. Each row
// appends its address before its title, yet resultText(0, 0) still gives the title, so the store
// keeps fields by kind and not by order of appending.
std::int32_t scriptedRoutine(const std::string& keyword, ResultStore& store) {
    g_keywordSeen = keyword;
    store.clear();
    for (const Row& row : g_rows) {
        store.appendAddress(row.address);
        store.appendTitle(row.title);
    }
    return g_result;
}

// Appends one complete row before throwing. ExceptionInsideTheEngineBecomesZero uses this to check
// that runSearch turns the exception into 0 and still keeps that row, so resultCount is 1.
std::int32_t throwingRoutine(const std::string&, ResultStore& store) {
    store.clear();
    store.appendTitle("t");
    store.appendAddress("a");
    throw std::runtime_error("engine fault");
}

// The result store is process-wide and the scripted globals are shared. SetUp resets both so that
// no test sees rows or a return value left by another.
class ExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pluginResultStore().clear();
        g_rows.clear();
        g_result = 1;
    }
};

// A plug-in just loaded has searched nothing: GetSize answers 0 and GetData has nothing to give.
// The store of this process is emptied by every test's set-up, so a fresh copy of a built
// plug-in is asked instead, whose store no search has touched.
TEST_F(ExportsTest, GetSizeIsZeroBeforeAnySearch) {
    test::TempDir dir;
    const std::filesystem::path copy = dir.path() / "Fresh.so";
    std::filesystem::copy_file(std::filesystem::path(VARNOOK_FAKE_ENGINE_DIR) / "fake_basic.so",
                               copy);
    const test::PluginLibrary plugin(copy.string());
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    EXPECT_EQ(plugin.getSize(), 0);
    EXPECT_EQ(plugin.getData(0, 0), nullptr);
    EXPECT_EQ(plugin.getData(0, 1), nullptr);
    // The same library does answer its rows once it has searched.
    ASSERT_EQ(plugin.search("kw"), 1);
    // fake_basic answers three rows for one search, and its first title carries the keyword: "kw"
    // gives "basic kw 0".
    EXPECT_EQ(plugin.getSize(), 3);
    EXPECT_STREQ(plugin.getData(0, 0), "basic kw 0");
}

TEST_F(ExportsTest, FieldSelectorOtherThanZeroOrOneGivesWrongFieldText) {
    g_rows = {{"t0", "a0"}};
    ASSERT_EQ(runSearch("k", &scriptedRoutine), 1);
    // Both negative and large selectors are paired with a valid index, an out-of-range index and a
    // negative index. Indexes 5 and -3 still give the wrong-field text rather than null, so the
    // selector is checked before the index.
    for (std::int32_t which : {2, -1, 100}) {
        for (std::int32_t index : {0, 5, -3}) {
            SCOPED_TRACE(testing::Message() << "index " << index << " which " << which);
            const char* text = resultText(index, which);
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, kWrongField);
        }
    }
}

TEST_F(ExportsTest, EmptyTitleIsNullWhileAddressIsReturned) {
    // Only the title is empty. Its field answers null, while the address of the same row is still
    // returned.
    g_rows = {{"", "magnet:?xt=urn:btih:abc"}};
    ASSERT_EQ(runSearch("k", &scriptedRoutine), 1);
    EXPECT_EQ(resultText(0, 0), nullptr);
    EXPECT_STREQ(resultText(0, 1), "magnet:?xt=urn:btih:abc");
}

TEST_F(ExportsTest, IndexOutsideTheListGivesNullAndNothingElse) {
    g_rows = {{"t0", "a0"}};
    ASSERT_EQ(runSearch("k", &scriptedRoutine), 1);
    // The indexes one past the end, -1 and INT32_MAX all give null, and afterwards the count and
    // row 0 are unchanged.
    EXPECT_EQ(resultText(1, 0), nullptr);
    EXPECT_EQ(resultText(-1, 1), nullptr);
    EXPECT_EQ(resultText(INT32_MAX, 0), nullptr);
    EXPECT_EQ(resultCount(), 1);
    EXPECT_STREQ(resultText(0, 0), "t0");
}

TEST_F(ExportsTest, ReturnedTextStaysValidUntilTheNextCall) {
    g_rows = {{"title zero", "address zero"}};
    ASSERT_EQ(runSearch("k", &scriptedRoutine), 1);
    const char* title = resultText(0, 0);
    EXPECT_STREQ(title, "title zero");
    const char* address = resultText(0, 1);
    EXPECT_STREQ(address, "address zero");
}

TEST_F(ExportsTest, SecondSearchReportsOnlyItsOwnResults) {
    g_rows = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    ASSERT_EQ(runSearch("first", &scriptedRoutine), 1);
    EXPECT_EQ(resultCount(), 3);
    g_rows = {{"d", "4"}};
    ASSERT_EQ(runSearch("second", &scriptedRoutine), 1);
    EXPECT_EQ(resultCount(), 1);
    EXPECT_STREQ(resultText(0, 0), "d");
}

TEST_F(ExportsTest, SearchThatReturnsZeroKeepsWhatItAppended) {
    g_rows = {{"a", "1"}, {"b", "2"}};
    g_result = 0;
    // A return of 0 is passed back as it is, but the rows the routine appended before returning
    // stay in the store.
    EXPECT_EQ(runSearch("k", &scriptedRoutine), 0);
    EXPECT_EQ(resultCount(), 2);
}

TEST_F(ExportsTest, NullKeywordSearchesForTheEmptyText) {
    g_keywordSeen = "unchanged";
    // A null pointer reaches the routine as the empty string. Whitespace after it is passed
    // through without trimming.
    runSearch(nullptr, &scriptedRoutine);
    EXPECT_EQ(g_keywordSeen, "");
    runSearch("   ", &scriptedRoutine);
    EXPECT_EQ(g_keywordSeen, "   ");
}

TEST_F(ExportsTest, ResultOfTheRoutineIsPassedThroughUnchanged) {
    // Values beyond 0 and 1, negatives included, reach the caller unchanged.
    for (std::int32_t r : {1, 0, -5, 42}) {
        g_result = r;
        EXPECT_EQ(runSearch("k", &scriptedRoutine), r);
    }
}

TEST_F(ExportsTest, ExceptionInsideTheEngineBecomesZero) {
    EXPECT_EQ(runSearch("k", &throwingRoutine), 0);
    EXPECT_EQ(resultCount(), 1);
}

}  // namespace
}  // namespace varnook::frame
