// The pattern matcher takes any pattern and any text: no crash, and every answer it gives is
// consistent with the kept text. A handed-out position plus the length of its text lies inside
// the kept text and the text is found there (ASCII case folded when case is ignored).
//
// Input: a flags byte, then "pattern\0text\0replacement".
#include <chrono>
#include <cstdlib>
#include <string>

#include "engine_frame/code_page.h"
#include "engine_frame/regex_matcher.h"
#include "tests/fuzz/fuzz_input.h"

using namespace varnook::frame;

namespace {

// PCRE2's match limit counts per start position, and the matcher passes over a start that
// reaches it and goes on, so a hostile pattern costs up to that limit for every byte of the
// text: a short text and a lower limit than the engines' keep each run short, and the run's
// time limit bounds the rest.
constexpr std::size_t kMaxText = 4096;

ScanLimits fuzzLimits() {
    ScanLimits limits;
    limits.attemptSteps = 100000;
    limits.pageTime = std::chrono::milliseconds(1000);
    return limits;
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameText(std::string_view a, std::string_view b, bool ignoreCase) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (ignoreCase ? foldAscii(a[k]) != foldAscii(b[k]) : a[k] != b[k]) {
            return false;
        }
    }
    return true;
}

std::string_view upToZero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// Position and text of a query, checked against the kept text.
void checkAt(const std::string& kept, const std::string& text, int position, bool ignoreCase) {
    check(position >= 0);
    const auto at = static_cast<std::size_t>(position);
    check(at <= kept.size() && text.size() <= kept.size() - at);
    check(sameText(std::string_view(kept).substr(at, text.size()), text, ignoreCase));
}

void checkQueries(const RegexMatcher& matcher, const std::string& kept, bool ignoreCase,
                  bool global, bool succeeded) {
    const int count = matcher.matchCount();
    check(count >= 0);
    check(succeeded || count == 0);
    check(global || count <= 1);
    const int groups = matcher.subMatchCount();
    check(groups >= 0 && (count > 0 || groups == 0));

    // A match begins and ends on character boundaries of the kept text, so its UTF-8 form is
    // a piece of the UTF-8 form of the text: a position mapped back wrongly would cut a
    // character in two.
    const std::string keptUtf8 = cp936ToUtf8(kept);
    int previousEnd = 0;
    for (int i = 1; i <= count; ++i) {
        int position = -2;
        const std::string match = matcher.matchText(i, &position);
        // The match itself is reported exactly, with case as it stands in the text.
        checkAt(kept, match, position, false);
        check(keptUtf8.find(cp936ToUtf8(match)) != std::string::npos);
        // Matches come in order and never overlap.
        check(position >= previousEnd);
        previousEnd = position + static_cast<int>(match.size());
        // A group inside a lookbehind or lookahead may lie outside its match, before or after
        // it: only the place of its text is checked.
        for (int j = 1; j <= groups; ++j) {
            int subPosition = -2;
            const std::string sub = matcher.subMatchText(i, j, &subPosition);
            check(sub == matcher.subMatch(i, j));
            checkAt(kept, sub, subPosition, ignoreCase);
            check(keptUtf8.find(cp936ToUtf8(sub)) != std::string::npos);
        }
        int none = 0;
        check(matcher.subMatchText(i, groups + 1, &none).empty() && none == -1);
        check(matcher.subMatchText(i, 0, &none).empty() && none == -1);
    }
    int none = 0;
    check(matcher.matchText(count + 1, &none).empty() && none == -1);
    check(matcher.matchText(0, &none).empty() && none == -1);
    check(matcher.subMatchText(count + 1, 1, &none).empty() && none == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    varnook::fuzz::FuzzInput input(data, size);
    const int flags = input.nextByte();
    const std::string pattern(input.next());
    const std::string text(input.next().substr(0, kMaxText));
    const std::string replacement(input.rest());
    const bool ignoreCase = (flags & 1) != 0;
    const bool multiline = (flags & 2) != 0;
    const bool global = (flags & 4) != 0;

    RegexMatcher matcher(fuzzLimits());
    const bool succeeded = (flags & 8)
                               ? matcher.execute(pattern, text)
                               : matcher.execute(pattern, text, ignoreCase, multiline, global);
    const bool effectiveIgnoreCase = (flags & 8) ? true : ignoreCase;
    const bool effectiveGlobal = (flags & 8) ? true : global;
    check(matcher.pattern() == pattern);  // the fuzz input splits at zero bytes: none inside
    const std::string kept(upToZero(text));
    checkQueries(matcher, kept, effectiveIgnoreCase, effectiveGlobal, succeeded);

    const std::string replaced = matcher.replace(replacement);
    check(succeeded || replaced.empty());
    if (succeeded && matcher.matchCount() == 0) {
        check(replaced == kept);
    }
    if (succeeded && replacement == "$&") {
        check(replaced == kept);
    }

    // A copy answers the same, also after the original runs again.
    const int count = matcher.matchCount();
    const RegexMatcher copy(matcher);
    matcher.execute("x", "x");
    check(copy.matchCount() == count);
    checkQueries(copy, kept, effectiveIgnoreCase, effectiveGlobal, succeeded);
    check(copy.replace(replacement) == replaced);
    check(copy.pattern() == pattern);
    return 0;
}
