// The music search engine: keyword encoding, marker cutting, and whole searches against a
// loopback server standing in for the search service.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_frame/code_page.h"
#include "engine_frame/result_store.h"
#include "engines/music_search/music_search_engine.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/refusing_port.h"

namespace varnook {
namespace {

using engines::MusicSearchEndpoints;
using engines::MusicSearchEngine;
using frame::ResultStore;
using frame::utf8ToCp936;
using test::LoopbackHttpServer;

constexpr char kSearchPath[] =
    "/fcgi-bin/multiple_music_search.fcg?p=1&catZhida=1&lossless=0&t=100&utf8=1&w=";
constexpr char kSongHost[] = "songs.example.test";
constexpr char kListStart[] = "<ol id=\"divsonglist\" >";
constexpr char kListEnd[] = "<div id=\"pager\" style=\"display:none;\">";

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VARNOOK_TEST_DATA_DIR) + "/fixtures/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The code page 936 title for keyword, singer and album written in UTF-8.
std::string title(const std::string& keyword, const std::string& singer, const std::string& album) {
    return utf8ToCp936("《" + keyword + "》,演唱者:" + singer + ",来自专辑:" + album);
}

std::string address(const std::string& songId) {
    return std::string("http://") + kSongHost + "/i/song.html?songid=" + songId + "&source=qq";
}

// Runs one search for `keyword` (code page 936) against a server answering `page`.
struct SearchRun {
    int result = 0;
    ResultStore store;
    std::vector<test::HttpRequest> requests;
    std::string url;
};

SearchRun searchAgainst(const std::string& page, const std::string& keyword) {
    LoopbackHttpServer server(LoopbackHttpServer::reply(LoopbackHttpServer::response(200, page)));
    SearchRun run;
    run.store.appendTitle("left over");
    run.store.appendAddress("left over");
    const MusicSearchEngine engine({server.hostPort(), kSongHost});
    run.result = engine.search(keyword, run.store);
    run.requests = server.requests();
    run.url = server.baseUrl() + kSearchPath + MusicSearchEngine::encodeKeyword(keyword);
    return run;
}

std::string songList(const std::string& inside) {
    return kListStart + inside + kListEnd;
}

TEST(MusicSearchEngine, EncodesTheKeywordForTheQuery) {
    struct Case {
        std::string keyword;
        std::string encoded;
    };
    const Case cases[] = {
        {"\xD2\xF4\xC0\xD6 mp3", "%E9%9F%B3%E4%B9%90 mp3"},  // 音乐 mp3
        {"a+b", "a%2Bb"},
        {"100%", "100%25"},
        {"x-y_z", "x%2Dy%5Fz"},
        {"a\tb", "a%09b"},
        {"\n\r", "%0A%0D"},
        {"AZaz09 ", "AZaz09 "},
        {"!/:@[`{~", "%21%2F%3A%40%5B%60%7B%7E"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(MusicSearchEngine::encodeKeyword(c.keyword), c.encoded);
    }
}

TEST(MusicSearchEngine, TextBetweenInItsThreeModes) {
    struct Case {
        const char* name;
        std::string text, start, end, expected;
    };
    const Case cases[] = {
        {"after", "a<b>c<b>d", "<b>", "", "c<b>d"},
        {"after, start missing", "abc", "<b>", "", ""},
        {"before", "a<b>c<b>d", "", "<b>", "a"},
        {"before, end missing", "abc", "", "<b>", ""},
        {"between", "x title=\"name\" y=\"z\"", "title=\"", "\"", "name"},
        {"between, empty", "title=\"\"", "title=\"", "\"", ""},
        {"between, start missing", "name\"", "title=\"", "\"", ""},
        {"between, end missing", "title=\"name", "title=\"", "\"", ""},
        {"end only counts after the start", "\"title=\"n\"", "title=\"", "\"", "n"},
        {"both empty", "abc", "", "", "abc"},
        {"letter case counts", "TITLE=\"n\"", "title=\"", "\"", ""},
        // "<" as the second byte of a double-byte character is no marker.
        {"double-byte aware", "\x81<a>b", "<", ">", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MusicSearchEngine::textBetween(c.text, c.start, c.end), c.expected);
    }
}

TEST(MusicSearchEngine, MakesOneResultPerSongWithItsFallbacks) {
    const std::string keyword = "\xD2\xF4\xC0\xD6 mp3";  // 音乐 mp3
    const SearchRun run = searchAgainst(fixture("song_list.html"), keyword);

    EXPECT_EQ(run.result, 1);
    const std::vector<std::string> titles{
        title("音乐 mp3", "歌手甲", "专辑乙"),
        // 无 and a missing album title fall back to the unknown singer and album.
        title("音乐 mp3", "未知歌手", "未知专辑"),
        // Without a title of its own the singer is the next name: the album's.
        title("音乐 mp3", "专辑丙", "专辑丙"),
    };
    // The id comes from the first mid=", here the end of data-songmid.
    const std::vector<std::string> addresses{address("001A"), address("002B"), address("003C")};
    EXPECT_EQ(run.store.titles(), titles);
    EXPECT_EQ(run.store.addresses(), addresses);
    // The fallbacks in code page 936 as bytes: 未知歌手, 未知专辑.
    EXPECT_NE(run.store.titles()[1].find("\xCE\xB4\xD6\xAA\xB8\xE8\xCA\xD6"), std::string::npos);
    EXPECT_NE(run.store.titles()[1].find("\xCE\xB4\xD6\xAA\xD7\xA8\xBC\xAD"), std::string::npos);
}

TEST(MusicSearchEngine, SendsOneGetWithTheUrlAlone) {
    const std::string keyword = "\xD2\xF4\xC0\xD6 mp3";  // 音乐 mp3
    const SearchRun run = searchAgainst(songList(""), keyword);

    ASSERT_EQ(run.requests.size(), 1u);
    const test::HttpRequest& r = run.requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, std::string(kSearchPath) + "%E9%9F%B3%E4%B9%90%20mp3");
    // The default block alone; the Referer is the URL as built, its space unencoded.
    EXPECT_EQ(r.header("Referer"), run.url);
    EXPECT_EQ(r.header("Accept-Language"), "zh-cn");
    EXPECT_EQ(r.header("Content-Type"), "");
    EXPECT_EQ(r.body, "");
}

TEST(MusicSearchEngine, EmptyKeywordEndsTheUrlInW) {
    const SearchRun run = searchAgainst(songList(""), "");
    ASSERT_EQ(run.requests.size(), 1u);
    EXPECT_EQ(run.requests[0].target, kSearchPath);
}

// The request asks for UTF-8, so the answer is read as UTF-8 whatever it holds: a byte that
// is not UTF-8 becomes "?" where it stands and spoils nothing around it.
TEST(MusicSearchEngine, AnswerIsReadAsUtf8WhateverItHolds) {
    const std::string clean = fixture("song_list.html");
    const std::size_t singer = clean.find("歌手甲\">");
    ASSERT_NE(singer, std::string::npos);
    struct Case {
        const char* name;
        std::string page;
        std::string firstTitle;
    };
    const Case cases[] = {
        {"a stray byte in the head", "<!-- \xFF -->" + clean, title("k", "歌手甲", "专辑乙")},
        {"cut inside a character at the end", clean + "\xE4\xB8", title("k", "歌手甲", "专辑乙")},
        {"a stray byte inside a name",
         clean.substr(0, singer) + "歌\x80手甲" +
             clean.substr(singer + std::string("歌手甲").size()),
         title("k", "歌?手甲", "专辑乙")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(frame::isValidUtf8(c.page));
        const SearchRun run = searchAgainst(c.page, "k");
        ASSERT_EQ(run.store.size(), 3u);
        EXPECT_EQ(run.store.titles()[0], c.firstTitle);
        EXPECT_EQ(run.store.titles()[1], title("k", "未知歌手", "未知专辑"));
        EXPECT_EQ(run.store.addresses(),
                  (std::vector<std::string>{address("001A"), address("002B"), address("003C")}));
    }

    // An answer in code page 936 is no UTF-8 either: its names are lost to "?", never passed
    // on as bytes of another code page; the songs themselves are found.
    const SearchRun cp936 = searchAgainst(utf8ToCp936(clean), "k");
    ASSERT_EQ(cp936.store.size(), 3u);
    EXPECT_EQ(cp936.store.addresses()[0], address("001A"));
    EXPECT_EQ(cp936.store.titles()[0].find(utf8ToCp936("歌手甲")), std::string::npos);
}

TEST(MusicSearchEngine, SongListEdges) {
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"list ending in the separator loses its last song",
         songList("<li mid=\"1\"></li><li mid=\"2\"></li>"),
         {"1"}},
        {"any text after the last separator keeps every song",
         songList("<li mid=\"1\"></li><li mid=\"2\"></li>\n"),
         {"1", "2"}},
        {"one piece only, no separator", songList("<li mid=\"1\">"), {}},
        {"one piece only, then the separator", songList("<li mid=\"1\"></li>"), {}},
        {"empty pieces between separators add nothing",
         songList("<li mid=\"1\"></li></li></li>\n"),
         {"1"}},
        {"no id quote", songList("<li mid=\"1</li>\n"), {}},
        {"no end marker", std::string(kListStart) + "<li mid=\"1\"></li>\n", {}},
        {"start marker in other letter case",
         "<OL id=\"divsonglist\" ><li mid=\"1\"></li>\n" + std::string(kListEnd),
         {}},
        {"no song list", "<html>nothing found</html>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchRun run = searchAgainst(c.page, "k");
        EXPECT_EQ(run.result, 1);
        std::vector<std::string> addresses;
        for (const std::string& id : c.ids) {
            addresses.push_back(address(id));
        }
        EXPECT_EQ(run.store.addresses(), addresses);
        EXPECT_EQ(run.store.titles().size(), addresses.size());
    }
}

TEST(MusicSearchEngine, FailedRequestLeavesAnEmptyStoreAndStillAnswersOne) {
    const test::RefusingPort refusing;
    ResultStore store;
    store.appendTitle("left over");
    store.appendAddress("left over");
    const MusicSearchEngine engine({refusing.hostPort(), kSongHost});
    EXPECT_EQ(engine.search("k", store), 1);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(store.addresses().empty());
}

}  // namespace
}  // namespace varnook
