// Definition files as the host reads them: the example that does what Avrel does, the
// defaults, and every fault a user can make, each named with its line.
#include "engines/definition/definition_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "engines/definition/definition_file.h"

namespace varnook::engines {
namespace {

// A request and results that are fine; cases put their fault around them.
const std::string kRequest = "[request]\nurl = \"http://s.test/s?q={keyword}\"\n";
const std::string kResults =
    "[results]\npattern = '<a href=\"(?<address>[^\"]*)\">(?<title>[^<]*)'\n";

std::string example() {
    // The macro's text is used as a directory and joined with the example file's name, so the test
    // reads the file from wherever the examples are kept.
    return std::string(VARNOOK_DEFINITION_EXAMPLES) + "/Avrel-definition.toml";
}

TEST(DefinitionParser, TheAvrelExampleReadsAsAvrelWorks) {
    const DefinitionParse parse = readDefinitionFile(example());
    // ASSERT ends the test when no definition came back, because the lines below dereference it;
    // the first problem is streamed to show why.
    ASSERT_TRUE(parse.definition) << describeProblem(parse.problems.front());
    const EngineDefinition& d = *parse.definition;
    EXPECT_EQ(d.site, "pan.baidu.com");
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.encoding, PageEncoding::Utf8);
    // The url is kept as written: its placeholders are not replaced and its %20 escape is not
    // decoded when parsing.
    EXPECT_EQ(d.url, "http://www.baidu.com/s?wd=site:pan.baidu.com%20{keyword}&pn={offset}&rn=50");
    EXPECT_EQ(d.firstPage, 1);
    EXPECT_EQ(d.offsetStep, 50);
    EXPECT_EQ(d.maxPages, 100);
    EXPECT_EQ(d.nextPage, ">下一页");
    // The literal string ends in a quote of its own: '''...\''''.
    EXPECT_EQ(d.pattern, R"re(\{"title":"(?<title>.*?)","url":"(?<address>.*?)"}\')re");
    EXPECT_TRUE(d.ignoreCase);
    EXPECT_EQ(d.titleCut, "_免费");
    // Groups are numbered in the order the pattern opens them; here title comes first, so title is
    // 1 and address 2.
    EXPECT_EQ(d.titleGroup, 1);
    EXPECT_EQ(d.addressGroup, 2);
}

// Only url and pattern are given. Every other key must fall back to its default: first page 1,
// offset step 0, one page, UTF-8, and the optional keys absent or false.
TEST(DefinitionParser, OptionalKeysTakeTheirDefaults) {
    const DefinitionParse parse = parseDefinition(kRequest + kResults);
    ASSERT_TRUE(parse.definition);
    const EngineDefinition& d = *parse.definition;
    EXPECT_EQ(d.site, "");
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.encoding, PageEncoding::Utf8);
    EXPECT_EQ(d.firstPage, 1);
    EXPECT_EQ(d.offsetStep, 0);
    EXPECT_EQ(d.maxPages, 1);
    EXPECT_FALSE(d.nextPage);
    EXPECT_FALSE(d.ignoreCase);
    EXPECT_FALSE(d.titleCut);
    EXPECT_FALSE(d.stripTags);
    EXPECT_FALSE(d.decodeEntities);
    EXPECT_FALSE(d.baseUrl);
    // Numbered as the pattern opens them, whatever their order.
    EXPECT_EQ(d.addressGroup, 1);
    EXPECT_EQ(d.titleGroup, 2);
}

// The three keys are appended after the pattern, so they sit in the [results] table.
TEST(DefinitionParser, ReadsWhatBecomesOfTitlesAndAddresses) {
    const DefinitionParse parse = parseDefinition(
        kRequest + kResults +
        "strip_tags = true\ndecode_entities = true\nbase_url = \"https://pan.test/s/\"\n");
    ASSERT_TRUE(parse.definition) << describeProblem(parse.problems.front());
    EXPECT_TRUE(parse.definition->stripTags);
    EXPECT_TRUE(parse.definition->decodeEntities);
    EXPECT_EQ(parse.definition->baseUrl, "https://pan.test/s/");
}

