/*
 * Checks RegexMatcher, which runs a pattern over a code page 936 text (or a UTF-8 text when built
 * with TextForm::Utf8) and keeps the run for later queries. Each test calls execute with optional
 * ignore-case, multiline and global flags, then reads results through matchCount and
 * subMatchCount, through matchText, subMatch and subMatchText with 1-based match and group
 * numbers, through byte positions given in an out-parameter, and through replace with $-templates.
 * The table-driven tests pin down the dialect, positions and replacement. The later tests cover
 * state across calls (a new run replaces the old, a failed compile clears it, copies keep their
 * own run) and the ScanLimits that pass over runaway start positions or stop a run at its time and
 * report it through cutShort.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine_frame/regex_matcher.h"

namespace varnook::frame {
namespace {

// Code page 936 texts used below.
#define XIA "\xCF\xC2"              // 下
#define ZAI "\xD4\xD8"              // 载
#define MIANFEI "\xC3\xE2\xB7\xD1"  // 免费
#define FW_A_UPPER "\xA3\xC1"       // Ａ (full width)
#define FW_A_LOWER "\xA3\xE1"       // ａ
#define FW_ONE "\xA3\xB1"           // １ (full width)
#define ALPHA_UPPER "\xA6\xA1"      // Α
#define ALPHA_LOWER "\xA6\xC1"      // α

// The site-search engines' result pattern.
constexpr const char kResultPattern[] = R"re(\{"title":"(.*?)","url":"(.*?)"}')re";

using Flag = std::optional<bool>;
using Match = std::vector<std::string>;  // the match's text, then each group's

// A flag left as {} lets execute use its default, which these cases show to be: case ignored, ^
// and $ per line, and every match. executes is execute's return value, false here only for
// patterns that fail to compile. An empty matches list means no match; otherwise each entry is the
// match's text followed by each group's text.
struct DialectCase {
    const char* name;
    std::string pattern;
    std::string text;
    Flag ignoreCase, multiline, global;
    bool executes;
    std::vector<Match> matches;
};

// Empty matches step one character and may follow a non-empty match at its end. For example, "x*"
// over "axb" gives "" at 0, "x" at 1, "" at 2 before "b", and "" at the end: four matches. "record
// without the closing quote" shows the lazy address group crossing into the next record when
// nothing stops it sooner.
const DialectCase kDialectCases[] = {
    {"result pattern over two records",
     kResultPattern,
     R"(<p>{"title":"First )" XIA ZAI "_" MIANFEI R"(","url":"http://a.example/1"}'</p>)"
     "\n"
     R"({"title":"Second","url":"http://a.example/2?x=1"}' tail)",
     {},
     {},
     {},
     true,
     {{R"({"title":"First )" XIA ZAI "_" MIANFEI R"(","url":"http://a.example/1"}')",
       "First " XIA ZAI "_" MIANFEI, "http://a.example/1"},
      {R"({"title":"Second","url":"http://a.example/2?x=1"}')", "Second",
       "http://a.example/2?x=1"}}},
    {"record without the closing quote",
     kResultPattern,
     R"({"title":"a","url":"b"} {"title":"c","url":"d"}')",
     {},
     {},
     {},
     true,
     // The lazy address runs on to the next record's end, as the pattern says.
     {{R"({"title":"a","url":"b"} {"title":"c","url":"d"}')", "a",
       R"(b"} {"title":"c","url":"d)"}}},
    {"record broken by a line feed",
     kResultPattern,
     "{\"title\":\"a\nb\",\"url\":\"c\"}'",
     {},
     {},
     {},
     true,
     {}},
    {"no match", "xyz", "abc", {}, {}, {}, true, {}},
    {"unclosed group", "(abc", "abc", {}, {}, {}, false, {}},
    {"nothing to repeat", "*a", "a", {}, {}, {}, false, {}},
    {"\\C refused", "a\\Cb", "axb", {}, {}, {}, false, {}},
    {"two groups, two matches",
     "(\\d)-(\\d)",
     "1-2 3-4",
     {},
     {},
     {},
     true,
     {{"1-2", "1", "2"}, {"3-4", "3", "4"}}},
    {"case ignored when omitted", "ABC", "xabcx", {}, {}, {}, true, {{"abc"}}},
    {"case kept on request", "ABC", "xabcx", false, {}, {}, true, {}},
    {"lazy any stops at a line feed", "a(.*?)b", "a\nb a-b", {}, {}, {}, true, {{"a-b", "-"}}},
    {"lazy takes the least", "<(.*?)>", "<a><b>", {}, {}, {}, true, {{"<a>", "a"}, {"<b>", "b"}}},
    {"greedy takes the most", "<(.*)>", "<a><b>", {}, {}, {}, true, {{"<a><b>", "a><b"}}},
    {"dot never takes a line feed", "a.b", "a\nb", {}, false, {}, true, {}},
    {"dot takes a CR", "a.b", "a\rb", {}, {}, {}, true, {{"a\rb"}}},
    {"dot takes a Chinese character whole", "a.b", "a" XIA "b", {}, {}, {}, true, {{"a" XIA "b"}}},
    {"optional group left out", "a(x)?b", "ab", {}, {}, {}, true, {{"ab", ""}}},
    {"lone } is literal", "a}", "a}", {}, {}, {}, true, {{"a}"}}},
    {"escaped { is literal", "\\{x}", "{x}", {}, {}, {}, true, {{"{x}"}}},
    {"{ that starts no quantifier", "x{y", "x{y", {}, {}, {}, true, {{"x{y"}}},
    {"{,n} is literal", "a{,2}", "a{,2}", {}, {}, {}, true, {{"a{,2}"}}},
    {"quantifier braces", "a{2}", "aaa", {}, {}, {}, true, {{"aa"}}},
    {"^ and $ per line by default", "^\\w+$", "ab\ncd", {}, {}, {}, true, {{"ab"}, {"cd"}}},
    {"^ and $ whole text without multiline", "^\\w+$", "ab\ncd", {}, false, {}, true, {}},
    {"$ only at the very end without multiline", "b$", "ab\n", {}, false, {}, true, {}},
    // A CR ends a line as a line feed does, so lines of CRLF pages end where they appear to.
    {"$ before a CR", "\\w+$", "ab\r\ncd\re", {}, {}, {}, true, {{"ab"}, {"cd"}, {"e"}}},
    {"^ after a CR", "^\\w", "ab\rcd", {}, {}, {}, true, {{"a"}, {"c"}}},
    {"$ and ^ around a lone CR line", "^$", "a\r\rb", {}, {}, {}, true, {{""}}},
    {"$ not before a CR without multiline", "b$", "ab\r", {}, false, {}, true, {}},
    {"$ in a class is a dollar", "[$]", "a$", {}, {}, {}, true, {{"$"}}},
    {"escaped $ is a dollar", "a\\$", "a$\n", {}, {}, {}, true, {{"a$"}}},
    {"quoted $ is a dollar", "\\Qa$\\E", "a$\n", {}, {}, {}, true, {{"a$"}}},
    {"quantified $ refused", "a$*", "a", {}, {}, {}, false, {}},
    {"\\v is the vertical tab alone",
     "a\\vb",
     "a\nb a\rb a\x0b"
     "b",
     {},
     {},
     {},
     true,
     {{"a\x0b"
       "b"}}},
    {"\\v in a class", "[\\v]+", "\n\x0c\x0b\r", {}, {}, {}, true, {{"\x0b"}}},
    {"first match only without global", "\\d", "1 2 3", {}, {}, false, true, {{"1"}}},
    {"global matches do not overlap", "aa", "aaaaa", {}, {}, {}, true, {{"aa"}, {"aa"}}},
    {"empty match steps one character", "x*", "axb", {}, {}, {}, true, {{""}, {"x"}, {""}, {""}}},
    {"lazy empty matches", "a*?", "aa", {}, {}, {}, true, {{""}, {""}, {""}}},
    {"empty match steps over a Chinese character",
     "",
     XIA ZAI,
     {},
     {},
     {},
     true,
     {{""}, {""}, {""}}},
    {"full width letters fold", FW_A_UPPER, "x" FW_A_LOWER, {}, {}, {}, true, {{FW_A_LOWER}}},
    {"greek letters fold", ALPHA_LOWER, ALPHA_UPPER, {}, {}, {}, true, {{ALPHA_UPPER}}},
    {"no folding on request", FW_A_UPPER, FW_A_LOWER, false, {}, {}, true, {}},
    {"\\w is ASCII", "\\w+", "ab" XIA "c", {}, {}, {}, true, {{"ab"}, {"c"}}},
    {"\\d is ASCII", "\\d", FW_ONE "1", {}, {}, {}, true, {{"1"}}},
    {"\\b is ASCII", "\\bb", "a" XIA "b", {}, {}, {}, true, {{"b"}}},
    {"\\u escape", "\\u4e0b(.)", "a" XIA ZAI, {}, {}, {}, true, {{XIA ZAI, ZAI}}},
    {"\\x escape", "\\x41", "zA", false, {}, {}, true, {{"A"}}},
    {"back-reference", "(a)\\1", "aab", {}, {}, {}, true, {{"aa", "a"}}},
    {"back-reference to an unset group", "(a)?b\\1", "b", {}, {}, {}, true, {{"b", ""}}},
    {"[] never matches", "a[]", "a", {}, {}, {}, true, {}},
    {"[^] takes a line feed", "a[^]b", "a\nb", {}, {}, {}, true, {{"a\nb"}}},
    {"non-capturing group", "(?:a)(b)", "ab", {}, {}, {}, true, {{"ab", "b"}}},
    {"lookahead", "a(?=b)", "acab", {}, {}, {}, true, {{"a"}}},
    {"chinese in the pattern", XIA "(.)", "x" XIA ZAI, {}, {}, {}, true, {{XIA ZAI, ZAI}}},
    {"text ends at a zero byte", "ab", std::string("ab\0ab", 5), {}, {}, {}, true, {{"ab"}}},
    // 0xFF is no character; 0x81 before "0" is a lead byte without its second byte.
    {"bytes that are not code page 936",
     "(b)",
     "\xFF"
     "a\x81"
     "0b",
     {},
     {},
     {},
     true,
     {{"b", "b"}}},
};

// Each case builds a fresh matcher, so no earlier run can leak into it.
TEST(RegexMatcher, Dialect) {
    for (const DialectCase& c : kDialectCases) {
        SCOPED_TRACE(c.name);
        RegexMatcher m;
        EXPECT_EQ(m.execute(c.pattern, c.text, c.ignoreCase, c.multiline, c.global), c.executes);
        // An ASSERT here leaves the whole test, not just this case. This matters because the loop
        // below indexes c.matches by matchCount.
        ASSERT_EQ(m.matchCount(), static_cast<int>(c.matches.size()));
        // With no expected matches the group count expected is 0, even for patterns that have
        // groups. subMatchCount reports 0 when nothing matched.
        const int groups = c.matches.empty() ? 0 : static_cast<int>(c.matches[0].size()) - 1;
        EXPECT_EQ(m.subMatchCount(), groups);
        for (int i = 1; i <= m.matchCount(); ++i) {
            const Match& want = c.matches[i - 1];
            EXPECT_EQ(m.matchText(i), want[0]) << "match " << i;
            for (int j = 1; j <= groups; ++j) {
                EXPECT_EQ(m.subMatch(i, j), want[j]) << "match " << i << " group " << j;
                EXPECT_EQ(m.subMatchText(i, j), want[j]);
            }
            // Group 0 and the group after the last read as empty, so subMatch never hands out the
            // whole match.
            EXPECT_EQ(m.subMatch(i, groups + 1), "");
            EXPECT_EQ(m.subMatch(i, 0), "");
        }
        // Match 0 and one past the last both give empty text.
        EXPECT_EQ(m.matchText(m.matchCount() + 1), "");
        EXPECT_EQ(m.subMatch(m.matchCount() + 1, 1), "");
        EXPECT_EQ(m.matchText(0), "");
        // pattern() gives back the pattern as passed, including for ones that failed to compile.
        EXPECT_EQ(m.pattern(), c.pattern);
    }
}

struct PositionCase {
    const char* name;
    std::string pattern;
    std::string text;
    Flag ignoreCase;
    int i;
    int j;         // 0 for the match itself
    int position;  // byte offset in the text
};

// Positions are byte offsets into the code page 936 text, so each Chinese character counts two:
// "abc" after XIA ZAI is at 4. A group's position is found by searching for its text from its
// match's start, case-insensitively unless case is kept. So in "(a)b(a)" over "aba", group 2 is
// reported at 0. That search never starts inside a two-byte character, and a byte that is not code
// page 936 counts as one.
const PositionCase kPositionCases[] = {
    {"after two Chinese characters", "abc", XIA ZAI "abc", {}, 1, 0, 4},
    {"first match", "b(c)", XIA "abc" XIA "bc", {}, 1, 0, 3},
    {"first match's group", "b(c)", XIA "abc" XIA "bc", {}, 1, 1, 4},
    {"second match", "b(c)", XIA "abc" XIA "bc", {}, 2, 0, 7},
    {"second match's group", "b(c)", XIA "abc" XIA "bc", {}, 2, 1, 8},
    {"sub-match found at its text's first occurrence", "(a)b(a)", "aba", {}, 1, 2, 0},
    {"first sub-match", "(a)b(a)", "aba", {}, 1, 1, 0},
    {"case variant found first when case is ignored", "(a)b(A)", "xabA", {}, 1, 2, 1},
    {"exact case on request", "(a)b(A)", "xabA", false, 1, 2, 3},
    {"search starts at the match", "(a)", "a-a", {}, 2, 1, 2},
    {"never inside a double-byte character", "(\\x40)",
     "\x81\x40"
     "@",
     false, 1, 1, 2},
    {"empty sub-match at its match's start", "x(y?)z", "abxz", {}, 1, 1, 2},
    {"unset sub-match at its match's start", "x(y)?z", "abxz", {}, 1, 1, 2},
    {"after a byte that is not code page 936",
     "abc",
     "\xFF"
     "abc",
     {},
     1,
     0,
     1},
    {"after the one-byte euro sign",
     "abc",
     "\x80"
     "abc",
     {},
     1,
     0,
     1},
    // A group captured in a look-behind lies before its match: the search from the match's
    // start cannot find it, and the group's own start is given.
    {"group before its match", "(?<=(a))b", XIA "ab", {}, 1, 1, 2},
    // The text search would step over "a" as the euro sign's second byte.
    {"group after the euro sign",
     "\\u20ac(a)",
     "\x80"
     "a",
     {},
     1,
     1,
     1},
};

TEST(RegexMatcher, Positions) {
    for (const PositionCase& c : kPositionCases) {
        SCOPED_TRACE(c.name);
        RegexMatcher m;
        ASSERT_TRUE(m.execute(c.pattern, c.text, c.ignoreCase));
        // This starts at a value no call gives, so a call that leaves the out-parameter unset
        // fails the check.
        int position = -99;
        const std::string text =
            c.j == 0 ? m.matchText(c.i, &position) : m.subMatchText(c.i, c.j, &position);
        EXPECT_EQ(position, c.position);
        // The text handed out is the kept text's own bytes at the match's position.
        if (c.j == 0) {
            // The position lets a caller slice the original text. The returned text must be
            // exactly those bytes.
            EXPECT_EQ(c.text.substr(static_cast<std::size_t>(position), text.size()), text);
        }
    }
}

// A definition's text form: pattern and text in UTF-8, positions in its bytes, any character.
TEST(RegexMatcher, Utf8TextForm) {
    // Both pattern and text are UTF-8, and "." takes a whole multi-byte character, the four-byte
    // emoji included.
    RegexMatcher m({}, TextForm::Utf8);
    const std::string text = "<a>한국어</a><a>下载 😀</a>";
    ASSERT_TRUE(m.execute("<a>(.+?)</a>", text));
    ASSERT_EQ(m.matchCount(), 2);
    EXPECT_EQ(m.subMatch(1, 1), "한국어");
    EXPECT_EQ(m.subMatch(2, 1), "下载 😀");
    int position = -1;
    EXPECT_EQ(m.matchText(2, &position), "<a>下载 😀</a>");
    EXPECT_EQ(position, 16);  // "<a>", nine bytes of Hangul, "</a>"
    // The two matches cover the whole text, so the result is just the two filled templates.
    EXPECT_EQ(m.replace("[$1]"), "[한국어][下载 😀]");
    // A character is one unit to the pattern, however many bytes it takes.
    ASSERT_TRUE(m.execute("^.{3}$", "한국어"));
    // Each Hangul syllable here is three bytes. A count in bytes would need nine, so one match
    // shows ".{3}" counts characters.
    EXPECT_EQ(m.matchCount(), 1);
}

// The out-parameter is overwritten even when nothing is found, which is why it is reset to 7
// before each call. This holds before any run, for a group past the pattern's only group, and for
// a match past the count.
TEST(RegexMatcher, PositionOfNothingIsMinusOne) {
    RegexMatcher m;
    int position = 7;
    EXPECT_EQ(m.matchText(1, &position), "");
    EXPECT_EQ(position, -1);
    ASSERT_TRUE(m.execute("(a)", "a"));
    position = 7;
    EXPECT_EQ(m.subMatchText(1, 2, &position), "");
    EXPECT_EQ(position, -1);
    position = 7;
    EXPECT_EQ(m.matchText(2, &position), "");
    EXPECT_EQ(position, -1);
}

struct ReplaceCase {
    const char* name;
    std::string pattern;
    std::string text;
    Flag global;
    std::string replacement;
    std::string result;
};

// The cases cover $$, $&, $` and $', and $n or $nn. "$11$10$01" takes groups 11, 10 and 1, giving
// "kja". When two digits name no group, only the first digit counts, so "$10" with one group is
// "a0". $0, a missing group, $x and a lone $ stay literal. "x*" over "abc" fills the template at
// all four empty matches, giving "-a-b-c-".
const ReplaceCase kReplaceCases[] = {
    {"every match", "o", "foo boo", {}, "0", "f00 b00"},
    {"first only without global", "o", "foo boo", false, "0", "f0o boo"},
    {"no match leaves the text", "x", "abc", {}, "y", "abc"},
    {"$$ is a dollar", "b", "abc", {}, "$$", "a$c"},
    {"$& is the match", "b+", "abbc", {}, "[$&]", "a[bb]c"},
    {"$` and $'", "b", "abc", {}, "<$`|$'>", "a<a|c>c"},
    {"$n", "(\\w+)@(\\w+)", "x me@host y", {}, "$2 at $1", "x host at me y"},
    {"$nn", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk", {}, "$11$10$01", "kja"},
    {"$n then a digit beyond the groups", "(a)", "a", {}, "$10", "a0"},
    {"$0 and unknown groups stay", "(a)", "a", {}, "$0 $2 $x $", "$0 $2 $x $"},
    {"unset group is empty", "(x)?b", "b", {}, "[$1]", "[]"},
    {"chinese", ZAI, XIA ZAI XIA ZAI, {}, "x", XIA "x" XIA "x"},
    {"chinese replacement", "(a)", "a", {}, XIA "$1" ZAI, XIA "a" ZAI},
    {"empty matches", "x*", "abc", {}, "-", "-a-b-c-"},
};

TEST(RegexMatcher, Replace) {
    for (const ReplaceCase& c : kReplaceCases) {
        SCOPED_TRACE(c.name);
        RegexMatcher m;
        // replace takes only the template, so the global flag given to execute decides whether
        // replace changes every match or only the first.
        ASSERT_TRUE(m.execute(c.pattern, c.text, {}, {}, c.global));
        EXPECT_EQ(m.replace(c.replacement), c.result);
    }
}

TEST(RegexMatcher, BeforeAnyExecute) {
    // On a const matcher never run, every query answers empty or zero.
    const RegexMatcher m;
    EXPECT_EQ(m.matchCount(), 0);
    EXPECT_EQ(m.subMatchCount(), 0);
    EXPECT_EQ(m.pattern(), "");
    EXPECT_EQ(m.replace("x"), "");
    EXPECT_EQ(m.matchText(1), "");
    EXPECT_EQ(m.subMatch(1, 1), "");
}

TEST(RegexMatcher, SecondExecuteAnswersForTheSecondTextOnly) {
    RegexMatcher m;
    ASSERT_TRUE(m.execute("(\\w)(\\d)", "a1 b2 c3"));
    ASSERT_EQ(m.matchCount(), 3);
    ASSERT_TRUE(m.execute("(\\d)", "x9"));
    EXPECT_EQ(m.matchCount(), 1);
    EXPECT_EQ(m.subMatchCount(), 1);
    EXPECT_EQ(m.matchText(1), "9");
    // The first pattern's second group is gone. replace works on the second text "x9", giving
    // "x#".
    EXPECT_EQ(m.subMatch(1, 2), "");
    EXPECT_EQ(m.matchText(2), "");
    EXPECT_EQ(m.pattern(), "(\\d)");
    EXPECT_EQ(m.replace("#"), "x#");
}

TEST(RegexMatcher, FailedExecuteDropsTheEarlierMatches) {
    RegexMatcher m;
    ASSERT_TRUE(m.execute("a", "aaa"));
    // The compile failure clears the earlier matches and replace's text, yet pattern() reports the
    // failing pattern.
    EXPECT_FALSE(m.execute("(a", "aaa"));
    EXPECT_EQ(m.matchCount(), 0);
    EXPECT_EQ(m.matchText(1), "");
    EXPECT_EQ(m.replace("b"), "");
    EXPECT_EQ(m.pattern(), "(a");
}

TEST(RegexMatcher, CopySharesTheRunAndKeepsItsOwnText) {
    RegexMatcher original;
    ASSERT_TRUE(original.execute("(b)", "abab"));
    // The copy is taken before the original runs again. It keeps its two matches over "abab", its
    // positions and its replace result "a-a-", while the original answers for its own new run.
    const RegexMatcher copy(original);
    ASSERT_TRUE(original.execute("z", "z"));
    EXPECT_EQ(copy.matchCount(), 2);
    EXPECT_EQ(copy.subMatch(2, 1), "b");
    int position = -1;
    copy.matchText(2, &position);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(copy.replace("-"), "a-a-");
    RegexMatcher assigned;
    assigned = copy;
    EXPECT_EQ(assigned.matchCount(), 2);
    EXPECT_EQ(original.matchCount(), 1);
}

// A pattern that backtracks without end must not hang the engine, nor cost the text its other
// matches: the start positions that go over the limit are passed over.
TEST(RegexMatcher, RunawayBacktrackingIsPassedOver) {
    RegexMatcher m;
    // Each start position in the forty a's would backtrack without end. execute still succeeds and
    // simply finds nothing, rather than failing.
    EXPECT_TRUE(m.execute("(a+)+$", std::string(40, 'a') + "!"));
    EXPECT_EQ(m.matchCount(), 0);
    // The starts inside the forty x's before "z" go over the limit and are skipped, while "xxy" at
    // the start and "xxxy" at the end are still found.
    EXPECT_TRUE(m.execute("(x+x+)+y", "xxy " + std::string(40, 'x') + "zy xxxy"));
    ASSERT_EQ(m.matchCount(), 2);
    EXPECT_EQ(m.matchText(1), "xxy");
    EXPECT_EQ(m.matchText(2), "xxxy");
    // Passing over start positions does not count as cutting the run short. Only running out of
    // the page time does, as the next test shows.
    EXPECT_FALSE(m.cutShort());
    // The limit leaves honest work alone.
    EXPECT_TRUE(m.execute("(x+x+)+y", std::string(40, 'x') + "y"));
    EXPECT_EQ(m.matchCount(), 1);
}

// A text on which every start position goes over the limit would take hours; the run stops at
// its time and keeps what it found before.
TEST(RegexMatcher, RunOutOfTimeKeepsItsMatches) {
    ScanLimits limits;
    // With the page time cut to one second, the 200000 x's spend it before the scan reaches the
    // final " xxy". Only the two matches ahead of them are kept.
    limits.pageTime = std::chrono::seconds(1);
    RegexMatcher m(limits);
    const std::string text = "xxy xxxy " + std::string(200000, 'x') + " xxy";
    ASSERT_TRUE(m.execute("(x+x+)+y", text));
    EXPECT_TRUE(m.cutShort());
    ASSERT_EQ(m.matchCount(), 2);
    EXPECT_EQ(m.matchText(2), "xxxy");
    // The next run starts afresh.
    ASSERT_TRUE(m.execute("(x+x+)+y", "xxy"));
    // cutShort belongs to the latest run and is cleared when execute starts again.
    EXPECT_FALSE(m.cutShort());
}

// One unfinished record start before a line of more than a million characters (a minified
// script) makes that start's attempt go over the limit; the page's records are all found.
TEST(RegexMatcher, UnfinishedRecordBeforeAVeryLongLineCostsNothingElse) {
    const std::string record1 = R"({"title":"one","url":"http://a/1"}')";
    const std::string record2 = R"({"title":")" XIA R"(","url":"http://a/2"}')";
    // The script holds a record start whose title group cannot end before the line feed, 1.2
    // million characters on, so that one start goes over the limit. The record after it must still
    // be found at its true byte position.
    const std::string page = record1 + "\n<script>var d={\"title\":\"" + std::string(1200000, 'v') +
                             "</script>\n" + record2 + "\n";
    RegexMatcher m;
    ASSERT_TRUE(m.execute(kResultPattern, page));
    ASSERT_EQ(m.matchCount(), 2);
    EXPECT_EQ(m.subMatch(1, 2), "http://a/1");
    EXPECT_EQ(m.subMatch(2, 1), XIA);
    EXPECT_EQ(m.subMatch(2, 2), "http://a/2");
    int position = 0;
    m.matchText(2, &position);
    EXPECT_EQ(page.substr(static_cast<std::size_t>(position), record2.size()), record2);
    EXPECT_FALSE(m.cutShort());
}

// The scan goes through a long text a stretch at a time; no match may depend on where a
// stretch ends: runs that cross one, empty matches, characters cut by one.
TEST(RegexMatcher, MatchesDoNotDependOnHowTheTextIsScanned) {
    std::string mixed;
    // Every third unit is XIA (k = 0, 3, …, 699: 234 of them), so the text holds 700 characters.
    // The empty pattern then matches 701 times, once before each character and once at the end.
    for (int k = 0; k < 700; ++k) {
        mixed += (k % 3 == 0) ? XIA : "a";
    }
    RegexMatcher m;
    ASSERT_TRUE(m.execute("", mixed));
    EXPECT_EQ(m.matchCount(), 701);
    ASSERT_TRUE(m.execute(XIA, mixed));
    EXPECT_EQ(m.matchCount(), 234);
    // A run of 1000 a's crosses stretch ends yet stays one match of 1000 bytes.
    ASSERT_TRUE(m.execute("a+", std::string(1000, 'a') + "b" + std::string(300, 'a')));
    ASSERT_EQ(m.matchCount(), 2);
    EXPECT_EQ(m.matchText(1).size(), 1000u);
    ASSERT_TRUE(m.execute("b", std::string(255, 'a') + "bb" + std::string(254, 'a') + "b"));
    EXPECT_EQ(m.matchCount(), 3);
    // The line feed comes 600 bytes in, and ^ still anchors right after it.
    ASSERT_TRUE(m.execute("^a", std::string(600, 'b') + "\na"));
    EXPECT_EQ(m.matchCount(), 1);
    // Without global, the first match is found even though it lies past the first stretch.
    ASSERT_TRUE(m.execute("a", std::string(600, 'b') + "a", {}, {}, false));
    EXPECT_EQ(m.matchCount(), 1);
}

// Many records on one long line, as minified pages come: every record is found, and an
// unfinished record start repeated over a whole line neither hangs nor finds anything.
TEST(RegexMatcher, LongLines) {
    // There are 20000 records on one line. The last record's groups and position show that none
    // was lost or shifted.
    std::string page;
    for (int k = 0; k < 20000; ++k) {
        page += R"({"title":")" XIA + std::to_string(k) + R"(","url":"http://a/)" +
                std::to_string(k) + R"("}')";
    }
    RegexMatcher m;
    ASSERT_TRUE(m.execute(kResultPattern, page));
    ASSERT_EQ(m.matchCount(), 20000);
    EXPECT_EQ(m.subMatch(20000, 1), XIA "19999");
    EXPECT_EQ(m.subMatch(20000, 2), "http://a/19999");
    int position = 0;
    m.subMatchText(20000, 2, &position);
    EXPECT_EQ(page.substr(static_cast<std::size_t>(position), 14), "http://a/19999");

    // There are 50000 record starts and a single closing at the end. The lazy address group of the
    // first start runs on to that closing, so the one match covers the whole text, as in the
    // "record without the closing quote" case.
    std::string hostile;
    for (int k = 0; k < 50000; ++k) {
        hostile += R"({"title":"x","url":")";
    }
    hostile += R"("}')";
    EXPECT_TRUE(m.execute(kResultPattern, hostile));
    EXPECT_EQ(m.matchCount(), 1);
}

}  // namespace
}  // namespace varnook::frame
