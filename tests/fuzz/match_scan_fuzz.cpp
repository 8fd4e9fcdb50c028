// The scan of a page, stretch by stretch, with start positions passed over at the attempt
// limits: it must find exactly what one plain search after another finds wherever no limit
// was reached, pass over only start positions, and keep every match in order. The dialect's
// rewriting is fuzzed on the way: a pattern compiles or names a place inside itself.
//
// Input: a flags byte, then "pattern\0text".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine_frame/code_page.h"
#include "engine_frame/engine_pattern.h"
#include "engine_frame/match_scan.h"
#include "engine_frame/pattern_dialect.h"
#include "tests/fuzz/fuzz_input.h"

using namespace varnook::frame;

namespace {

// Texts long enough to span several stretches of the scan. A runaway pattern costs the limit
// at every start, three times over: text and limits are kept small enough for that.
constexpr std::size_t kMaxText = 1024;
constexpr std::uint32_t kGenerousSteps = 50000;

// Names the failed check's line before the abort, for the crash report.
void checkAt(bool condition, int line) {
    if (!condition) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define check(condition) checkAt((condition), __LINE__)

using Match = std::vector<PCRE2_SIZE>;

bool isBoundary(std::string_view text, PCRE2_SIZE at) {
    return at == text.size() ||
           (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

// How the reference ended: every match found, a start that went over the limits, or a fault of
// the pattern itself at some start (PCRE2 finds an endless recursion only while matching).
enum class Reference { Complete, Limit, Fault };

bool isLimit(int rc) {
    return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
           rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT;
}

// The matches as one unbounded search after another finds them, the way the matcher searched
// before it scanned in stretches: the reference.
Reference plainSearches(const pcre2_code* code, std::string_view subject, bool global,
                        std::vector<Match>& matches) {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, kGenerousSteps);
    pcre2_set_depth_limit(context, 250000);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    const std::uint32_t pairs = pcre2_get_ovector_count(data);
    Reference end = Reference::Complete;
    PCRE2_SIZE from = 0;
    while (from <= subject.size()) {
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                   subject.size(), from, 0, data, context);
        if (rc == PCRE2_ERROR_NOMATCH) {
            break;
        }
        if (rc < 0) {
            end = isLimit(rc) ? Reference::Limit : Reference::Fault;
            break;
        }
        matches.emplace_back(ovector, ovector + 2 * pairs);
        if (!global) {
            break;
        }
        const PCRE2_SIZE matchEnd = std::max(ovector[1], ovector[0]);
        if (matchEnd > ovector[0]) {
            from = matchEnd;
        } else if (matchEnd < subject.size()) {
            from = matchEnd + 1;
            while (from < subject.size() && !isBoundary(subject, from)) {
                ++from;
            }
        } else {
            break;
        }
    }
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
    return end;
}

std::vector<Match> scan(const pcre2_code* code, std::string_view subject, bool global,
                        std::uint32_t steps, ScanResult& result) {
    std::vector<Match> matches;
    ScanLimits limits;
    limits.attemptSteps = steps;
    result = scanMatches(code, subject, global, limits,
                         [&](const PCRE2_SIZE* ovector, std::uint32_t pairs) {
                             matches.emplace_back(ovector, ovector + 2 * pairs);
                         });
    return matches;
}

// Every match starts and ends on a character boundary, in order, without overlap (an empty
// match may sit where the last one ended only when that one was not empty).
void checkOrder(std::string_view subject, const std::vector<Match>& matches) {
    PCRE2_SIZE previousEnd = 0;
    for (const Match& m : matches) {
        check(m[0] <= subject.size() && m[1] <= subject.size());
        check(isBoundary(subject, m[0]) && isBoundary(subject, m[1]));
        check(m[0] >= previousEnd);
        previousEnd = std::max(m[0], m[1]);
    }
}

// The same matches; with `captures` false only where each match starts and ends. PCRE2 10.42's
// JIT can leave a group's offsets from an earlier attempt in place of "unset" (a group repeated
// possessively, `(x+x+)*+y`: fixed upstream after 10.42), and what it leaves depends on where a
// search started; the interpreter's captures are compared whole.
bool sameMatches(const std::vector<Match>& a, const std::vector<Match>& b, bool captures) {
    if (captures) {
        return a == b;
    }
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Match& x, const Match& y) { return x[0] == y[0] && x[1] == y[1]; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    varnook::fuzz::FuzzInput input(data, size);
    const int flags = input.nextByte();
    const std::string pattern(input.next());
    std::string text(input.rest().substr(0, kMaxText));
    const bool ignoreCase = (flags & 1) != 0;
    const bool multiline = (flags & 2) != 0;
    const bool global = (flags & 4) != 0;

    // A pattern free of what the dialect rewrites reaches PCRE2 as it is.
    const DialectPattern dialect(pattern, multiline);
    if (pattern.find_first_of("$^v") == std::string::npos) {
        check(dialect.text() == pattern);
    }
    for (std::size_t at = 0; at <= dialect.text().size(); ++at) {
        check(dialect.originalOffset(at) <= pattern.size());
    }

    PatternCompileError error;
    const EnginePattern code = compileEnginePattern(pattern, ignoreCase, multiline, &error);
    if (!code) {
        check(error.offset <= pattern.size());
        return 0;
    }
    // The scan takes valid UTF-8 only; the matcher gives it nothing else.
    std::string valid;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(std::string_view(text).substr(at));
        valid += length == 0 ? std::string("?") : text.substr(at, length);
        at += length == 0 ? 1 : length;
    }
    text = valid;
    const bool jit = (flags & 8) != 0 && pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE) == 0;

    std::vector<Match> reference;
    const Reference referenceEnd = plainSearches(code.get(), text, global, reference);

    // Where a search starts is part of what PCRE2's \G and its backtracking verbs ((*COMMIT),
    // (*SKIP)) mean; the dialect has neither, and the scan starts its searches elsewhere.
    const bool startDependent =
        pattern.find("\\G") != std::string::npos || pattern.find("(*") != std::string::npos;

    // A fault of the pattern fails the scan as it failed the plain searches; where those
    // found every match, the scan finds the same, with the same limits.
    ScanResult generous;
    const std::vector<Match> wide = scan(code.get(), text, global, kGenerousSteps, generous);
    checkOrder(text, wide);
    if (referenceEnd == Reference::Complete) {
        check(generous.end != ScanResult::End::Failed);
        if (!startDependent && generous.end == ScanResult::End::Complete) {
            check(generous.abandonedStarts == 0);
            check(sameMatches(wide, reference, !jit));
        }
    }

    // A tight limit passes over more start positions; what it finds is still in order, and
    // when it passed over none it found the same.
    ScanResult tight;
    const std::vector<Match> narrow = scan(code.get(), text, global, 300, tight);
    checkOrder(text, narrow);
    check(tight.abandonedStarts <= text.size() + 1);
    if (!startDependent && tight.abandonedStarts == 0 && tight.end == ScanResult::End::Complete &&
        generous.abandonedStarts == 0 && generous.end == ScanResult::End::Complete) {
        check(sameMatches(narrow, wide, !jit));
    }
    return 0;
}
