#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "engine_frame/wait_limits.h"

namespace varnook::engines {

// The music plug-in's own HTTP client: one GET or POST with its own header block, read to the
// end of the body. Every call is self-contained (its own curl handle, closed before it returns)
// and blocks the calling thread. It never throws; the empty text is its only sign of failure.
class HttpRequestClient {
public:
    static constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

    // Connecting may take frame::waitLimits().connect, an exchange in which no byte is
    // received or sent for frame::waitLimits().silence ends there (18 s each), and one still
    // going after frame::waitLimits().transfer (120 s) ends too: the page fetcher's limits,
    // which the same environment variables lower. A body over frame::kMaxBodyBytes, the page
    // fetcher's cap, fails the request.
    HttpRequestClient();
    // `timeout` for the connect and silence limits; only tests that need a stalled exchange to
    // end quickly use it.
    explicit HttpRequestClient(std::chrono::milliseconds timeout);
    // Other limits than the environment's, for tests.
    explicit HttpRequestClient(const frame::WaitLimits& limits);

    // Sends one request for `url` ("http://host[:port]/path?query"; the scheme may be left out)
    // and returns the response body up to its first zero byte, whatever the status; the empty
    // text when nothing came back, or when the body went over its cap. An exchange ended early
    // (by silence, its transfer limit or a broken connection) gives what came before the end.
    // Why a request failed goes to the host as a note (run_notes.h).
    //
    // A null pointer or std::nullopt leaves a parameter out, which is not the same as giving
    // it empty:
    //   method           in and out. Only POST (any letter case, kept as written) is honoured;
    //                    anything else, left out included, is sent as GET, and a given method
    //                    then holds "GET".
    //   proxy            "host:port" of an HTTP proxy, used only when given (an empty one names
    //                    no proxy, so the request goes direct); when left out the request
    //                    always goes direct, whatever the environment's proxy variables say.
    //   headers          in and out: raw header lines, each "Name: value\r\n". The default
    //                    Accept, Referer and Accept-Language lines are appended unless the
    //                    block already contains "Accept: ", "Referer: " or
    //                    "Accept-Language: " (ASCII case ignored); a POST with a non-empty
    //                    body also gets Content-Type and Content-Length. Afterwards it holds
    //                    the block that was sent.
    //   body             sent with a POST; ignored for GET.
    //   responseHeaders  when given, receives the whole raw header block of the final
    //                    response (status line to the closing empty line); empty when no
    //                    response came.
    std::string request(std::string_view url, std::string* method = nullptr,
                        std::optional<std::string_view> proxy = std::nullopt,
                        std::string* headers = nullptr,
                        std::optional<std::string_view> body = std::nullopt,
                        std::string* responseHeaders = nullptr) const;

    // The host part of the URL, ASCII letters in lower case.
    static std::string urlHost(std::string_view url);
    // The port written in the URL (read as a decimal number, truncated; text that does not
    // start with a number reads as 0, and "host:" gives 0), or 80 when none is written.
    // Port 0 means 80 when connecting.
    static int urlPort(std::string_view url);
    // The path with its query, from the first "/" after the host; "/" when there is none.
    static std::string urlPath(std::string_view url);

private:
    frame::WaitLimits m_limits;
};

}  // namespace varnook::engines
