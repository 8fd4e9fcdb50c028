#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "tests/support/loopback_http_server.h"
#include "tests/support/scoped_env.h"

namespace varnook::test {

// The pages of the fake_slow_pages engine, each after `delay`: ten rows "<keyword> p<n> r<i>"
// a page, and on page `lastPage` the word that ends its search. While it lives,
// VARNOOK_FAKE_PAGE_URL names it, so make it before the runners start (the fork server's
// environment is the test's when it starts).
class SlowPagesServer {
public:
    static constexpr int kRowsPerPage = 10;
    static constexpr int kNoLastPage = -1;

    explicit SlowPagesServer(std::chrono::milliseconds delay, int lastPage = kNoLastPage);

    // Pages asked for so far, also the one being served.
    int requests() const { return static_cast<int>(m_server.requests().size()); }
    // Requests whose keyword was `keyword`.
    int requestsFor(const std::string& keyword) const;

private:
    LoopbackHttpServer m_server;
    std::unique_ptr<ScopedEnv> m_url;
};

}  // namespace varnook::test
