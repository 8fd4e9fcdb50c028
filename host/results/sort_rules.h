#pragma once

#include <cstdint>
#include <string_view>

namespace varnook {

// The parsing rules behind the numeric and date-time sort types. None of them fails: a text
// that does not parse yields what the rule makes of it (0, or -1 for a date-time).

// Leading white space (blank, \t, \n, \v, \f, \r) is skipped, then an optional sign, digits, an
// optional ".", more digits; whatever follows is ignored and there is no exponent. A text
// without digits is 0. "  -12.50 MB" gives -12.5, "1.2.3" gives 1.2.
double decimalValue(std::string_view text);

// Leading white space, an optional sign, then decimal digits up to the first other character.
// A text without digits is 0; a value beyond the 32-bit range is clamped to it. "42abc" gives 42.
std::int32_t integerValue(std::string_view text);

// "YYYY-MM-DD hh:mm:ss" read at fixed positions (year 0-3, month 5-6, day 8-9, hour 11-12,
// minute 14-15, second 17-18; the separators at 4, 7, 10, 13, 16 may be anything; from 19 on
// the text is ignored), each piece with integerValue, as a local time converted with mktime
// (daylight saving decided by the time-zone rules). Seconds since 1970-01-01 00:00:00 UTC, or
// -1 when the time cannot be converted.
//
// A text shorter than 19 characters: a piece reads the characters of its positions that exist,
// and a piece whose positions lie wholly beyond the end reads 0. mktime then normalises as it
// always does, so a missing month (0) means December of the year before and a missing day (0)
// the last day of the month before: "2014" is 2013-11-30 00:00:00, before every time in 2014.
std::int64_t dateTimeValue(std::string_view text);

}  // namespace varnook
