#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine_frame/run_note.h"
#include "engine_frame/wait_limits.h"

namespace varnook::frame {

// A body longer than kMaxBodyBytes ends its transfer as a failure: a page never grows without
// bound. Every client of an engine that reads whole answers holds to it.
inline constexpr std::size_t kMaxBodyBytes = 32u << 20;

// Enough for any honest chain of redirects; a loop ends as a failed transfer.
inline constexpr long kMaxRedirects = 20;

// The schemes a transfer may use, at its start and at the end of every redirect: never
// file://, nor any other scheme libcurl speaks.
enum class Schemes { Http, HttpAndHttps };

// The proxy a transfer goes through.
enum class ProxyChoice {
    Environment,  // as libcurl reads http_proxy, no_proxy and the like
    Direct,       // none, whatever the environment says
    Given,        // TransferRequest::proxy, an HTTP proxy; an empty text names none
};

// How long a transfer's connection lives.
enum class Connection {
    Fresh,  // opened for this transfer, closed before it returns
    // One per thread, kept between transfers: the pages of one search share a connection and
    // a resolved name instead of a new connection and resolver thread each.
    KeptByThread,
};

// One HTTP exchange as an engine wants it, the same for the page fetcher and the music
// engine's client; each fills in what makes it itself.
struct TransferRequest {
    struct Post {
        std::string verb = "POST";  // "POST" in any letter case, sent as written
        std::string body;
    };

    std::string url;  // as it goes on the wire
    Schemes schemes = Schemes::HttpAndHttps;
    bool followRedirects = false;  // up to kMaxRedirects
    ProxyChoice proxyChoice = ProxyChoice::Environment;
    std::string proxy;
    std::optional<Post> post;  // a GET without one
    // Lines without their line end; "Name:" alone keeps libcurl from writing that line.
    std::vector<std::string> headerLines;
    std::string userAgent;  // no User-Agent line when empty
    // For a service that wants its request exactly as built: the path not tidied, no user
    // name taken from the URL, HTTP/1.1 only.
    bool pathAsIs = false;
    bool refuseUserInUrl = false;
    bool http11Only = false;
    bool keepResponseHeaders = false;
    Connection connection = Connection::Fresh;
    WaitLimits limits = waitLimits();
    std::size_t maxBodyBytes = kMaxBodyBytes;
};

// How a transfer ended.
enum class TransferEnd {
    NotStarted,  // the run is to finish, or libcurl could not be set up: nothing went out
    Done,        // a whole response came, whatever its status
    Failed,      // libcurl gave up: TransferResponse::curlCode says why
    OverCap,     // the body went over its cap
    TooLong,     // the transfer limit ended it, a trickle that was never silent for long
    Finishing,   // the host asked the run to finish: no failure of the site's
};

struct TransferResponse {
    TransferEnd end = TransferEnd::NotStarted;
    int curlCode = 0;
    // What arrived, up to the cap, also when the transfer ended early.
    std::string body;
    // The last response's status and the address its body came from (the request's or the
    // last redirect's); only when Done.
    long status = 0;
    std::string url;
    // The final response's raw header block, status line to the closing empty line, when the
    // request keeps it; an interim 1xx response's block is dropped.
    std::string headerBlock;
};

// Runs one exchange to its end; blocks the calling thread. The connect limit bounds the
// connection, the silence limit an exchange in which no byte arrives or leaves, the transfer
// limit the whole. Safe from several threads at once. Throws nothing but std::bad_alloc.
TransferResponse transfer(const TransferRequest& request);

// The note (run_note.h) that tells the host why a transfer failed; none for one that did not
// fail: done, never started, or ended at the host's request.
std::optional<RunNote> failureNote(const TransferResponse& response,
                                   std::chrono::milliseconds transferLimit);

}  // namespace varnook::frame
