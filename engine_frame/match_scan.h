#pragma once

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace varnook::frame {

// What one scan of a page may spend. A match attempt at one start position that needs more
// backtracking steps (or nesting depth) than its limits is given up, and the scan goes on
// after that position: one unfinished record before a line of a million characters must not
// cost the page its other records. The whole scan stops after `pageTime`, keeping the matches
// found until then, so that no pattern (a careless one can fail at every position) keeps an
// engine from its next page.
struct ScanLimits {
    std::uint32_t attemptSteps = 1'000'000;
    std::uint32_t attemptDepth = 250'000;
    std::chrono::milliseconds pageTime{4000};
};

struct ScanResult {
    enum class End {
        Complete,   // every match was found, apart from abandoned starts
        OutOfTime,  // pageTime ran out; the matches before that point were found
        Failed,     // the engine failed (no memory): no match can be trusted
    };
    End end = End::Complete;
    // Start positions given up at the attempt limits.
    std::size_t abandonedStarts = 0;
};

// Each match's offset pairs (bytes of the UTF-8 subject; PCRE2_UNSET for a group that took no
// part), as PCRE2's ovector holds them.
using MatchVisitor = std::function<void(const PCRE2_SIZE* ovector, std::uint32_t pairs)>;

// Finds the matches of `code` (compiled by compileEnginePattern) in `subject`, valid UTF-8, as
// ECMAScript does: each search starts where the last match ended, one character further after
// an empty match; with `global` off only the first match. Visits each in order.
ScanResult scanMatches(const pcre2_code* code, std::string_view subject, bool global,
                       const ScanLimits& limits, const MatchVisitor& onMatch);

}  // namespace varnook::frame
