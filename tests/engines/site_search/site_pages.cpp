/*
 * Serves the site-search tests their fixture pages, read from the test data folder, and a loopback
 * server handler that chooses each reply by the request's pn parameter. A run of pages is scripted
 * as a map from pn value to body.
 */
#include "tests/engines/site_search/site_pages.h"

#include <utility>

#include "tests/support/query_text.h"

namespace varnook::test {

std::string sitePage(const std::string& name) {
    return readFile(std::string(VARNOOK_TEST_DATA_DIR) + "/pages/" + name);
}

// The map is moved into the handler, so each server holds its own copy of the pages and the
// caller's map is left empty.
LoopbackHttpServer::Handler pagesByPn(std::map<std::string, std::string> pages) {
    return [pages = std::move(pages)](const HttpRequest& request, int socket) {
        const auto parameters = queryParameters(request.target);
        const auto pn = parameters.find("pn");
        const auto found = pn == parameters.end() ? pages.end() : pages.find(pn->second);
        // An unknown or absent pn still gets a 200 reply, only with an empty body; e.g. pn=150
        // against pages for 0, 50 and 100. The engine tests show that an empty page ends a search
        // with 0.
        const std::string body = found == pages.end() ? "" : found->second;
        LoopbackHttpServer::sendAll(
            socket,
            LoopbackHttpServer::response(200, body, "Content-Type: text/html; charset=utf-8\r\n"));
    };
}

}  // namespace varnook::test
