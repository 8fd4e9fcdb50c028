// GetData's reading of a result store, shared by the plug-ins' exports and definition runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine_frame/result_store.h"

namespace varnook::frame {
namespace {

constexpr const char kWrongField[] = "wrong field";

TEST(ResultStoreFieldText, AnswersAsGetData) {
    ResultStore store;
    store.appendTitle("t0");
    store.appendAddress("a0");
    store.appendTitle("");
    store.appendAddress("a1");
    store.appendTitle("t2");  // a title without its address: the lists are read one by one

    struct Case {
        const char* name;
        std::int32_t index;
        std::int32_t which;
        const char* expected;  // null: GetData's empty text
    };
    const Case cases[] = {
        {"title", 0, 0, "t0"},
        {"address", 1, 1, "a1"},
        {"empty title", 1, 0, nullptr},
        {"title past the addresses", 2, 0, "t2"},
        {"address past the addresses", 2, 1, nullptr},
        {"past the titles", 3, 0, nullptr},
        {"negative index", -1, 1, nullptr},
        {"largest index", INT32_MAX, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* text = store.fieldText(c.index, c.which, kWrongField);
        if (c.expected == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.expected);
        }
    }
}

// Any other selector gets the caller's own text, whatever the index: the caller decides its
// encoding, and may tell it apart from a stored text by its address.
TEST(ResultStoreFieldText, OtherSelectorsGetTheCallersWrongFieldText) {
    ResultStore store;
    store.appendTitle("t0");
    store.appendAddress("a0");
    for (const std::int32_t which : {-1, 2, INT32_MAX}) {
        for (const std::int32_t index : {0, 1, -1}) {
            SCOPED_TRACE(testing::Message() << "index " << index << " which " << which);
            EXPECT_EQ(store.fieldText(index, which, kWrongField), kWrongField);
        }
    }
}

}  // namespace
}  // namespace varnook::frame