// Each case holds exactly one fault. The parse must give no definition, and its first problem must
// carry the expected line and words.
TEST(DefinitionParser, EachFaultIsLeftOutWithItsLineAndProblem) {
    struct Case {
        const char* name;
        std::string text;
        int line;
        std::string problem;
    };
    const Case cases[] = {
        {"not TOML", "site = \"pan.test\n" + kRequest + kResults, 1, "not valid TOML: "},
        {"a key twice", kRequest + "url = \"http://s.test/{keyword}\"\n" + kResults, 3,
         "not valid TOML: "},
        {"typo of a top key", "sit = \"pan.test\"\n" + kRequest + kResults, 1,
         "unknown key 'sit' (did you mean 'site'?)"},
        {"typo of a request key", kRequest + "max_page = 3\n" + kResults, 3,
         "unknown key 'max_page' in [request] (did you mean 'max_pages'?)"},
        {"typo of a results key", kRequest + kResults + "ignorecase = true\n", 5,
         "unknown key 'ignorecase' in [results] (did you mean 'ignore_case'?)"},
        {"a key nothing is close to", kRequest + kResults + "colour = 1\n", 5,
         "unknown key 'colour' in [results]"},
        {"typo of a table", "[reqest]\nurl = \"http://s.test/{keyword}\"\n" + kResults, 1,
         "unknown table [reqest] (did you mean 'request'?)"},
        {"no url", "[request]\nmax_pages = 1\n" + kResults, 1, "[request] has no 'url'"},
        {"no pattern", kRequest + "[results]\nignore_case = true\n", 3,
         "[results] has no 'pattern'"},
        {"no results table", "kind = 0\n" + kRequest, 3,
         "no [results] table (it holds the pattern)"},
        {"request not a table", "request = \"http://s.test/{keyword}\"\n" + kResults, 1,
         "'request' must be a table, [request]"},
        {"url not a text", "[request]\nurl = 5\n" + kResults, 2, "'url' must be a text in quotes"},
        {"pattern without the named groups", kRequest + "[results]\npattern = '<a>(.*?)</a>'\n", 4,
         "the pattern lacks the named groups (?<title>...) and (?<address>...)"},
        {"pattern without address", kRequest + "[results]\npattern = '<a>(?<title>.*?)</a>'\n", 4,
         "the pattern lacks the named group (?<address>...)"},
        {"pattern that does not compile",
         kRequest + "[results]\npattern = '(?<title>a)(?<address>[b'\n", 4,
         "the pattern does not compile: missing terminating ] for character class (at "
         "character 25)"},
        // ^, $ and \v reach PCRE2 rewritten; the place is still counted in the pattern as written.
        {"pattern that does not compile after rewritten parts",
         kRequest + "[results]\npattern = '^\\v(?<title>a)$(?<address>[b'\n", 4,
         "the pattern does not compile: missing terminating ] for character class (at "
         "character 29)"},
        {"empty pattern", kRequest + "[results]\npattern = ''\n", 4, "'pattern' is empty"},
        {"unknown placeholder", "[request]\nurl = \"http://s.test/s?q={query}\"\n" + kResults, 2,
         "unknown placeholder {query} in the url: the placeholders are {keyword}, {page} and "
         "{offset}"},
        {"not http", "[request]\nurl = \"ftp://s.test/{keyword}\"\n" + kResults, 2,
         "the url's scheme is 'ftp': only http and https are allowed"},
        {"a local file", "[request]\nurl = \"file:///etc/{keyword}\"\n" + kResults, 2,
         "the url's scheme is 'file': only http and https are allowed"},
        {"kind out of range", "kind = 2\n" + kRequest + kResults, 1,
         "'kind' must be 0 (rows are addresses) or 1 (page text)"},
        {"unknown encoding", "encoding = \"latin1\"\n" + kRequest + kResults, 1,
         "'encoding' must be \"utf-8\" or \"gbk\", not \"latin1\""},
        {"too many pages", kRequest + "max_pages = 101\nnext_page = \"next\"\n" + kResults, 3,
         "'max_pages' must be a whole number from 1 to 100"},
        {"no pages", kRequest + "max_pages = 0\n" + kResults, 3,
         "'max_pages' must be a whole number from 1 to 100"},
        {"pages as a text", kRequest + "max_pages = \"10\"\n" + kResults, 3,
         "'max_pages' must be a whole number from 1 to 100"},
        {"negative first page", kRequest + "first_page = -1\n" + kResults, 3,
         "'first_page' must be a whole number from 0 to 1000000000"},
        {"a flag as a text", kRequest + kResults + "ignore_case = \"yes\"\n", 5,
         "'ignore_case' must be true or false"},
        {"pages that would all be the same",
         kRequest + "max_pages = 5\nnext_page = \"next\"\n" + kResults, 3,
         "'max_pages' asks for more than one page, but every page's url would be the same: put "
         "{page} in the url, or {offset} with an 'offset_step'"},
        {"a zero character", "site = \"pan\\u0000test\"\n" + kRequest + kResults, 1,
         "'site' holds a zero character"},
        {"strip_tags as a text", kRequest + kResults + "strip_tags = \"yes\"\n", 5,
         "'strip_tags' must be true or false"},
        {"decode_entities as a number", kRequest + kResults + "decode_entities = 1\n", 5,
         "'decode_entities' must be true or false"},
        {"a base that is no web address", kRequest + kResults + "base_url = \"ftp://pan.test/\"\n",
         5,
         "'base_url' must be an absolute http or https address, such as "
         "\"https://pan.example.com/\""},
        {"a relative base", kRequest + kResults + "base_url = \"/s/\"\n", 5,
         "'base_url' must be an absolute http or https address, such as "
         "\"https://pan.example.com/\""},
        {"a base as a table", kRequest + kResults + "base_url = { host = \"x\" }\n", 5,
         "'base_url' must be a text in quotes"},
        {"a key that would drive a terminal", "\"a\\u001b[2J\" = 1\n" + kRequest + kResults, 1,
         "unknown key 'a\\x1b[2J'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DefinitionParse parse = parseDefinition(c.text);
        EXPECT_FALSE(parse.definition);
        ASSERT_FALSE(parse.problems.empty());
        EXPECT_EQ(parse.problems.front().line, c.line);
        const std::string& problem = parse.problems.front().text;
        // Expected words ending in ': ' are only a prefix, since what follows is the TOML reader's
        // own message, which the test does not pin down.
        if (c.problem.ends_with(": ")) {
            // rfind with position 0 finds a match only at the start, so the result is 0 exactly
            // when the problem begins with the expected words.
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;  // the parser's own words
        } else {
            EXPECT_EQ(problem, c.problem);
        }
    }
}

// Every fault is told, not only the first, in the order of the lines.
TEST(DefinitionParser, AllProblemsComeInLineOrder) {
    const DefinitionParse parse = parseDefinition(
        "kind = 7\n"
        "[request]\n"
        "url = \"gopher://s.test/{keyword}\"\n"
        "[results]\n"
        "pattern = '(?<title>x)'\n"
        "tittle_cut = \"_\"\n");
    ASSERT_EQ(parse.problems.size(), 4u);
    // describeProblem puts "line N: " before the problem's text.
    EXPECT_EQ(describeProblem(parse.problems[0]),
              "line 1: 'kind' must be 0 (rows are addresses) or 1 (page text)");
    EXPECT_EQ(parse.problems[1].line, 3);
    EXPECT_EQ(parse.problems[2].line, 5);
    EXPECT_EQ(describeProblem(parse.problems[3]),
              "line 6: unknown key 'tittle_cut' in [results] (did you mean 'title_cut'?)");
}

// The two mistakes made most often get a hint of what to write instead; other syntax errors
// get none.
TEST(DefinitionParser, SyntaxErrorsOfTheCommonMistakesComeWithAHint) {
    // Expected endings of the problem text, not whole messages, because the TOML reader's wording
    // comes first.
    const std::string quotes = "; hint: put text values in quotes";
    const std::string singleQuotes =
        "; hint: write patterns in single quotes, '...' or '''...''', where backslashes stay "
        "as written";
    const struct {
        const char* name;
        std::string text;
        int line;
        // Checked with ends_with, after the "not valid TOML: " prefix has been checked with rfind.
        std::string ending;  // of the problem's text
    } cases[] = {
        {"a text without quotes", "site = pan.example.com\n" + kRequest + kResults, 1, quotes},
        {"Chinese without quotes", kRequest + "next_page = 下一页\n" + kResults, 3, quotes},
        {"a pattern in double quotes",
         kRequest + "[results]\npattern = \"<a href=(?<address>\\S+)>(?<title>\\d+)\"\n", 4,
         singleQuotes},
        {"after Chinese", kRequest + "[results]\npattern = \"下载\\d\"\n", 4, singleQuotes},
        {"in a multi-line string",
         kRequest + "[results]\npattern = \"\"\"\n<a>(?<title>\\w+)\n\"\"\"\n", 5, singleQuotes},
        {"a pattern without quotes", kRequest + "[results]\npattern = \\d+\n", 4, singleQuotes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DefinitionParse parse = parseDefinition(c.text);
        // A syntax error stops the parse, so exactly one problem is expected, even where a hint is
        // added to it.
        ASSERT_EQ(parse.problems.size(), 1u);
        EXPECT_EQ(parse.problems[0].line, c.line);
        const std::string& problem = parse.problems[0].text;
        EXPECT_EQ(problem.rfind("not valid TOML: ", 0), 0u) << problem;
        EXPECT_TRUE(problem.ends_with(c.ending)) << problem;
    }
    // Other syntax errors: a malformed number, a capitalised boolean, an unclosed table header, an
    // unclosed string and an unclosed array. None of them may mention a hint.
    for (const std::string text : {"kind = 0x\n", "ignore_case = True\n", "[results\n",
                                   "site = \"unclosed\n", "kind = [1,\n"}) {
        SCOPED_TRACE(text);
        const DefinitionParse parse = parseDefinition(text + kRequest + kResults);
        ASSERT_FALSE(parse.problems.empty());
        EXPECT_EQ(parse.problems[0].text.find("hint"), std::string::npos) << parse.problems[0].text;
    }
}

// A missing path reports the system's error text after "cannot be opened: ". /dev/zero opens but
// is refused as not a regular file before any read, since reading it would yield zero bytes
// without end.
TEST(DefinitionFile, WhatIsNoDefinitionFileIsRefusedUnread) {
    EXPECT_EQ(describeProblem(readDefinitionFile("/nonexistent/X.toml").problems.at(0)),
              "cannot be opened: No such file or directory");
    EXPECT_EQ(describeProblem(readDefinitionFile("/dev/zero").problems.at(0)),
              "not a regular file");
}

}  // namespace
}  // namespace varnook::engines
