#include "host/results/sort_rules.h"

#include <ctime>
#include <limits>

namespace varnook {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips white space and one sign; returns true for "-".
bool readSign(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && isSpace(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    return negative;
}

// The piece of a date-time text at [first, first + length), clipped to the text.
std::string_view piece(std::string_view text, std::size_t first, std::size_t length) {
    if (first >= text.size()) {
        return {};
    }
    return text.substr(first, length);
}

}  // namespace

double decimalValue(std::string_view text) {
    std::size_t pos = 0;
    const bool negative = readSign(text, pos);
    double value = 0.0;
    while (pos < text.size() && isDigit(text[pos])) {
        value = value * 10.0 + (text[pos] - '0');
        ++pos;
    }
    double scale = 1.0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        // Digits past the precision of a double change nothing; stopping there also keeps a
        // very long fraction from turning into infinity / infinity.
        while (pos < text.size() && isDigit(text[pos]) && scale < 1e300) {
            value = value * 10.0 + (text[pos] - '0');
            scale *= 10.0;
            ++pos;
        }
    }
    const double number = value / scale;
    return negative ? -number : number;
}

std::int32_t integerValue(std::string_view text) {
    std::size_t pos = 0;
    const bool negative = readSign(text, pos);
    // Accumulate towards the sign's limit and stop there, so that long digit runs clamp
    // instead of overflowing.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        if (value >= kLimit) {
            value = kLimit;
            break;
        }
        ++pos;
    }
    if (negative) {
        return static_cast<std::int32_t>(-value);
    }
    return static_cast<std::int32_t>(value == kLimit ? kLimit - 1 : value);
}

std::int64_t dateTimeValue(std::string_view text) {
    std::tm time{};
    time.tm_year = integerValue(piece(text, 0, 4)) - 1900;
    time.tm_mon = integerValue(piece(text, 5, 2)) - 1;
    time.tm_mday = integerValue(piece(text, 8, 2));
    time.tm_hour = integerValue(piece(text, 11, 2));
    time.tm_min = integerValue(piece(text, 14, 2));
    time.tm_sec = integerValue(piece(text, 17, 2));
    time.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&time));
}

}  // namespace varnook
