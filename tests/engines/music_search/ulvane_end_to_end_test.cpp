// The built Ulvane.so, loaded as the host loads it, searching against a stand-in for the music
// search service. The plug-in connects directly to its real host name on port 80, so the run
// happens in a private network whose /etc/hosts points that name at 127.0.0.1: nothing can
// leave the machine, and the product carries no switch for tests.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine_frame/code_page.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/private_network.h"

namespace varnook {
namespace {

using test::LoopbackHttpServer;
using test::PrivateNetworkRun;

using SearchFn = std::int32_t (*)(const char*);
using GetSizeFn = std::int32_t (*)();
using GetDataFn = const char* (*)(std::int32_t, std::int32_t);
using IsWebFn = std::int32_t (*)();

struct LibraryCloser {
    void operator()(void* handle) const { dlclose(handle); }
};

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VARNOOK_TEST_DATA_DIR) + "/fixtures/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares and describes; the empty text when equal.
std::string mismatch(const char* what, const std::string& got, const std::string& expected) {
    if (got == expected) {
        return {};
    }
    return std::string(what) + ": got \"" + got + "\", expected \"" + expected + "\"\n";
}

std::string text(const char* p) {
    return p ? p : "";
}

// Runs inside the private network: serve the fixture on port 80 and search through the plug-in.
std::string searchThroughPlugin(const std::string& page) {
    LoopbackHttpServer service(LoopbackHttpServer::reply(LoopbackHttpServer::response(200, page)),
                               80);
    const std::unique_ptr<void, LibraryCloser> library(
        dlopen(VARNOOK_BUILD_DIR "/Engine/Ulvane.so", RTLD_NOW | RTLD_LOCAL));
    if (!library) {
        return std::string("dlopen: ") + dlerror();
    }
    const auto search = reinterpret_cast<SearchFn>(dlsym(library.get(), "Search"));
    const auto getSize = reinterpret_cast<GetSizeFn>(dlsym(library.get(), "GetSize"));
    const auto getData = reinterpret_cast<GetDataFn>(dlsym(library.get(), "GetData"));
    const auto isWeb = reinterpret_cast<IsWebFn>(dlsym(library.get(), "IsWeb"));
    if (!search || !getSize || !getData || !isWeb) {
        return "an entry point is missing";
    }

    std::string faults;
    if (isWeb() != 0) {
        faults += "IsWeb is not 0\n";
    }
    const std::string keyword = "\xD2\xF4\xC0\xD6";  // 音乐
    if (search(keyword.c_str()) != 1) {
        faults += "Search did not answer 1\n";
    }
    if (getSize() != 3) {
        return faults + "GetSize: " + std::to_string(getSize()) + " results instead of 3";
    }
    faults += mismatch("title 0", text(getData(0, 0)),
                       frame::utf8ToCp936("《音乐》,演唱者:歌手甲,来自专辑:专辑乙"));
    faults += mismatch("address 0", text(getData(0, 1)),
                       "http://y.qq.com/i/song.html?songid=001A&source=qq");
    faults += mismatch("address 2", text(getData(2, 1)),
                       "http://y.qq.com/i/song.html?songid=003C&source=qq");

    const auto requests = service.requests();
    if (requests.size() != 1) {
        return faults + std::to_string(requests.size()) + " requests instead of 1";
    }
    const std::string path =
        "/fcgi-bin/multiple_music_search.fcg?p=1&catZhida=1&lossless=0&t=100&utf8=1&w="
        "%E9%9F%B3%E4%B9%90";
    faults += mismatch("request target", requests[0].target, path);
    faults += mismatch("Host", requests[0].header("Host"), "soso.music.qq.com");
    faults += mismatch("Referer", requests[0].header("Referer"), "http://soso.music.qq.com" + path);
    return faults;
}

TEST(UlvaneEndToEnd, SearchesTheServiceByItsHostNameAndListsTheSongs) {
    const std::string page = fixture("song_list.html");
    ASSERT_FALSE(page.empty());
    const PrivateNetworkRun run =
        test::runInPrivateNetwork("127.0.0.1 localhost\n127.0.0.1 soso.music.qq.com\n",
                                  [&page] { return searchThroughPlugin(page); });
    if (run.outcome == PrivateNetworkRun::Outcome::Unavailable) {
        GTEST_SKIP() << "no private network namespace here: " << run.message;
    }
    EXPECT_EQ(run.outcome, PrivateNetworkRun::Outcome::Passed) << run.message;
}

}  // namespace
}  // namespace varnook
