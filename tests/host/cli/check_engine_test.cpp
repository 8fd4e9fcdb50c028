// Varnook --check-engine FILE [KEYWORD] as a user runs it, and definitions in the engine folder
// of --list-engines and --search, against loopback servers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/loopback_http_server.h"
#include "tests/support/process_runner.h"
#include "tests/support/search_fixture.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using test::HttpRequest;
using test::LoopbackHttpServer;

// Without a display, and without any proxy of the machine: the URLs name the loopback server.
// Run in `cwd`, where the definition files are, with the engine folder `cwd`/Engine.
test::ProcessResult varnook(const fs::path& cwd, const std::vector<std::string>& args) {
    test::ProcessOptions options;
    options.workingDir = cwd;
    options.setEnv = {{"VARNOOK_ENGINE_DIR", (cwd / "Engine").string()}};
    options.unsetEnv = {"DISPLAY",    "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "http_proxy",
                        "HTTP_PROXY", "all_proxy",       "ALL_PROXY"};
    options.timeout = std::chrono::seconds(60);
    test::ProcessResult result = test::runProcess(test::kVarnook, args, options);
    // Where a part of the sandbox is not in force, Varnook says so first; the check's own
    // lines follow it.
    const std::string sandbox = "Varnook: sandbox of each engine run: ";
    if (result.err.starts_with(sandbox)) {
        result.err.erase(0, result.err.find('\n') + 1);
    }
    return result;
}

