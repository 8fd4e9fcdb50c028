/*
 * Imitates three services behind a loopback HTTP server. For each request the handler uses the
 * Host header to pick a service, builds its page, waits until the configured latency after arrival
 * has passed, sends the answer, and logs the exchange with its search key under a mutex.
 * Web-search pages are selected by pn and rn and named after the site: domain in wd. Magnet pages
 * are numbered by p, and music answers a single page of songs. Every page is padded with filler
 * toward pageBytes.
 */
#include "bench/e2e/imitation_services.h"

#include <cstdio>
#include <string_view>
#include <thread>
#include <utility>

namespace varnook::bench {
namespace {

using test::HttpRequest;
using test::LoopbackHttpServer;

constexpr std::string_view kWebSearchHost = "www.baidu.com";
constexpr std::string_view kMagnetHost = "www.cilisou.org";
constexpr std::string_view kMusicHost = "soso.music.qq.com";

// Page text of the kind that surrounds the results, free of every marker the engines look for.
constexpr std::string_view kFiller =
    "<div class=\"c-abstract\">资源简介：高清 1080p 国语中字，全集打包，更新至第12集。"
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit.</div>\n";

// The host name of the Host header, without a port.
std::string_view hostName(const std::string& header) {
    // A header such as "host:8080" gives "host". The view points into `header`, so the caller
    // keeps that string alive.
    std::string_view host = header;
    const std::size_t colon = host.find(':');
    return colon == std::string_view::npos ? host : host.substr(0, colon);
}

// The value of `key` in the query of `target`, as sent (still percent-encoded).
std::string queryValue(std::string_view target, std::string_view key) {
    // Only a pair named exactly `key` counts: with key "wd", "wdx=1" is skipped and "wd=" gives
    // the empty text. So does a target with no query or no such pair.
    const std::size_t question = target.find('?');
    if (question == std::string_view::npos) {
        return {};
    }
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (pair.size() > key.size() && pair.starts_with(key) && pair[key.size()] == '=') {
            return std::string(pair.substr(key.size() + 1));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return {};
}

// Empty text, or text std::stoi rejects (no leading digit, or outside int range), gives
// `fallback`. Leading digits are read, so "12abc" gives 12.
int numberOr(const std::string& text, int fallback) {
    try {
        return text.empty() ? fallback : std::stoi(text);
    } catch (...) {
        return fallback;
    }
}

// The target domain of a site-restricted query: "site:<domain>" up to the encoded space.
std::string siteDomain(const std::string& wd) {
    // For "site:a.com%20film" the domain starts after the five letters of "site:" and ends at the
    // '%', giving "a.com". A colon sent as %3A is not found, which gives "unknown".
    const std::size_t site = wd.find("site:");
    if (site == std::string::npos) {
        return "unknown";
    }
    const std::size_t from = site + 5;
    const std::size_t end = wd.find_first_of("% +&", from);
    return wd.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Five eight-digit hex fields make 40 characters, plus the terminator in the 41-byte buffer. The
// same page and record always give the same text.
std::string hex40(int a, int b) {
    char text[41];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x%08x", a, b, a * 7919 + b, b * 104729, a ^ b);
    return text;
}

}  // namespace

ImitationServices::ImitationServices(ServiceShape shape) : m_shape(std::move(shape)) {}

std::string ImitationServices::hostsText() {
    return "127.0.0.1\tlocalhost\n127.0.0.1\t" + std::string(kWebSearchHost) + " " +
           std::string(kMagnetHost) + " " + std::string(kMusicHost) + "\n";
}

LoopbackHttpServer::Handler ImitationServices::handler() const {
    return [this](const HttpRequest& request, int socket) {
        Exchange exchange{searchOf(request), std::chrono::steady_clock::now(), {}};
        const std::string answer = respond(request);
        // Sleeping until arrival plus latency counts the time spent building the page inside the
        // latency. With 50 ms latency and 3 ms of building, the answer still goes out about 50 ms
        // after arrival.
        std::this_thread::sleep_until(exchange.arrived + m_shape.latency);
        LoopbackHttpServer::sendAll(socket, answer);
        exchange.answered = std::chrono::steady_clock::now();
        std::lock_guard lock(m_mutex);
        m_exchanges.push_back(std::move(exchange));
    };
}

// Returns a copy taken under the lock, so the caller can read it while later requests are still
// being logged.
std::vector<Exchange> ImitationServices::exchanges() const {
    std::lock_guard lock(m_mutex);
    return m_exchanges;
}

// The grouping key for the timeline. The web-search host gives its site: domain, so each
// site-search engine has its own group; the other hosts give "magnet", "music" or "other".
std::string ImitationServices::searchOf(const HttpRequest& request) {
    const std::string hostHeader = request.header("Host");
    const std::string_view host = hostName(hostHeader);
    if (host == kWebSearchHost) {
        return siteDomain(queryValue(request.target, "wd"));
    }
    if (host == kMagnetHost) {
        return "magnet";
    }
    if (host == kMusicHost) {
        return "music";
    }
    return "other";
}

std::string ImitationServices::respond(const HttpRequest& request) const {
    const std::string hostHeader = request.header("Host");
    const std::string_view host = hostName(hostHeader);
    const std::string type = "Content-Type: text/html; charset=utf-8\r\n";
    if (host == kWebSearchHost) {
        // pn counts records, so pn 100 with rn 50 is page index 2. A missing rn counts as 50, and
        // an rn of zero or below gives page 0.
        const int pn = numberOr(queryValue(request.target, "pn"), 0);
        const int rn = numberOr(queryValue(request.target, "rn"), 50);
        const int pageIndex = rn > 0 ? pn / rn : 0;
        return LoopbackHttpServer::response(
            200, webSearchPage(siteDomain(queryValue(request.target, "wd")), pageIndex), type);
    }
    if (host == kMagnetHost) {
        return LoopbackHttpServer::response(
            200, magnetPage(numberOr(queryValue(request.target, "p"), 1)), type);
    }
    if (host == kMusicHost) {
        return LoopbackHttpServer::response(200, musicPage(), type);
    }
    return LoopbackHttpServer::response(404, "");
}

// Page index k holds records from k*recordsPerPage+1, so index 1 at 10 a page holds 11 to 20. An
// index at or past `pages` keeps the frame, padding and pager but has no results.
std::string ImitationServices::webSearchPage(const std::string& domain, int pageIndex) const {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>电影_百度搜索</title>"
        "</head>\n<body>\n<div id=\"content_left\">\n";
    if (pageIndex < m_shape.pages) {
        for (int i = 0; i < m_shape.recordsPerPage; ++i) {
            const int n = pageIndex * m_shape.recordsPerPage + i + 1;
            const std::string number = std::to_string(n);
            page += "<div class=\"result c-container\" id=\"" + number +
                    "\" data-log='{\"title\":\"电影合集 第" + number + "部 高清_免费高速下载|" +
                    domain + "\",\"url\":\"http://" + domain + "/s/" + number +
                    "\"}'><h3 class=\"t\"><a href=\"http://" + domain + "/s/" + number +
                    "\">电影合集 第" + number + "部</a></h3>\n";
            page += kFiller;
            page += "</div>\n";
        }
    }
    page += "</div>\n";
    pad(page);
    // Every page but the last links forward by record offset, so the last page carries no
    // next-page link.
    if (pageIndex + 1 < m_shape.pages) {
        page += "<p id=\"page\"><a href=\"/s?wd=x&pn=" +
                std::to_string((pageIndex + 1) * m_shape.recordsPerPage) +
                "\">下一页&gt;</a></p>\n";
    } else {
        page += "<p id=\"page\"><a href=\"/s?wd=x&pn=0\">&lt;上一页</a></p>\n";
    }
    page += "</body></html>\n";
    return page;
}

std::string ImitationServices::magnetPage(int pageNumber) const {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>磁力搜索</title></head>\n"
        "<body>\n";
    // Page numbers start at 1; any p outside 1 to `pages` gives a page without items.
    if (pageNumber >= 1 && pageNumber <= m_shape.pages) {
        for (int i = 0; i < m_shape.recordsPerPage; ++i) {
            const int n = (pageNumber - 1) * m_shape.recordsPerPage + i + 1;
            const std::string number = std::to_string(n);
            page += "<div class=\"item\">\n<p class=\"m-meta clearfix\"><span>文件大小 1." +
                    number + " GB</span>\n<a href=\"magnet:?xt=urn:btih:" + hex40(pageNumber, n) +
                    "\" alt=\"下载电影合集第" + number + "部.mkv\">电影合集第" + number +
                    "部.mkv</a> 磁力链接</p>\n</div>\n";
        }
    }
    pad(page);
    if (pageNumber < m_shape.pages) {
        page += "<div class=\"pager\"><a href=\"/?s=x&p=" + std::to_string(pageNumber + 1) +
                "\">下一页</a></div>\n";
    }
    page += "</body></html>\n";
    return page;
}

// Every request gets the same page, holding all `songs` songs and a pager hidden by display:none.
std::string ImitationServices::musicPage() const {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>搜索结果</title></head>\n"
        "<body>\n<div class=\"result\">\n<ol id=\"divsonglist\" >\n";
    for (int n = 1; n <= m_shape.songs; ++n) {
        const std::string number = std::to_string(n);
        page += "<li class=\"song\" mid=\"00" + number +
                "Qx\"><div class=\"song_name\"><a title=\"Song " + number + "\">Song " + number +
                "</a></div><div class=\"singer_name\"> <span class=\"txt\">  <a href=\"#s" +
                number + "\" title=\"Singer " + number + "\">Singer " + number +
                "</a></span></div><div class=\"album_name\"><a href=\"#a" + number +
                "\" title=\"Album " + number + "\">Album " + number + "</a></div>\n</li>\n";
    }
    page += "</ol>\n<div id=\"pager\" style=\"display:none;\"><a href=\"?p=2\">2</a></div>\n";
    pad(page);
    page += "</div>\n</body></html>\n";
    return page;
}

// Appends whole filler blocks while one more still fits within pageBytes. A 1000-byte page with
// 200-byte filler and a 1500-byte limit gets two blocks, reaching 1400; a page already past the
// limit gets none. Closing tags come afterwards.
void ImitationServices::pad(std::string& page) const {
    while (page.size() + kFiller.size() <= m_shape.pageBytes) {
        page += kFiller;
    }
}

}  // namespace varnook::bench
