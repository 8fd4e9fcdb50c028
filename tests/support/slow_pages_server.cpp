/*
 * Runs a loopback HTTP server whose handler waits the given delay, then answers with ten lines
 * built from the request's "q" and "p" values, adding "last" on the chosen page. Once the server
 * exists, the constructor points VARNOOK_FAKE_PAGE_URL at its "/s" path. requestsFor counts the
 * server's recorded requests by keyword.
 */
#include "tests/support/slow_pages_server.h"

#include <thread>

namespace varnook::test {
namespace {

// The value of `name` in the request's query ("q", "p"); empty when absent.
std::string queryValue(const std::string& target, const std::string& name) {
    // Values are not decoded, and the first match wins: in "q=a&q=b" the value of q is "a".
    // Requiring "=" keeps "q" from matching a key such as "qq".
    const std::size_t query = target.find('?');
    if (query == std::string::npos) {
        return {};
    }
    std::size_t at = query + 1;
    while (at < target.size()) {
        std::size_t end = target.find('&', at);
        if (end == std::string::npos) {
            end = target.size();
        }
        const std::string pair = target.substr(at, end - at);
        if (pair.starts_with(name + "=")) {
            return pair.substr(name.size() + 1);
        }
        at = end + 1;
    }
    return {};
}

}  // namespace

// m_server is declared before m_url, so the server exists when its base URL is put into the
// environment.
SlowPagesServer::SlowPagesServer(std::chrono::milliseconds delay, int lastPage)
    : m_server([this, delay, lastPage](const HttpRequest& request, int socket) {
          // In small steps, so that the server's end is not held up by a page in progress.
          const auto due = std::chrono::steady_clock::now() + delay;
          // Sleeps in 10 ms steps and gives up waiting once the server is stopping.
          while (std::chrono::steady_clock::now() < due && !m_server.stopping()) {
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          const std::string keyword = queryValue(request.target, "q");
          const std::string page = queryValue(request.target, "p");
          std::string body;
          for (int i = 0; i < kRowsPerPage; ++i) {
              body += keyword + " p" + page + " r" + std::to_string(i) + " http://slow.invalid/" +
                      page + "/" + std::to_string(i) + "\n";
          }
          // Compared as text, so the page must be written exactly as std::to_string would write
          // it.
          if (page == std::to_string(lastPage)) {
              body += "last\n";
          }
          LoopbackHttpServer::sendAll(socket, LoopbackHttpServer::response(200, body));
      }),
      m_url(std::make_unique<ScopedEnv>("VARNOOK_FAKE_PAGE_URL",
                                        (m_server.baseUrl() + "/s").c_str())) {}

int SlowPagesServer::requestsFor(const std::string& keyword) const {
    int count = 0;
    for (const HttpRequest& request : m_server.requests()) {
        count += queryValue(request.target, "q") == keyword ? 1 : 0;
    }
    return count;
}

}  // namespace varnook::test
