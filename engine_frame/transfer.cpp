#include "engine_frame/transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "engine_frame/finish_request.h"
#include "engine_frame/transport_failure.h"

namespace varnook::frame {
namespace {

// curl_global_init is not thread-safe and must run before the first handle. Every engine run is
// a runner process of its own, but a plug-in may fetch from threads it starts itself, so the
// first transfer of the process does it, under a once flag.
bool curlReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

struct EasyHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

bool appendLine(HeaderList& list, const std::string& line) {
    curl_slist* head = curl_slist_append(list.get(), line.c_str());
    if (head == nullptr) {
        return false;
    }
    // curl_slist_append returns the old head unless the list was empty.
    (void)list.release();
    list.reset(head);
    return true;
}

// What arrives while the exchange runs, and its clock: when it started and when the last byte
// came or went, against the transfer and silence limits.
struct Exchange {
    std::string body;
    std::size_t cap = 0;
    bool overCap = false;
    std::string headerBlock;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point lastActivity;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    std::chrono::milliseconds silence{0};
    std::chrono::milliseconds transferLimit{0};
    bool tooLong = false;
    bool finishing = false;
};

// Returning less than was offered makes libcurl abort the transfer, which is what a body over
// its cap or an allocation failure should do: the transfer fails rather than grow without
// bound.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* userdata) noexcept {
    auto* exchange = static_cast<Exchange*>(userdata);
    const std::size_t bytes = size * count;
    if (bytes > exchange->cap - std::min(exchange->cap, exchange->body.size())) {
        exchange->overCap = true;
        return 0;
    }
    try {
        exchange->body.append(data, bytes);
    } catch (...) {
        return 0;
    }
    exchange->lastActivity = std::chrono::steady_clock::now();
    return bytes;
}

std::size_t appendHeaderLine(char* data, std::size_t size, std::size_t count,
                             void* userdata) noexcept {
    auto* exchange = static_cast<Exchange*>(userdata);
    const std::string_view line(data, size * count);
    try {
        // A status line starts a new response (after an interim 1xx): keep the final one only.
        if (line.starts_with("HTTP/")) {
            exchange->headerBlock.clear();
        }
        exchange->headerBlock.append(line);
    } catch (...) {
        return 0;
    }
    exchange->lastActivity = std::chrono::steady_clock::now();
    return line.size();
}

// libcurl calls this at least once a second while a transfer runs (and the finish request's
// signal wakes its wait at once); a non-zero answer ends it.
int endAfterSilenceOrTooLong(void* userdata, curl_off_t, curl_off_t down, curl_off_t,
                             curl_off_t up) noexcept {
    auto* exchange = static_cast<Exchange*>(userdata);
    if (finishRequested()) {
        exchange->finishing = true;
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - exchange->started >= exchange->transferLimit) {
        exchange->tooLong = true;
        return 1;
    }
    if (down != exchange->lastDown || up != exchange->lastUp) {
        exchange->lastDown = down;
        exchange->lastUp = up;
        exchange->lastActivity = now;
        return 0;
    }
    return now - exchange->lastActivity >= exchange->silence ? 1 : 0;
}

template <typename T>
bool setOption(CURL* handle, CURLoption option, T value) {
    return curl_easy_setopt(handle, option, value) == CURLE_OK;
}

bool restrictSchemes(CURL* h, Schemes schemes) {
#if LIBCURL_VERSION_NUM >= 0x075500  // 7.85.0
    const char* const names = schemes == Schemes::Http ? "http" : "http,https";
    return setOption(h, CURLOPT_PROTOCOLS_STR, names) &&
           setOption(h, CURLOPT_REDIR_PROTOCOLS_STR, names);
#else
    const long mask =
        schemes == Schemes::Http ? CURLPROTO_HTTP : (CURLPROTO_HTTP | CURLPROTO_HTTPS);
    return setOption(h, CURLOPT_PROTOCOLS, mask) && setOption(h, CURLOPT_REDIR_PROTOCOLS, mask);
#endif
}

bool setTarget(CURL* h, const TransferRequest& request) {
    return setOption(h, CURLOPT_URL, request.url.c_str()) && restrictSchemes(h, request.schemes) &&
           (!request.followRedirects || (setOption(h, CURLOPT_FOLLOWLOCATION, 1L) &&
                                         setOption(h, CURLOPT_MAXREDIRS, kMaxRedirects))) &&
           (!request.pathAsIs || setOption(h, CURLOPT_PATH_AS_IS, 1L)) &&
           (!request.refuseUserInUrl || setOption(h, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L)) &&
           (!request.http11Only ||
            setOption(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
}

bool setProxy(CURL* h, const TransferRequest& request) {
    switch (request.proxyChoice) {
        case ProxyChoice::Environment:
            return true;
        case ProxyChoice::Direct:
            // An empty proxy text turns the environment's off, and every host is exempt too.
            return setOption(h, CURLOPT_PROXY, "") && setOption(h, CURLOPT_NOPROXY, "*");
        case ProxyChoice::Given:
            return setOption(h, CURLOPT_PROXY, request.proxy.c_str()) &&
                   setOption(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP)) &&
                   setOption(h, CURLOPT_NOPROXY, "");
    }
    return false;
}

bool setMethod(CURL* h, const TransferRequest& request) {
    if (!request.post) {
        return setOption(h, CURLOPT_HTTPGET, 1L);
    }
    const TransferRequest::Post& post = *request.post;
    // The body's data is never a null pointer: libcurl would read a null one from standard
    // input. libcurl writes "POST" itself; a verb in other letter case goes out as written.
    return setOption(h, CURLOPT_POST, 1L) &&
           setOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post.body.size())) &&
           setOption(h, CURLOPT_POSTFIELDS, post.body.c_str()) &&
           (post.verb == "POST" || setOption(h, CURLOPT_CUSTOMREQUEST, post.verb.c_str()));
}

