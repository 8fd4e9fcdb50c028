#include "engine_frame/page_fetcher.h"

#include "engine_frame/code_page.h"
#include "engine_frame/run_notes.h"
#include "engine_frame/transfer.h"
#include "engine_frame/wire_url.h"

namespace varnook::frame {

PageFetcher::Response PageFetcher::fetch(std::string_view url, const FetchLimits& limits) {
    try {
        // No request header and no proxy of our own: libcurl's defaults read the proxy
        // variables of the environment.
        TransferRequest request;
        request.url = toWireUrl(url);
        request.schemes = Schemes::HttpAndHttps;
        request.followRedirects = true;
        request.proxyChoice = ProxyChoice::Environment;
        request.connection = Connection::KeptByThread;
        request.limits = {limits.connect, limits.silence, limits.transfer};
        request.maxBodyBytes = limits.maxBodyBytes;
        TransferResponse response = transfer(request);
        // A transfer cut short is a failed fetch: half a page is not handed on.
        if (response.end != TransferEnd::Done) {
            if (const auto note = failureNote(response, limits.transfer)) {
                noteForHost(*note);
            }
            return {};
        }
        // An error status only becomes a note for the host; an error page's body is a body
        // like any other.
        if (response.status >= 400) {
            noteForHost(NoteKind::Info, "HTTP " + std::to_string(response.status));
        }
        return {std::move(response.body), response.status, std::move(response.url)};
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
