#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine_frame/code_page.h"
#include "engine_frame/match_scan.h"

namespace varnook::frame {

// One regular expression (ECMAScript 3rd edition dialect) run over one text, in code page 936
// (the plug-ins' form, the default) or in UTF-8 (a definition's form: TextForm::Utf8, whose
// pattern and text must be well-formed UTF-8 as frame::toValidUtf8 leaves them).
// Matches and sub-matches are numbered from 1; positions are byte offsets from 0 into the
// kept text. Every failure is a value: false, 0 or the empty text. Belongs to one thread.
//
// Matching is on characters: a code page 936 text is searched in its UTF-8 form and every
// answer is given back in code page 936. The dialect: '.' matches any character but a line feed (a
// CR among them); with multiline on, ^ and $ match at the very start and end and after and before
// each line feed or CR; lazy quantifiers; a '}' that closes no quantifier and an escaped '{' are
// literal; \d, \w, \s and \b are ASCII, as ECMAScript and the engines' older platform define them,
// and \v is U+000B alone; ignoring case folds all of Unicode. Pattern and text end at their first
// zero byte, as the zero-terminated texts of the plug-in contract do.
class RegexMatcher {
public:
    explicit RegexMatcher(ScanLimits limits = {}, TextForm form = TextForm::Cp936);
    ~RegexMatcher();
    // A copy shares the last run's results and keeps its own copy of the text.
    RegexMatcher(const RegexMatcher& other);
    RegexMatcher& operator=(const RegexMatcher& other);

    // Each omitted flag is true. True when the run produced a match list, even an empty one;
    // false for a pattern that is not valid or a pattern engine that failed (out of memory),
    // with no match list then. With global on, the matches are the successive non-overlapping
    // leftmost matches; after an empty match the search goes on one character further. A
    // start position whose attempt goes over the backtracking limits is passed over, and a
    // run that goes over its time keeps the matches found until then (cutShort()): ScanLimits.
    bool execute(std::string_view pattern, std::string_view text,
                 std::optional<bool> ignoreCase = std::nullopt,
                 std::optional<bool> multiline = std::nullopt,
                 std::optional<bool> global = std::nullopt);

    // The last execute's pattern, also when it was not valid; empty before any execute.
    std::string pattern() const;
    // The last execute ran out of time before the end of the text: its match list holds the
    // matches found until then.
    bool cutShort() const;
    // The kept text with each match (the first only when global was off) replaced. The
    // replacement may use ECMAScript's $$, $&, $`, $', $n and $nn. Empty when there is no
    // match list.
    std::string replace(std::string_view replacement) const;
    int matchCount() const;
    // `position`, when not null, receives the byte offset of the match in the kept text, or
    // -1 when there is no match i.
    std::string matchText(int i, int* position = nullptr) const;
    // The text of group j of match i; empty for a group that took no part in the match.
    // `position`, when not null, receives the byte offset of the first occurrence of that
    // text at or after the start of match i (ASCII case folded when case was ignored), which
    // may lie before the group itself; for an empty text the start of the match; -1 when
    // there is no such match or group.
    std::string subMatchText(int i, int j, int* position = nullptr) const;
    // The number of groups of match 1; 0 when there is no match.
    int subMatchCount() const;
    std::string subMatch(int i, int j) const;

private:
    struct Span;
    struct State;
    std::string textOf(int i, int j, int* position) const;
    std::size_t positionOf(int i, int j, const std::string& text) const;
    void appendReplacement(std::string& out, std::string_view replacement, int i) const;

    ScanLimits m_limits;
    TextForm m_form;
    std::shared_ptr<const State> m_state;  // expression and match list, shared by copies
    std::string m_text;                    // the kept text
};

}  // namespace varnook::frame