bool setHeaders(CURL* h, const TransferRequest& request, curl_slist* lines) {
    return (lines == nullptr || setOption(h, CURLOPT_HTTPHEADER, lines)) &&
           (request.userAgent.empty() ||
            setOption(h, CURLOPT_USERAGENT, request.userAgent.c_str()));
}

bool setCallbacks(CURL* h, const TransferRequest& request, Exchange& exchange) {
    return setOption(h, CURLOPT_NOSIGNAL, 1L) &&
           setOption(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.limits.connect.count())) &&
           setOption(h, CURLOPT_NOPROGRESS, 0L) &&
           setOption(h, CURLOPT_XFERINFOFUNCTION, &endAfterSilenceOrTooLong) &&
           setOption(h, CURLOPT_XFERINFODATA, &exchange) &&
           setOption(h, CURLOPT_WRITEFUNCTION, &appendBody) &&
           setOption(h, CURLOPT_WRITEDATA, &exchange) &&
           (!request.keepResponseHeaders ||
            (setOption(h, CURLOPT_HEADERFUNCTION, &appendHeaderLine) &&
             setOption(h, CURLOPT_HEADERDATA, &exchange)));
}

TransferEnd endOf(CURLcode code, const Exchange& exchange) {
    if (code == CURLE_OK) {
        return TransferEnd::Done;
    }
    if (exchange.finishing) {
        return TransferEnd::Finishing;
    }
    if (exchange.overCap) {
        return TransferEnd::OverCap;
    }
    return exchange.tooLong ? TransferEnd::TooLong : TransferEnd::Failed;
}

// Where the body came from: libcurl's copy of the last address, or the request's own.
std::string effectiveUrl(CURL* h, const TransferRequest& request) {
    const char* url = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr) {
        return request.url;
    }
    return url;
}

TransferResponse perform(CURL* h, const TransferRequest& request, curl_slist* lines) {
    Exchange exchange;
    exchange.cap = request.maxBodyBytes;
    exchange.silence = request.limits.silence;
    exchange.transferLimit = request.limits.transfer;
    if (!setTarget(h, request) || !setProxy(h, request) || !setMethod(h, request) ||
        !setHeaders(h, request, lines) || !setCallbacks(h, request, exchange)) {
        return {};
    }
    exchange.started = std::chrono::steady_clock::now();
    exchange.lastActivity = exchange.started;
    const CURLcode code = curl_easy_perform(h);
    TransferResponse response;
    response.end = endOf(code, exchange);
    response.curlCode = code;
    if (response.end == TransferEnd::Done) {
        if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status) != CURLE_OK) {
            response.status = 0;
        }
        response.url = effectiveUrl(h, request);
    }
    response.body = std::move(exchange.body);
    response.headerBlock = std::move(exchange.headerBlock);
    return response;
}

CURL* threadHandle() {
    thread_local EasyHandle handle(curl_easy_init());
    return handle.get();
}

// Clears every option when a transfer on a kept handle ends, so that the handle keeps no
// pointer into that transfer's buffers and the next one starts from the defaults.
struct ResetAfterTransfer {
    CURL* handle;
    ~ResetAfterTransfer() { curl_easy_reset(handle); }
};

}  // namespace

TransferResponse transfer(const TransferRequest& request) {
    // Not one more exchange once the run is to finish.
    if (finishRequested() || !curlReady()) {
        return {};
    }
    // Declared before the handle, so that the handle lets go of the lines first.
    HeaderList lines;
    for (const std::string& line : request.headerLines) {
        if (!appendLine(lines, line)) {
            return {};
        }
    }
    if (request.connection == Connection::KeptByThread) {
        CURL* const h = threadHandle();
        if (h == nullptr) {
            return {};
        }
        const ResetAfterTransfer reset{h};
        return perform(h, request, lines.get());
    }
    const EasyHandle handle(curl_easy_init());
    if (!handle) {
        return {};
    }
    return perform(handle.get(), request, lines.get());
}

std::optional<RunNote> failureNote(const TransferResponse& response,
                                   std::chrono::milliseconds transferLimit) {
    switch (response.end) {
        case TransferEnd::OverCap:
            return RunNote{NoteKind::Fail, std::string(kBodyOverCapText)};
        case TransferEnd::TooLong:
            return RunNote{NoteKind::Fail, transferTooLongText(transferLimit)};
        case TransferEnd::Failed:
            return RunNote{NoteKind::Fail, transportFailureText(response.curlCode)};
        case TransferEnd::NotStarted:
        case TransferEnd::Done:
        case TransferEnd::Finishing:
            break;
    }
    return std::nullopt;
}

}  // namespace varnook::frame
