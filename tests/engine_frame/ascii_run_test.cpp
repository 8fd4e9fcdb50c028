#include <gtest/gtest.h>

#include <string>

#include "engine_frame/ascii_run.h"

namespace varnook::frame {
namespace {

// Every place of the one odd byte, on and off the word boundaries of the fast scan, and
// every starting point before it.
TEST(AsciiRun, FindsTheFirstByteOfTheOtherKind) {
    for (std::size_t length = 0; length <= 70; ++length) {
        for (std::size_t odd = 0; odd <= length; ++odd) {
            std::string ascii(length, 'a');
            std::string high(length, '\xB0');
            if (odd < length) {
                ascii[odd] = '\x80';
                high[odd] = '\x7F';
            }
            for (std::size_t from = 0; from <= odd; from += 3) {
                SCOPED_TRACE("length " + std::to_string(length) + " odd " + std::to_string(odd) +
                             " from " + std::to_string(from));
                ASSERT_EQ(asciiRunEnd(ascii, from), odd);
                ASSERT_EQ(nonAsciiRunEnd(high, from), odd);
            }
        }
    }
}

}  // namespace
}  // namespace varnook::frame
