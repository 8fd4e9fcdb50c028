#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/loopback_http_server.h"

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

// One answered request: which search it served (the target domain of a web search, or
// "magnet" or "music") and when it arrived and was answered.
struct Exchange {
    std::string search;
    std::chrono::steady_clock::time_point arrived;
    std::chrono::steady_clock::time_point answered;
};

// Imitations of the web search result page, the magnet-link search site and the music search
// service, told apart by the Host header, in the shapes the engines read. Every page but the
// last of a paged service carries the next-page link; the last does not, so a search of
// `pages` pages ends by itself. Each answer waits `latency` on its own connection thread, so
// concurrent requests overlap as they would against real servers.
class ImitationServices {
public:
    explicit ImitationServices(ServiceShape shape);

    // The /etc/hosts of a private network where the services answer under their real names
    // on loopback.
    static std::string hostsText();

    // The handler to give a LoopbackHttpServer; it logs every exchange. The latency counts
    // from the arrival of the request, page building included.
    test::LoopbackHttpServer::Handler handler() const;

    // The response (status line, headers, body) for one request; without the latency.
    std::string respond(const test::HttpRequest& request) const;

    std::string webSearchPage(const std::string& domain, int pageIndex) const;
    std::string magnetPage(int pageNumber) const;
    std::string musicPage() const;

    // Every exchange so far, in the order they were answered.
    std::vector<Exchange> exchanges() const;

    // What one engine's search should cost and give: the music service answers one request
    // with the songs, the paged services `pages` requests with `recordsPerPage` each.
    int requestsOf(bool music) const { return music ? 1 : m_shape.pages; }
    int rowsOf(bool music) const {
        return music ? m_shape.songs : m_shape.pages * m_shape.recordsPerPage;
    }

    const ServiceShape& shape() const { return m_shape; }

private:
    // Text without any marker the engines look for, to pad `page` up to the page size.
    void pad(std::string& page) const;

    // Which search a request belongs to, for the exchange log.
    static std::string searchOf(const test::HttpRequest& request);

    ServiceShape m_shape;
    mutable std::mutex m_mutex;
    mutable std::vector<Exchange> m_exchanges;
};

}  // namespace varnook::bench
