#include "engine_frame/regex_matcher.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine_frame/code_page.h"
#include "engine_frame/cp936_offset_map.h"
#include "engine_frame/engine_pattern.h"
#include "engine_frame/text_search.h"

namespace varnook::frame {

// A byte range of the kept text; `begin` is kUnset for a group that took no part in a match.
struct RegexMatcher::Span {
    static constexpr std::size_t kUnset = std::numeric_limits<std::size_t>::max();
    std::size_t begin = kUnset;
    std::size_t end = kUnset;
    bool isSet() const { return begin != kUnset; }
};

// Everything one execute learned, fixed once it is built: copies of a matcher share it.
struct RegexMatcher::State {
    std::string pattern;
    bool ignoreCase = true;
    bool global = true;
    bool hasMatchList = false;
    bool cutShort = false;
    int groupCount = 0;
    // Match i (from 0) is spans[i * (groupCount + 1)], its group j spans[... + j].
    std::vector<Span> spans;

    std::size_t matchTotal() const {
        return hasMatchList ? spans.size() / static_cast<std::size_t>(groupCount + 1) : 0;
    }
    // Null for a match or group number outside the list (numbers count from 1; group 0 is
    // the whole match).
    const Span* find(int i, int j) const {
        if (i < 1 || static_cast<std::size_t>(i) > matchTotal() || j < 0 || j > groupCount) {
            return nullptr;
        }
        return &spans[static_cast<std::size_t>(i - 1) * (groupCount + 1) + j];
    }
};

namespace {

std::string_view upToZero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace

RegexMatcher::RegexMatcher(ScanLimits limits, TextForm form) : m_limits(limits), m_form(form) {}
RegexMatcher::~RegexMatcher() = default;
RegexMatcher::RegexMatcher(const RegexMatcher& other) = default;
RegexMatcher& RegexMatcher::operator=(const RegexMatcher& other) = default;

bool RegexMatcher::execute(std::string_view pattern, std::string_view text,
                           std::optional<bool> ignoreCase, std::optional<bool> multiline,
                           std::optional<bool> global) {
    m_state.reset();
    m_text.clear();
    try {
        auto state = std::make_shared<State>();
        state->pattern = upToZero(pattern);
        state->ignoreCase = ignoreCase.value_or(true);
        state->global = global.value_or(true);
        m_text = upToZero(text);
        // From here on the queries answer for this run: a failure below leaves no match list.
        m_state = state;

        const bool utf8 = m_form == TextForm::Utf8;
        const EnginePattern code =
            compileEnginePattern(utf8 ? state->pattern : cp936ToUtf8(state->pattern),
                                 state->ignoreCase, multiline.value_or(true));
        if (!code) {
            return false;
        }
        // Without JIT support the interpreter runs; the result is the same.
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
        std::uint32_t groups = 0;
        pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &groups);

        // A UTF-8 text is searched as it is, and its offsets need no map.
        const std::string converted = utf8 ? std::string() : cp936ToUtf8(m_text);
        const std::string& subject = utf8 ? m_text : converted;
        Cp936OffsetMap map(m_text, subject);
        state->groupCount = static_cast<int>(groups);
        // Offsets become byte ranges of the kept text as the matches come, so that the
        // queries are plain look-ups however often the engine asks. A match's offsets are
        // mapped in increasing order, which keeps the map's walk to one pass over the page.
        std::vector<std::pair<PCRE2_SIZE, std::uint32_t>> order;
        const auto keep = [&](const PCRE2_SIZE* ovector, std::uint32_t pairs) {
            const std::size_t first = state->spans.size();
            state->spans.resize(first + pairs);
            order.clear();
            for (std::uint32_t k = 0; k < 2 * pairs; ++k) {
                if (ovector[k] != PCRE2_UNSET) {
                    order.emplace_back(ovector[k], k);
                }
            }
            std::sort(order.begin(), order.end());
            for (const auto& [offset, k] : order) {
                Span& span = state->spans[first + k / 2];
                (k % 2 == 0 ? span.begin : span.end) = utf8 ? offset : map.toCp936(offset);
            }
        };
        const ScanResult scan = scanMatches(code.get(), subject, state->global, m_limits, keep);
        if (scan.end == ScanResult::End::Failed || (!utf8 && !map.valid())) {
            state->spans.clear();
            return false;
        }
        state->hasMatchList = true;
        state->cutShort = scan.end == ScanResult::End::OutOfTime;
        return true;
    } catch (...) {
        // Out of memory counts as the pattern engine failing.
        return false;
    }
}

std::string RegexMatcher::pattern() const {
    return m_state ? m_state->pattern : std::string();
}

std::string RegexMatcher::replace(std::string_view replacement) const {
    if (!m_state || !m_state->hasMatchList) {
        return {};
    }
    const State& state = *m_state;
    replacement = upToZero(replacement);
    std::string result;
    result.reserve(m_text.size());
    std::size_t copied = 0;
    for (int i = 1; i <= static_cast<int>(state.matchTotal()); ++i) {
        const Span& match = *state.find(i, 0);
        result.append(m_text, copied, std::max(match.begin, copied) - copied);
        appendReplacement(result, replacement, i);
        copied = std::max(copied, match.end);
    }
    result.append(m_text, copied);
    return result;
}

// Expands ECMAScript's replacement patterns for match i: $$, $&, $`, $', $n and $nn. A '$'
// (0x24) is never the second byte of a code page 936 character (those start at 0x40), so the
// replacement can be read byte by byte: the byte after a '$' starts a character of its own.
void RegexMatcher::appendReplacement(std::string& out, std::string_view replacement, int i) const {
    const State& state = *m_state;
    const Span& match = *state.find(i, 0);
    const auto appendGroup = [&](int j) {
        const Span& group = *state.find(i, j);
        if (group.isSet()) {
            out.append(m_text, group.begin, group.end - group.begin);
        }
    };
    const auto digit = [&](std::size_t at) {
        return at < replacement.size() && replacement[at] >= '0' && replacement[at] <= '9'
                   ? replacement[at] - '0'
                   : -1;
    };
    for (std::size_t k = 0; k < replacement.size(); ++k) {
        const char c = replacement[k];
        if (c != '$' || k + 1 == replacement.size()) {
            out.push_back(c);
            continue;
        }
        const char next = replacement[k + 1];
        if (next == '$') {
            out.push_back('$');
            ++k;
        } else if (next == '&') {
            out.append(m_text, match.begin, match.end - match.begin);
            ++k;
        } else if (next == '`') {
            out.append(m_text, 0, match.begin);
            ++k;
        } else if (next == '\'') {
            out.append(m_text, match.end);
            ++k;
        } else if (const int d1 = digit(k + 1); d1 >= 0) {
            // Two digits when they name a group, else one; $0 and groups beyond the pattern's
            // stay as written.
            const int d2 = digit(k + 2);
            if (d2 >= 0 && d1 * 10 + d2 >= 1 && d1 * 10 + d2 <= state.groupCount) {
                appendGroup(d1 * 10 + d2);
                k += 2;
            } else if (d1 >= 1 && d1 <= state.groupCount) {
                appendGroup(d1);
                k += 1;
            } else {
                out.push_back('$');
            }
        } else {
            out.push_back('$');
        }
    }
}

bool RegexMatcher::cutShort() const {
    return m_state && m_state->cutShort;
}

int RegexMatcher::matchCount() const {
    return m_state ? static_cast<int>(m_state->matchTotal()) : 0;
}

std::string RegexMatcher::matchText(int i, int* position) const {
    return textOf(i, 0, position);
}

std::string RegexMatcher::subMatchText(int i, int j, int* position) const {
    if (j < 1) {
        return textOf(0, 0, position);  // no such sub-match
    }
    return textOf(i, j, position);
}

std::string RegexMatcher::textOf(int i, int j, int* position) const {
    const Span* span = m_state ? m_state->find(i, j) : nullptr;
    if (span == nullptr) {
        if (position != nullptr) {
            *position = -1;
        }
        return {};
    }
    std::string text =
        span->isSet() ? m_text.substr(span->begin, span->end - span->begin) : std::string();
    if (position != nullptr) {
        *position = static_cast<int>(positionOf(i, j, text));
    }
    return text;
}

// Where a text of match i lies in the kept text. A match's own start is known exactly. For a
// sub-match the first occurrence of its text at or after the start of its match is reported,
// found with the engines' text search (ASCII case folded when case is ignored): that occurrence
// may come earlier than the group itself, and an empty text lies at the match's start.
std::size_t RegexMatcher::positionOf(int i, int j, const std::string& text) const {
    const Span& match = *m_state->find(i, 0);
    if (j == 0) {
        return match.begin;
    }
    const LetterCase letterCase = m_state->ignoreCase ? LetterCase::IgnoreAscii : LetterCase::Exact;
    const TextPos found = findText(m_text, text, static_cast<TextPos>(match.begin) + 1, letterCase);
    if (found != kNotFound) {
        return static_cast<std::size_t>(found - 1);
    }
    // The text search steps over a byte of 0x80 or more and the byte after it, which can
    // fall out of step with text that is not well-formed code page 936; the group's own
    // start is then the honest answer.
    const Span& group = *m_state->find(i, j);
    return group.isSet() ? group.begin : match.begin;
}

int RegexMatcher::subMatchCount() const {
    return m_state && m_state->matchTotal() > 0 ? m_state->groupCount : 0;
}

std::string RegexMatcher::subMatch(int i, int j) const {
    return subMatchText(i, j);
}

}  // namespace varnook::frame
