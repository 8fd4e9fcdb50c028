#include "engine_frame/match_scan.h"

#include <algorithm>
#include <memory>

namespace varnook::frame {
namespace {

// Start positions one search may try before the scan looks at its clock again: a stretch
// costs at most this many attempts, each within the attempt limits. Short stretches cost
// PCRE2 nothing it would not do anyway (it looks for the first character of a match all the
// same).
constexpr std::size_t kStretchBytes = 256;
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 8 * 1024 * 1024;

template <typename T, void (*Free)(T*)>
struct Pcre2Deleter {
    void operator()(T* p) const { Free(p); }
};
using MatchContext = std::unique_ptr<pcre2_match_context,
                                     Pcre2Deleter<pcre2_match_context, &pcre2_match_context_free>>;
using MatchData =
    std::unique_ptr<pcre2_match_data, Pcre2Deleter<pcre2_match_data, &pcre2_match_data_free>>;
using JitStack =
    std::unique_ptr<pcre2_jit_stack, Pcre2Deleter<pcre2_jit_stack, &pcre2_jit_stack_free>>;

// The attempt at one start position needed more than its limits allowed.
bool isAttemptLimit(int rc) {
    return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
           rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT;
}

// The first character boundary after byte `at` (< subject.size()) of UTF-8 `subject`.
std::size_t nextCharacter(std::string_view subject, std::size_t at) {
    ++at;
    while (at < subject.size() && (static_cast<unsigned char>(subject[at]) & 0xC0) == 0x80) {
        ++at;
    }
    return at;
}

}  // namespace

ScanResult scanMatches(const pcre2_code* code, std::string_view subject, bool global,
                       const ScanLimits& limits, const MatchVisitor& onMatch) {
    ScanResult result;
    MatchData data(pcre2_match_data_create_from_pattern(code, nullptr));
    MatchContext context(pcre2_match_context_create(nullptr));
    JitStack jitStack(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
    if (!data || !context || !jitStack) {
        result.end = ScanResult::End::Failed;
        return result;
    }
    pcre2_set_match_limit(context.get(), limits.attemptSteps);
    pcre2_set_depth_limit(context.get(), limits.attemptDepth);
    pcre2_jit_stack_assign(context.get(), nullptr, jitStack.get());

    const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
    const std::size_t size = subject.size();
    const std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    // A match that starts at `from` or later, but no later than `through`. The subject is
    // valid UTF-8 (the matcher's own conversion): PCRE2 need not check all of it each time.
    const auto search = [&](std::size_t from, std::size_t through) {
        pcre2_set_offset_limit(context.get(), through);
        return pcre2_match(code, text, size, from, PCRE2_NO_UTF_CHECK, data.get(), context.get());
    };
    const auto deadline = std::chrono::steady_clock::now() + limits.pageTime;

    std::size_t from = 0;
    while (from <= size) {
        if (std::chrono::steady_clock::now() >= deadline) {
            result.end = ScanResult::End::OutOfTime;
            return result;
        }
        std::size_t through = std::min(size, from + kStretchBytes);
        int rc = search(from, through);
        if (isAttemptLimit(rc)) {
            // One start of the stretch went over the limits, and none before it matched. Try
            // them one at a time to find it, then go on after it.
            std::size_t start = from;
            while (true) {
                rc = search(start, start);
                if (rc != PCRE2_ERROR_NOMATCH || start >= through || start >= size) {
                    break;
                }
                start = nextCharacter(subject, start);
            }
            if (isAttemptLimit(rc)) {
                ++result.abandonedStarts;
                if (start >= size) {
                    return result;
                }
                from = nextCharacter(subject, start);
                continue;
            }
            through = start;  // a match at `start`, or none up to it
        }
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (through >= size) {
                return result;
            }
            from = nextCharacter(subject, through);
            continue;
        }
        if (rc < 0) {
            result.end = ScanResult::End::Failed;
            return result;
        }
        onMatch(ovector, pairs);
        if (!global) {
            return result;
        }
        const PCRE2_SIZE begin = ovector[0];
        const PCRE2_SIZE end = std::max(ovector[1], begin);
        if (end > begin) {
            from = end;
        } else if (end < size) {
            from = nextCharacter(subject, end);
        } else {
            return result;
        }
    }
    return result;
}

}  // namespace varnook::frame
