#include "engine_frame/page_fetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "engine_frame/code_page.h"
#include "engine_frame/finish_request.h"
#include "engine_frame/run_notes.h"
#include "engine_frame/transport_failure.h"
#include "engine_frame/wire_url.h"

namespace varnook::frame {
namespace {

// Enough for any honest chain of redirects; a loop ends as a failed fetch.
constexpr long kMaxRedirects = 20;

// curl_global_init is not thread-safe and must run before the first handle. Every engine run is
// a runner process of its own, but a plug-in may fetch from threads it starts itself, so the
// first fetch of the process does it, under a once flag.
bool curlReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

struct EasyHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

// The body as it arrives, up to its cap.
struct Body {
    std::string bytes;
    std::size_t cap = 0;
    bool overCap = false;
};

// Appends what arrives to the Body behind `userdata`. Returning less than was offered makes
// libcurl abort the transfer, which is what a body over its cap or an allocation failure
// should do: the fetch fails rather than grow without bound.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* userdata) {
    auto* body = static_cast<Body*>(userdata);
    const std::size_t bytes = size * count;
    if (bytes > body->cap - std::min(body->cap, body->bytes.size())) {
        body->overCap = true;
        return 0;
    }
    try {
        body->bytes.append(data, bytes);
    } catch (...) {
        return 0;
    }
    return bytes;
}

// The transfer's clock: when it started and when the last byte came or went, against the
// transfer and silence limits.
struct Clock {
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point lastActivity;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    std::chrono::milliseconds silence{0};
    std::chrono::milliseconds transfer{0};
    bool tooLong = false;    // the transfer limit ended it
    bool finishing = false;  // the host asked the run to finish
};

// libcurl calls this at least once a second while a transfer runs (and the finish request's
// signal wakes its wait at once); a non-zero answer ends it.
int endAfterSilenceOrTooLong(void* userdata, curl_off_t, curl_off_t down, curl_off_t,
                             curl_off_t up) {
    auto* clock = static_cast<Clock*>(userdata);
    if (finishRequested()) {
        clock->finishing = true;
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - clock->started >= clock->transfer) {
        clock->tooLong = true;
        return 1;
    }
    if (down != clock->lastDown || up != clock->lastUp) {
        clock->lastDown = down;
        clock->lastUp = up;
        clock->lastActivity = now;
        return 0;
    }
    return now - clock->lastActivity >= clock->silence ? 1 : 0;
}

// Only web addresses may be fetched, and a redirect may only lead to another one: a page must
// never be able to point the fetcher at file://, or at any other scheme libcurl speaks.
bool restrictToWeb(CURL* handle) {
#if LIBCURL_VERSION_NUM >= 0x075500  // 7.85.0
    return curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
#else
    const long web = CURLPROTO_HTTP | CURLPROTO_HTTPS;
    return curl_easy_setopt(handle, CURLOPT_PROTOCOLS, web) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS, web) == CURLE_OK;
#endif
}

// One handle for every fetch of a thread: between the pages of one search it keeps the
// connection open and the resolved name, instead of a new connection and a new resolver
// thread for each page. A handle is never shared between threads.
CURL* threadHandle() {
    thread_local EasyHandle handle(curl_easy_init());
    return handle.get();
}

// Clears every option of a fetch when it ends, so that the handle keeps no pointer into the
// fetch's own buffers (error text, body) and the next fetch starts from the defaults.
struct ResetAfterFetch {
    CURL* handle;
    ~ResetAfterFetch() { curl_easy_reset(handle); }
};

}  // namespace

PageFetcher::Response PageFetcher::fetch(std::string_view url, const FetchLimits& limits) {
    try {
        // Not one more page once the run is to finish.
        if (finishRequested() || !curlReady()) {
            return {};
        }
        CURL* const h = threadHandle();
        if (!h) {
            return {};
        }
        const ResetAfterFetch reset{h};
        const std::string wireUrl = toWireUrl(url);
        Body body{{}, limits.maxBodyBytes};
        char errorText[CURL_ERROR_SIZE] = {};
        const auto now = std::chrono::steady_clock::now();
        Clock clock{now, now, 0, 0, limits.silence, limits.transfer};
        // No request header and no proxy of our own: libcurl's defaults read the proxy
        // variables of the environment. An error status only becomes a note for the host; an
        // error page's body is a body like any other.
        const bool configured =
            curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK && restrictToWeb(h) &&
            curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                             static_cast<long>(limits.connect.count())) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &endAfterSilenceOrTooLong) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_XFERINFODATA, &clock) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_URL, wireUrl.c_str()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &appendBody) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_WRITEDATA, &body) == CURLE_OK;
        if (!configured) {
            return {};
        }
        if (const CURLcode code = curl_easy_perform(h); code != CURLE_OK) {
            // A transfer cut short is a failed fetch: half a page is not handed on. One the
            // host's request to finish cut short is no failure of the site's.
            if (clock.finishing) {
                return {};
            }
            noteForHost(NoteKind::Fail, body.overCap    ? std::string(kBodyOverCapText)
                                        : clock.tooLong ? transferTooLongText(limits.transfer)
                                                        : transportFailureText(code));
            return {};
        }
        long status = 0;
        if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
            status = 0;
        }
        if (status >= 400) {
            noteForHost(NoteKind::Info, "HTTP " + std::to_string(status));
        }
        // libcurl's own copy, valid until the handle is reset when this fetch ends.
        const char* effectiveUrl = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effectiveUrl) != CURLE_OK ||
            effectiveUrl == nullptr) {
            effectiveUrl = wireUrl.c_str();
        }
        return {std::move(body.bytes), status, effectiveUrl};
    } catch (...) {
        return {};
    }
}

std::string PageFetcher::fetchBody(std::string_view url, const FetchLimits& limits) {
    return fetch(url, limits).body;
}

std::string PageFetcher::fetchPageText(std::string_view url, const FetchLimits& limits) {
    try {
        const std::string body = fetchBody(url, limits);
        // utf8ToCp936 reads its input up to the first zero byte.
        return utf8ToCp936(body);
    } catch (...) {
        return {};
    }
}

}  // namespace varnook::frame
