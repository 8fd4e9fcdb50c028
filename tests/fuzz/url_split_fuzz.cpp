// The music client's URL split and the frame's wire form take any URL text. The host carries
// no ASCII capital and no "/" or ":" of its own, the path is the URL's own tail from a "/",
// a URL without a port reads as 80, and the wire form is printable ASCII that keeps every
// printable ASCII byte of the URL.
//
// Input: the URL.
#include <cstdlib>
#include <string>

#include "engine_frame/wire_url.h"
#include "engines/music_search/http_request_client.h"

using varnook::engines::HttpRequestClient;

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void checkSplit(const std::string& url) {
    const std::string host = HttpRequestClient::urlHost(url);
    const int port = HttpRequestClient::urlPort(url);
    const std::string path = HttpRequestClient::urlPath(url);

    check(host.size() <= url.size());
    // Single-byte characters of the host: no capital, no "/" and no ":" (the split stops at
    // them); the second byte of a double-byte character may be anything.
    for (std::size_t k = 0; k < host.size(); ++k) {
        const auto c = static_cast<unsigned char>(host[k]);
        if (c >= 0x80) {
            ++k;
            continue;
        }
        check(!(c >= 'A' && c <= 'Z') && c != '/' && c != ':');
    }
    check(path == "/" || (path.starts_with('/') && url.ends_with(path)));

    // Without a colon anywhere there is no port text: the default.
    const bool hasColon = url.find(':') != std::string::npos;
    if (!hasColon) {
        check(port == 80);
    }
}

void checkWire(const std::string& url) {
    const std::string wire = varnook::frame::toWireUrl(url);
    bool printable = true;
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        printable = printable && c > 0x20 && c < 0x7F;
    }
    for (const char ch : wire) {
        const auto c = static_cast<unsigned char>(ch);
        check(c > 0x20 && c < 0x7F);
    }
    if (printable) {
        check(wire == url);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    checkSplit(url);
    checkWire(url);
    return 0;
}
