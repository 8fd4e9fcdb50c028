#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varnook::frame {

// One regular expression (ECMAScript 3rd edition dialect) run over one code page 936 text.
// Matches and sub-matches are numbered from 1; positions are byte offsets from 0 into the
// kept text. Every failure is a value: false, 0 or the empty text. Belongs to one thread.
class RegexMatcher {
public:
    RegexMatcher();
    ~RegexMatcher();
    // A copy shares the compiled expression and match list and keeps its own copy of the text.
    RegexMatcher(const RegexMatcher& other);
    RegexMatcher& operator=(const RegexMatcher& other);

    // Each omitted flag is true. True when the run produced a match list, even an empty one;
    // false for a pattern that is not valid.
    bool execute(std::string_view pattern, std::string_view text,
                 std::optional<bool> ignoreCase = std::nullopt,
                 std::optional<bool> multiline = std::nullopt,
                 std::optional<bool> global = std::nullopt);

    std::string pattern() const;
    std::string replace(std::string_view replacement) const;
    int matchCount() const;
    // `position`, when not null, receives the byte offset of the match in the kept text.
    std::string matchText(int i, int* position = nullptr) const;
    std::string subMatchText(int i, int j, int* position = nullptr) const;
    int subMatchCount() const;
    std::string subMatch(int i, int j) const;

private:
    struct State;
    std::shared_ptr<const State> m_state;  // expression and match list, shared by copies
    std::string m_text;                    // the kept text
};

}  // namespace varnook::frame
