#include "engine_frame/match_scan.h"

#include <algorithm>
#include <memory>
#include <optional>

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

// PCRE2's pieces for one scan of `subject`, owned together.
struct Matching {
    const pcre2_code* code;
    std::string_view subject;
    MatchData data;
    MatchContext context;
    JitStack jitStack;

    // A match that starts at `from` or later, but no later than `through`. The subject is
    // valid UTF-8 (the matcher's own conversion): PCRE2 need not check all of it each time.
    int search(std::size_t from, std::size_t through) const {
        pcre2_set_offset_limit(context.get(), through);
        return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from,
                           PCRE2_NO_UTF_CHECK, data.get(), context.get());
    }
};

// The pieces with the attempt limits set; nothing when there is no memory for them.
std::optional<Matching> prepareMatching(const pcre2_code* code, std::string_view subject,
                                        const ScanLimits& limits) {
    Matching matching{code, subject, MatchData(pcre2_match_data_create_from_pattern(code, nullptr)),
                      MatchContext(pcre2_match_context_create(nullptr)),
                      JitStack(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr))};
    if (!matching.data || !matching.context || !matching.jitStack) {
        return std::nullopt;
    }
    pcre2_set_match_limit(matching.context.get(), limits.attemptSteps);
    pcre2_set_depth_limit(matching.context.get(), limits.attemptDepth);
    pcre2_jit_stack_assign(matching.context.get(), nullptr, matching.jitStack.get());
    return matching;
}

// One start of the stretch from `from` to `through` went over the limits, and none before it
// matched: the starts tried one at a time find it. The first start that did not fail to match,
// with what its search gave (or the stretch's last start, no match).
struct StartTried {
    std::size_t start;
    int rc;
};
StartTried tryEachStart(const Matching& matching, std::size_t from, std::size_t through) {
    std::size_t start = from;
    for (;;) {
        const int rc = matching.search(start, start);
        if (rc != PCRE2_ERROR_NOMATCH || start >= through || start >= matching.subject.size()) {
            return {start, rc};
        }
        start = nextCharacter(matching.subject, start);
    }
}

// Where the search after a match starts: at its end, one character further after an empty
// match; nothing after an empty match at the subject's end.
std::optional<std::size_t> afterMatch(std::string_view subject, const PCRE2_SIZE* ovector) {
    const PCRE2_SIZE begin = ovector[0];
    const PCRE2_SIZE end = std::max(ovector[1], begin);
    if (end > begin) {
        return end;
    }
    if (end < subject.size()) {
        return nextCharacter(subject, end);
    }
    return std::nullopt;
}

}  // namespace

ScanResult scanMatches(const pcre2_code* code, std::string_view subject, bool global,
                       const ScanLimits& limits, const MatchVisitor& onMatch) {
    ScanResult result;
    const std::optional<Matching> matching = prepareMatching(code, subject, limits);
    if (!matching) {
        result.end = ScanResult::End::Failed;
        return result;
    }
    const std::size_t size = subject.size();
    const std::uint32_t pairs = pcre2_get_ovector_count(matching->data.get());
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matching->data.get());
    const auto deadline = std::chrono::steady_clock::now() + limits.pageTime;

    std::size_t from = 0;
    while (from <= size) {
        if (std::chrono::steady_clock::now() >= deadline) {
            result.end = ScanResult::End::OutOfTime;
            return result;
        }
        std::size_t through = std::min(size, from + kStretchBytes);
        int rc = matching->search(from, through);
        if (isAttemptLimit(rc)) {
            const StartTried tried = tryEachStart(*matching, from, through);
            rc = tried.rc;
            if (isAttemptLimit(rc)) {
                // Given up at that start; the scan goes on after it.
                ++result.abandonedStarts;
                if (tried.start >= size) {
                    return result;
                }
                from = nextCharacter(subject, tried.start);
                continue;
            }
            through = tried.start;  // a match at that start, or none up to it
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
        const std::optional<std::size_t> next = afterMatch(subject, ovector);
        if (!global || !next) {
            return result;
        }
        from = *next;
    }
    return result;
}

}  // namespace varnook::frame
