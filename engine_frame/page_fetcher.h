#pragma once

#include <string>
#include <string_view>

namespace varnook::frame {

// One blocking HTTP GET of a URL, for the engines that read web pages.
//
// The URL is a code page 936 text as the engine built it; it may hold a raw space and code
// page 936 characters. On the wire it is UTF-8 with every byte that a URL cannot carry
// percent-encoded (see toWireUrl). Redirects are followed (at most 20), the standard proxy
// variables are honoured, no time-out of its own is set. No request header of its own, no
// status check: an error page's body comes back like any other. Only http and https are
// fetched, also at the end of a redirect: a page can never lead the fetcher to a local file.
// Safe to call from several threads at once; each call has its own connection.
class PageFetcher {
public:
    // The response body's bytes; empty when nothing could be fetched. Never throws.
    static std::string fetchBody(std::string_view url);

    // fetchBody, cut at the first zero byte, converted from UTF-8 to code page 936.
    static std::string fetchPageText(std::string_view url);
};

}  // namespace varnook::frame
