#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "host/results/sort_rules.h"

namespace varnook {
namespace {

TEST(SortRules, DecimalValue) {
    struct Case {
        std::string text;
        double value;
    };
    const Case cases[] = {
        {"  -12.50 MB", -12.5},
        {"1.2.3", 1.2},
        {"abc", 0.0},
        {"", 0.0},
        {"\t\n\v\f\r 7", 7.0},
        {"+3.25", 3.25},
        {"-", 0.0},
        {".5", 0.5},
        {"12.", 12.0},
        {"1e5", 1.0},                                        // no exponent
        {"- 4", 0.0},                                        // the sign must touch the digits
        {"0." + std::string(400, '1'), 0.1111111111111111},  // no infinity / infinity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The rule accumulates digits in a double, so long texts round a little.
        EXPECT_NEAR(decimalValue(c.text), c.value, 1e-12);
    }
}

TEST(SortRules, IntegerValue) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"42abc", 42},
        {"abc", 0},
        {"  -17", -17},
        {"+8", 8},
        {"3.9", 3},
        {"", 0},
        {"2147483647", 2147483647},
        {"99999999999999999999", 2147483647},  // clamped, not overflowed
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(integerValue(c.text), c.value);
    }
}

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_old) {
            setenv("TZ", m_old->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

TEST(SortRules, DateTimeValue) {
    ScopedTimeZone utc("UTC");
    struct Case {
        const char* text;
        std::int64_t value;
    };
    const Case cases[] = {
        {"1970-01-01 00:00:10", 10},
        {"2014-03-11 01:13:14", 1394500394},
        {"2014/03/11T01.13.14 and more", 1394500394},  // any separators; tail ignored
        {"2014-03-11", 1394496000},                    // missing time reads 00:00:00
        {"2014-03-11 01", 1394499600},
        {"2014", 1385769600},       // month 0, day 0: 2013-11-30
        {"2014-03-1", 1393632000},  // day piece "1"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dateTimeValue(c.text), c.value);
    }
}

TEST(SortRules, DateTimeOrderInLocalTime) {
    // Whatever the machine's zone, one second later is later.
    EXPECT_LT(dateTimeValue("2014-03-11 01:13:14"), dateTimeValue("2014-03-11 01:13:15"));
    EXPECT_LT(dateTimeValue("2013-12-31 23:59:59"), dateTimeValue("2014-01-01 00:00:00"));
}

TEST(SortRules, ShortAndEmptyDateTimesSortFirst) {
    // An empty text is year 0 with month and day 0: before any dated text.
    EXPECT_LT(dateTimeValue(""), dateTimeValue("0001-01-01 00:00:00"));
    EXPECT_LT(dateTimeValue("2014"), dateTimeValue("2014-01-01 00:00:00"));
    // Out-of-range pieces are normalised, not rejected: month 13 is January of the next year.
    EXPECT_EQ(dateTimeValue("2014-13-01 00:00:00"), dateTimeValue("2015-01-01 00:00:00"));
}

}  // namespace
}  // namespace varnook
