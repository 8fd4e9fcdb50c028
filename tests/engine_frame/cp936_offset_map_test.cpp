#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine_frame/code_page.h"
#include "engine_frame/cp936_offset_map.h"

namespace varnook::frame {
namespace {

// Character boundaries of a UTF-8 text, its end included.
std::vector<std::size_t> boundaries(const std::string& utf8) {
    std::vector<std::size_t> result;
    for (std::size_t u = 0; u < utf8.size(); ++u) {
        if ((static_cast<unsigned char>(utf8[u]) & 0xC0) != 0x80) {
            result.push_back(u);
        }
    }
    result.push_back(utf8.size());
    return result;
}

// Every character boundary of the UTF-8 form maps to the place in the code page 936 text
// whose prefix converts to exactly the UTF-8 form up to that boundary.
void expectMapsBack(const std::string& cp936) {
    const std::string utf8 = cp936ToUtf8(cp936);
    Cp936OffsetMap map(cp936, utf8);
    std::size_t previous = 0;
    for (const std::size_t u : boundaries(utf8)) {
        const std::size_t c = map.toCp936(u);
        ASSERT_GE(c, previous);
        ASSERT_LE(c, cp936.size());
        ASSERT_EQ(cp936ToUtf8(cp936.substr(0, c)), utf8.substr(0, u)) << "at " << u;
        previous = c;
    }
    EXPECT_EQ(map.toCp936(utf8.size()), cp936.size());
    EXPECT_TRUE(map.valid());
}

TEST(Cp936OffsetMap, EveryByteAndPairBetweenAscii) {
    for (int a = 0x01; a <= 0xFF; ++a) {
        SCOPED_TRACE(a);
        expectMapsBack("x" + std::string(1, static_cast<char>(a)) + "y");
        for (int b = 0x01; b <= 0xFF; ++b) {
            expectMapsBack(std::string{'x', static_cast<char>(a), static_cast<char>(b), 'y'});
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST(Cp936OffsetMap, RandomTexts) {
    // Bytes that sit on the edges of the code page: the one-byte euro sign, lead and trail
    // ranges, ASCII trail bytes and bytes that are never part of a character.
    const unsigned char alphabet[] = {'a',  '0',  '@',  0x7F, 0x80, 0x81, 0xA1, 0xB0,
                                      0xCF, 0xC2, 0xFE, 0xFF, 0x40, 0x3F, '\n'};
    std::mt19937 random(936);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 24);
        for (int k = 0; k < length; ++k) {
            text.push_back(static_cast<char>(alphabet[random() % sizeof alphabet]));
        }
        SCOPED_TRACE(round);
        expectMapsBack(text);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Long texts: offsets asked for out of order, far back and near, are answered as in order.
TEST(Cp936OffsetMap, OffsetsInAnyOrder) {
    std::string cp936;
    for (int k = 0; k < 3000; ++k) {
        cp936 += k % 3 == 0 ? "ab\xCF\xC2" : k % 3 == 1 ? "\x80x" : "\xD4\xD8\xD4\xD8 ";
    }
    const std::string utf8 = cp936ToUtf8(cp936);
    const std::vector<std::size_t> all = boundaries(utf8);
    std::vector<std::size_t> expected;
    {
        Cp936OffsetMap inOrder(cp936, utf8);
        for (const std::size_t u : all) {
            expected.push_back(inOrder.toCp936(u));
        }
    }
    Cp936OffsetMap map(cp936, utf8);
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round) {
        const std::size_t k = random() % all.size();
        ASSERT_EQ(map.toCp936(all[k]), expected[k]) << "offset " << all[k];
    }
    EXPECT_TRUE(map.valid());
}

TEST(Cp936OffsetMap, TextsThatDoNotWalkInStep) {
    Cp936OffsetMap shorter("ab", "abc");
    shorter.toCp936(3);
    EXPECT_FALSE(shorter.valid());
    Cp936OffsetMap other("\xCF\xC2", "a");
    other.toCp936(1);
    EXPECT_FALSE(other.valid());
    Cp936OffsetMap empty("", "");
    EXPECT_EQ(empty.toCp936(0), 0u);
    EXPECT_TRUE(empty.valid());
}

}  // namespace
}  // namespace varnook::frame