// A definition of the list pages of `server`: "<li><a href=ADDRESS>TITLE</a>".
std::string listDefinition(const std::string& baseUrl) {
    return "site = \"list.test\"\n"
           "[request]\n"
           "url = \"" +
           baseUrl +
           "/find?q={keyword}&p={page}\"\n"
           "max_pages = 3\n"
           "next_page = \"下一页\"\n"
           "[results]\n"
           "pattern = '<li><a href=(?<address>\\S+)>(?<title>[^<]*)</a>'\n"
           "title_cut = \" - \"\n";
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Twelve rows and a next page on the first page, one row on the second.
std::string listPage(bool first) {
    if (!first) {
        return "<li><a href=http://files.test/last>last</a>\n";
    }
    std::string body;
    for (int i = 0; i < 12; ++i) {
        body += "<li><a href=http://files.test/" + std::to_string(i) + ">电影 " +
                std::to_string(i) + " - 下载</a>\n";
    }
    return body + "<a href=/find?p=2>下一页</a>\n";
}

void serveList(const HttpRequest& request, int socket) {
    const bool first = request.target.find("p=1") != std::string::npos;
    LoopbackHttpServer::sendAll(socket, LoopbackHttpServer::response(200, listPage(first)));
}

TEST(CheckEngine, ProblemsArePrintedAsFileLineProblemWithExitTwo) {
    test::TempDir dir;
    writeFile(dir.path() / "Bad.toml",
              "kind = 3\n"
              "[request]\n"
              "url = \"http://s.test/s?q={query}\"\n"
              "[results]\n"
              "pattern = '(?<title>.*)'\n");
    const auto result = varnook(dir.path(), {"--check-engine", "Bad.toml", "kw"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Bad.toml:1: 'kind' must be 0 (rows are addresses) or 1 (page text)\n"
              "Bad.toml:3: unknown placeholder {query} in the url: the placeholders are "
              "{keyword}, {page} and {offset}\n"
              "Bad.toml:3: the url has no {keyword}\n"
              "Bad.toml:5: the pattern lacks the named group (?<address>...)\n");

    const auto missing = varnook(dir.path(), {"--check-engine", "Missing.toml"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "Missing.toml: cannot be opened: No such file or directory\n");
}

// A recursive TOML reader follows ~80 KB of nesting 40,000 levels deep and dies: in the probe
// runner, where the check reads the file, not in Varnook, which says so as the file's problem.
TEST(CheckEngine, ADefinitionThatBreaksItsReaderIsAProblemOfTheFile) {
    test::TempDir dir;
    std::string header = "a";
    for (int i = 1; i < 40000; ++i) {
        header += ".a";
    }
    writeFile(dir.path() / "Deep.toml", "[" + header + "]\n");
    const auto result = varnook(dir.path(), {"--check-engine", "Deep.toml", "kw"});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(result.out, "");
    // Its one line comes last (a sanitizer build's runner reports the overflow before it).
    ASSERT_TRUE(result.err.ends_with("\n")) << result.err;
    const std::size_t lastLine = result.err.rfind('\n', result.err.size() - 2) + 1;
    EXPECT_TRUE(result.err.substr(lastLine).starts_with("Deep.toml: ")) << result.err;
}

TEST(CheckEngine, AValidFileWithoutAKeywordFetchesNothing) {
    test::TempDir dir;
    LoopbackHttpServer server(serveList);
    writeFile(dir.path() / "List.toml", listDefinition(server.baseUrl()));
    const auto result = varnook(dir.path(), {"--check-engine", "List.toml"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "List.toml: a valid definition of the engine List\n");
    EXPECT_TRUE(server.requests().empty());
}

TEST(CheckEngine, AKeywordTriesTheFirstPage) {
    struct Case {
        const char* name;
        LoopbackHttpServer::Handler handler;
        bool refused;
        int exitCode;
        std::string report;  // after the request line
    };
    const Case cases[] = {
        {"rows", serveList, false, 0,
         "status:   HTTP 200\n"
         "body:     " +
             std::to_string(listPage(true).size()) +
             " bytes\n"
             "matches:  12\n"
             "  电影 0  http://files.test/0\n"
             "  电影 1  http://files.test/1\n"
             "  电影 2  http://files.test/2\n"
             "  电影 3  http://files.test/3\n"
             "  电影 4  http://files.test/4\n"
             "  电影 5  http://files.test/5\n"
             "  电影 6  http://files.test/6\n"
             "  电影 7  http://files.test/7\n"
             "  电影 8  http://files.test/8\n"
             "  电影 9  http://files.test/9\n"
             "  ... 2 more\n"
             "next page: found (\"下一页\")\n"},
        {"rows without the next page text",
         LoopbackHttpServer::reply(LoopbackHttpServer::response(200, listPage(false))), false, 0,
         "status:   HTTP 200\n"
         "body:     " +
             std::to_string(listPage(false).size()) +
             " bytes\n"
             "matches:  1\n"
             "  last  http://files.test/last\n"
             "next page: not found (\"下一页\"); a search reads only the first page\n"},
        {"a page without matches",
         LoopbackHttpServer::reply(LoopbackHttpServer::response(404, "<p>gone</p>")), false, 1,
         "status:   HTTP 404\n"
         "body:     11 bytes\n"
         "matches:  0\n"
         "next page: not found (\"下一页\"); a search reads only the first page\n"},
        {"no server", LoopbackHttpServer::reply(""), true, 1,
         "status:   no response (connection refused)\n"
         "body:     0 bytes\n"
         "matches:  0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::string baseUrl;
        {
            LoopbackHttpServer probe(LoopbackHttpServer::reply(""));
            baseUrl = probe.baseUrl();  // for "no server": nothing listens there any more
        }
        LoopbackHttpServer server(c.handler);
        if (!c.refused) {
            baseUrl = server.baseUrl();
        }
        writeFile(dir.path() / "List.toml", listDefinition(baseUrl));
        const auto result = varnook(dir.path(), {"--check-engine", "List.toml", "电影 C#"});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ(result.out,
                  "List.toml: a valid definition of the engine List\n"
                  "request:  " +
                      baseUrl + "/find?q=%E7%94%B5%E5%BD%B1%20C%23&p=1\n" + c.report);
        // The first page only, though it names a next one.
        EXPECT_LE(server.requests().size(), 1u);
        // Plain rows of absolute addresses give nothing to warn of.
        EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
    }
}

// Rows as a page writes them: markup and references in titles, a reference in an address,
// relative addresses. The check names the key for each that the definition does not set;
// where rows are page text, their address field is neither decoded nor resolved, so it gives
// no warning.
TEST(CheckEngine, RowsAsThePageWritesThemAreWarnedOfNamingTheKey) {
    const std::string page =
        "<li><a href=/topic/1><b>Cloud</b> 1</a></li>\n"
        "<li><a href=topic/2>Rock &#39;n&#39; Roll</a></li>\n"
        "<li><a href=http://files.test/3?a=1&amp;b=2>plain</a></li>\n";
    LoopbackHttpServer server(LoopbackHttpServer::reply(LoopbackHttpServer::response(200, page)));
    const std::string pageBase = server.baseUrl();
    const std::string tags =
        "Varnook: warning: titles shown hold markup tags (such as <b>); strip_tags = true "
        "removes them\n";
    const std::string entities =
        "Varnook: warning: rows shown hold HTML character references (such as &amp;); "
        "decode_entities = true decodes them\n";
    const std::string relative =
        "Varnook: warning: addresses shown are relative: they will be resolved against the "
        "page's address (base_url sets another base where that is not the right one)\n";
    struct Case {
        const char* name;
        std::string kind;
        std::string resultKeys;  // beside the pattern
        std::string rows;
        std::string warnings;
    };
    const Case cases[] = {
        {"rows of addresses", "0", "",
         "  <b>Cloud</b> 1  " + pageBase + "/topic/1\n" + "  Rock &#39;n&#39; Roll  " + pageBase +
             "/topic/2\n" + "  plain  http://files.test/3?a=1&amp;b=2\n",
         tags + entities + relative},
        {"rows of page text", "1", "",
         "  <b>Cloud</b> 1  /topic/1\n"
         "  Rock &#39;n&#39; Roll  topic/2\n"
         "  plain  http://files.test/3?a=1&amp;b=2\n",
         tags + entities},
        {"the keys set", "0",
         "strip_tags = true\ndecode_entities = true\nbase_url = \"http://files.test/dir/\"\n",
         "  Cloud 1  http://files.test/topic/1\n"
         "  Rock 'n' Roll  http://files.test/dir/topic/2\n"
         "  plain  http://files.test/3?a=1&b=2\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        writeFile(dir.path() / "Raw.toml",
                  "kind = " + c.kind + "\n[request]\nurl = \"" + pageBase +
                      "/find?q={keyword}\"\n[results]\n" + c.resultKeys +
                      "pattern = '<li><a href=(?<address>[^>\\s]*)>(?<title>.*?)</a></li>'\n");
        const auto result = varnook(dir.path(), {"--check-engine", "Raw.toml", "kw"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(result.out.ends_with("matches:  3\n" + c.rows)) << result.out;
        EXPECT_EQ(result.err, c.warnings);
    }
}

TEST(CheckEngine, KeywordsThatCannotBeSearchedAreRefused) {
    test::TempDir dir;
    writeFile(dir.path() / "List.toml", listDefinition("http://127.0.0.1:9"));
    EXPECT_EQ(varnook(dir.path(), {"--check-engine", "List.toml", ""}).exitCode, 2);
    // A keyword is refused only by an engine that cannot take it, naming the character as
    // --search does: this one reads its pages in gbk, which has no Hangul.
    writeFile(dir.path() / "Gbk.toml",
              "encoding = \"gbk\"\n" + listDefinition("http://127.0.0.1:9"));
    const auto hangul = varnook(dir.path(), {"--check-engine", "Gbk.toml", "a한"});
    EXPECT_EQ(hangul.exitCode, 2);
    EXPECT_NE(hangul.err.find("cannot be sent: U+D55C"), std::string::npos) << hangul.err;
    // A UTF-8 definition takes it (and fails only at the fetch: nothing listens there).
    const auto taken = varnook(dir.path(), {"--check-engine", "List.toml", "a한😀"});
    EXPECT_EQ(taken.exitCode, 1) << taken.err;
    EXPECT_NE(taken.out.find("/find?q=a%ED%95%9C%F0%9F%98%80&p=1"), std::string::npos) << taken.out;
}

// A definition in the engine folder is an engine of the command line like any plug-in.
TEST(CheckEngine, ListAndSearchTakeDefinitionsOfTheEngineFolder) {
    test::EngineFolder folder;
    LoopbackHttpServer server(serveList);
    folder.add("fake_basic", "Other");
    writeFile(folder.engines() / "List.toml", listDefinition(server.baseUrl()));
    writeFile(folder.engines() / "Broken.toml", "[request]\n");

    const auto list = varnook(folder.root(), {"--list-engines"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, "List\nOther\n");
    EXPECT_NE(
        list.err.find("left out engine Broken (" + (folder.engines() / "Broken.toml").string() +
                      "): line 1: [request] has no 'url'"),
        std::string::npos)
        << list.err;

    const auto search = varnook(folder.root(), {"--search", "kw", "--engine", "List"});
    EXPECT_EQ(search.exitCode, 0) << search.err;
    // The page's order, its first row first.
    std::string expected;
    for (int i = 0; i <= 11; ++i) {
        expected +=
            "电影 " + std::to_string(i) + "\t0\thttp://files.test/" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(search.out, expected + "last\t0\thttp://files.test/last\n");
    EXPECT_NE(search.err.find("List: 结果 13"), std::string::npos) << search.err;
    EXPECT_EQ(server.requests().size(), 2u);
}

// A Korean board in UTF-8: its rows for the keyword it was asked, a byte that is not UTF-8
// in one title.
void serveBoard(const HttpRequest& request, int socket) {
    const bool korean = request.target.find("q=%ED%95%9C%EA%B5%AD%EC%96%B4") != std::string::npos;
    const std::string body = korean ? "<li><a href=http://board.test/1>한국어 게시판 😀</a>\n"
                                      "<li><a href=http://board.test/2>a\xFF"
                                      "b</a>\n"
                                    : "";
    LoopbackHttpServer::sendAll(socket, LoopbackHttpServer::response(200, body));
}

// Text beyond code page 936 from the keyword to the output: a UTF-8 definition searches a
// Korean keyword and keeps its Korean titles; the plug-in beside it, which takes code page 936
// only, is skipped; a definition in gbk alone cannot take the keyword, and the search is
// refused naming the character.
TEST(CheckEngine, AUtf8DefinitionSearchesKoreanWhereThePluginIsSkipped) {
    test::EngineFolder folder;
    LoopbackHttpServer server(serveBoard);
    folder.add("fake_basic", "Plug");
    writeFile(folder.engines() / "Board.toml",
              "[request]\nurl = \"" + server.baseUrl() +
                  "/?q={keyword}\"\n[results]\n"
                  "pattern = '<li><a href=(?<address>\\S+)>(?<title>[^<]*)</a>'\n");
    writeFile(folder.engines() / "Gbk.toml",
              "encoding = \"gbk\"\n" + listDefinition(server.baseUrl()));

    const auto search =
        varnook(folder.root(), {"--search", "한국어", "--json", "--engine", "Board"});
    EXPECT_EQ(search.exitCode, 0) << search.err;
    EXPECT_EQ(search.out,
              "{\"engine\":\"Board\",\"title\":\"한국어 게시판 😀\",\"kind\":0,"
              "\"address\":\"http://board.test/1\"}\n"
              "{\"engine\":\"Board\",\"title\":\"a\uFFFDb\",\"kind\":0,"
              "\"address\":\"http://board.test/2\"}\n");

    fs::remove(folder.engines() / "Gbk.toml");
    const auto all = varnook(folder.root(), {"--search", "한국어"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_NE(all.err.find("Board: 结果 2, "), std::string::npos) << all.err;
    EXPECT_NE(all.err.find("Plug: 已跳过，无法发送 U+D55C, "), std::string::npos) << all.err;
    EXPECT_NE(all.out.find("한국어 게시판 😀\t0\thttp://board.test/1\n"), std::string::npos);

    writeFile(folder.engines() / "Gbk.toml",
              "encoding = \"gbk\"\n" + listDefinition(server.baseUrl()));
    const auto refused = varnook(folder.root(), {"--search", "한국어", "--engine", "Gbk"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.ends_with(
        "\nVarnook: the keyword holds a character that cannot be sent: U+D55C\n"))
        << refused.err;
    EXPECT_EQ(refused.out, "");
}

}  // namespace
}  // namespace varnook
