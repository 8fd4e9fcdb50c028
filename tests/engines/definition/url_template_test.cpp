// The request URL of a definition: what a template may hold, and what it becomes for a keyword.
#include "engines/definition/url_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_frame/code_page.h"

namespace varnook::engines {
namespace {

// The keyword is written in the page encoding and percent-encoded, keeping only ASCII letters,
// digits and "-._~", with a space as %20. In the template's own text, escapes and delimiters stay,
// but a space or Chinese is encoded in that same encoding, so "电影" gives three UTF-8 bytes per
// character and two in gbk.
TEST(UrlTemplate, ExpandsForAKeyword) {
    struct Case {
        const char* name;
        std::string url;
        std::string keyword;  // UTF-8
        PageEncoding encoding;
        std::string expected;
    };
    // Template with a single {keyword} and nothing else to replace.
    const std::string plain = "http://s.test/s?wd={keyword}";
    const Case cases[] = {
        {"ascii", plain, "ubuntu", PageEncoding::Utf8, "http://s.test/s?wd=ubuntu"},
        {"empty", plain, "", PageEncoding::Utf8, "http://s.test/s?wd="},
        {"Chinese in utf-8", plain, "电影", PageEncoding::Utf8,
         "http://s.test/s?wd=%E7%94%B5%E5%BD%B1"},
        {"Chinese in gbk", plain, "电影", PageEncoding::Gbk, "http://s.test/s?wd=%B5%E7%D3%B0"},
        {"what would change the query", plain, "C# & C++ 100%/a=b?", PageEncoding::Utf8,
         "http://s.test/s?wd=C%23%20%26%20C%2B%2B%20100%25%2Fa%3Db%3F"},
        {"unreserved characters stay", plain, "a-b.c_d~e09", PageEncoding::Utf8,
         "http://s.test/s?wd=a-b.c_d~e09"},
        {"twice", "https://s.test/{keyword}/s?q={keyword}", "x y", PageEncoding::Utf8,
         "https://s.test/x%20y/s?q=x%20y"},
        {"the template's own escapes and delimiters stay",
         "http://s.test/s?wd=site:pan.test%20{keyword}&rn=50#top", "k", PageEncoding::Utf8,
         "http://s.test/s?wd=site:pan.test%20k&rn=50#top"},
        {"a space and Chinese of the template, in utf-8",
         "http://s.test/s?wd=site:pan.test 电影{keyword}", "k", PageEncoding::Utf8,
         "http://s.test/s?wd=site:pan.test%20%E7%94%B5%E5%BD%B1k"},
        {"Chinese of the template, in gbk", "http://s.test/s?c=电影&wd={keyword}", "k",
         PageEncoding::Gbk, "http://s.test/s?c=%B5%E7%D3%B0&wd=k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Page 1 and offset 0 matter to none of these templates, which hold only {keyword}.
        EXPECT_EQ(expandUrlTemplate(c.url, c.keyword, c.encoding, 1, 0), c.expected);
    }
}

// Page and offset go in as plain decimal numbers, 3 and 100 here, with no encoding step.
TEST(UrlTemplate, PageAndOffsetAreDecimal) {
    EXPECT_EQ(expandUrlTemplate("http://s.test/{page}/s?q={keyword}&pn={offset}", "k",
                                PageEncoding::Utf8, 3, 100),
              "http://s.test/3/s?q=k&pn=100");
    // placeholdersOf only reports which placeholders appear, so page is false for a template
    // naming {keyword} and {offset}.
    const UrlPlaceholders found = placeholdersOf("http://s.test/s?q={keyword}&pn={offset}");
    EXPECT_TRUE(found.keyword);
    EXPECT_FALSE(found.page);
    EXPECT_TRUE(found.offset);
}

// checkUrlTemplate returns every problem in the order found, and an empty list when the template
// is fine. The scheme is matched without regard to case. One fault can bring a second, as an
// unclosed '{' also leaves no {keyword}.
TEST(UrlTemplate, ChecksWhatATemplateMayHold) {
    struct Case {
        const char* url;
        PageEncoding encoding;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"http://s.test/s?q={keyword}&p={page}&o={offset}", PageEncoding::Utf8, {}},
        {"HTTPS://s.test/{keyword}", PageEncoding::Utf8, {}},
        {"http://s.test/s?c=电影&q={keyword}", PageEncoding::Gbk, {}},
        {"www.s.test/s?q={keyword}",
         PageEncoding::Utf8,
         {"the url must start with http:// or https://"}},
        {"javascript:alert({keyword})",
         PageEncoding::Utf8,
         {"the url's scheme is 'javascript': only http and https are allowed"}},
        {"http:///s?q={keyword}", PageEncoding::Utf8, {"the url has no host after http://"}},
        {"http://{keyword}.s.test/",
         PageEncoding::Utf8,
         {"a placeholder cannot stand in the url's host"}},
        {"http://s.test/s?q={keyword",
         PageEncoding::Utf8,
         {"a '{' in the url is not closed by '}'", "the url has no {keyword}"}},
        {"http://s.test/s?q={keyword}}",
         PageEncoding::Utf8,
         {"a '}' in the url closes no placeholder"}},
        {"http://s.test/s?q={Keyword}",
         PageEncoding::Utf8,
         {"unknown placeholder {Keyword} in the url: the placeholders are {keyword}, {page} and "
          "{offset}",
          "the url has no {keyword}"}},
        {"http://s.test/s?q={keyword}\n",
         PageEncoding::Utf8,
         {"the url holds a control character"}},
        {"http://s.test/s?c=😀&q={keyword}",
         PageEncoding::Gbk,
         {"the url holds a character that gbk cannot write"}},
        {"http://s.test/s?q=fixed", PageEncoding::Utf8, {"the url has no {keyword}"}},
    };
    // The URL itself serves as the trace name, since these rows have none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(checkUrlTemplate(c.url, c.encoding), c.problems);
    }
}

}  // namespace
}  // namespace varnook::engines
