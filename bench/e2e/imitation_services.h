#pragma once

#include <chrono>
#include <string>

#include "support/loopback_http_server.h"

namespace varnook::bench {

// What the imitated services answer: how many result pages the paged services give, how many
// records a page holds, how long each answer is held back, and how big a page is.
struct ServiceShape {
    int pages = 5;                           // web search and magnet site
    int recordsPerPage = 50;                 // web search and magnet site
    int songs = 50;                          // the music service's one page
    std::chrono::milliseconds latency{200};  // before every answer
    std::size_t pageBytes = 100 * 1024;      // filler brings a page up to this size
};

// Imitations of the web search result page, the magnet-link search site and the music search
// service, told apart by the Host header, in the shapes the engines read. Every page but the
// last of a paged service carries the next-page link; the last does not, so a search of
// `pages` pages ends by itself. Each answer waits `latency` on its own connection thread, so
// concurrent requests overlap as they would against real servers.
class ImitationServices {
public:
    explicit ImitationServices(ServiceShape shape);

    // The handler to give a LoopbackHttpServer.
    test::LoopbackHttpServer::Handler handler() const;

    // The response (status line, headers, body) for one request; without the latency.
    std::string respond(const test::HttpRequest& request) const;

    std::string webSearchPage(const std::string& domain, int pageIndex) const;
    std::string magnetPage(int pageNumber) const;
    std::string musicPage() const;

    // The rows one search of every engine should print: nineteen web searches and the magnet
    // site at pages x records each, and the songs.
    int expectedRows(int siteEngines) const;
    // Requests of that search: one per page of every paged engine, one for the music.
    int expectedRequests(int siteEngines) const;

    const ServiceShape& shape() const { return m_shape; }

private:
    // Text without any marker the engines look for, to pad `page` up to the page size.
    void pad(std::string& page) const;

    ServiceShape m_shape;
};

}  // namespace varnook::bench
