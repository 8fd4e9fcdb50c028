#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine_frame/transfer.h"
#include "engine_frame/wait_limits.h"

namespace varnook::frame {

// One blocking HTTP GET of a URL, for the engines that read web pages.
//
// The URL is a code page 936 text as the engine built it; it may hold a raw space and code
// page 936 characters. On the wire it is UTF-8 with every byte that a URL cannot carry
// percent-encoded (see toWireUrl). Redirects are followed (at most 20), the standard proxy
// variables are honoured. Connecting may take FetchLimits::connect, and an exchange in which
// no byte arrives or leaves for FetchLimits::silence ends there, as a failed fetch, so that a
// server which accepts and never answers cannot hold an engine for ever (18 s each, unless
// the environment lowers them: wait_limits.h); a fetch still going after
// FetchLimits::transfer (120 s), and a body over FetchLimits::maxBodyBytes, fail the fetch
// too. No request header of its own. An error page's
// body comes back like any other; its status, and why a fetch failed, go to the host as notes
// (run_notes.h). Only http and https are fetched, also at the end of a redirect: a page can
// never lead the fetcher to a local file. Safe to call from several threads at once; each
// thread keeps its own connection. The exchange itself is the frame's transfer (transfer.h).

struct FetchLimits {
    std::chrono::milliseconds connect = waitLimits().connect;
    std::chrono::milliseconds silence = waitLimits().silence;
    std::chrono::milliseconds transfer = waitLimits().transfer;
    std::size_t maxBodyBytes = kMaxBodyBytes;
};

class PageFetcher {
public:
    // One fetch as it went: the body's bytes (empty when nothing could be fetched), the
    // HTTP status of the last response (0 when none came), and the address the body came
    // from: the request's, as it went on the wire, or the last redirect's (empty when the
    // fetch failed). Relative addresses in the body are relative to that one.
    struct Response {
        std::string body;
        long status = 0;
        std::string url;
    };

    // Never throws. Only tests pass other limits than the defaults.
    static Response fetch(std::string_view url, const FetchLimits& limits = {});

    // fetch's body alone.
    static std::string fetchBody(std::string_view url, const FetchLimits& limits = {});

    // fetchBody, cut at the first zero byte, converted from UTF-8 to code page 936.
    static std::string fetchPageText(std::string_view url, const FetchLimits& limits = {});
};

}  // namespace varnook::frame
