// CPU time of the engines' work on one result page: cutting out its results and storing them.
// Pages are fed directly (no fetch), in code page 936 as the fetcher hands them over.
#include <benchmark/benchmark.h>

#include <string>

#include "engine_frame/code_page.h"
#include "engines/magnet_search/magnet_search_engine.h"
#include "engines/site_search/site_search_engine.h"

namespace {

using varnook::engines::MagnetSearchEngine;
using varnook::engines::SiteSearchEngine;
using varnook::frame::ResultStore;

constexpr int kResultsPerPage = 50;

// Markup around every result, about the size a real result page carries per entry.
std::string filler(int i) {
    std::string text = "<div class=\"c-abstract\">第" + std::to_string(i) +
                       "条结果的摘要：网盘资源分享，文件大小、上传时间和下载次数等信息。</div>\n";
    text += "<div class=\"c-showurl\" style=\"text-decoration:none;\">www.example.com/s/" +
            std::to_string(i) + "</div><span class=\"c-tools\" data-tools='{\"t\":1}'></span>\n";
    return text + text;
}

// 50 records, then the page links without the next-page marker, so one page ends the search.
std::string sitePage() {
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>搜索结果</title>"
        "</head><body>\n";
    for (int i = 0; i < kResultsPerPage; ++i) {
        page += "<div class=\"result c-container\" id=\"" + std::to_string(i + 1) +
                "\" data-log='{\"title\":\"电影合集第" + std::to_string(i) +
                "部 高清版_免费高速下载_免费网盘\",\"url\":\"http://pan.example.com/s/1abc" +
                std::to_string(i) + "?shareid=12345&uk=67890\"}'>\n";
        page += filler(i) + "</div>\n";
    }
    page += "<p id=\"page\"><a href=\"/s?pn=0\">&lt;上一页</a></p></body></html>\n";
    return varnook::frame::utf8ToCp936(page);
}

// 50 blocks without the next-page marker.
std::string magnetPage() {
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>磁力搜索</title>"
        "</head><body>\n";
    for (int i = 0; i < kResultsPerPage; ++i) {
        page += "<div class=\"item\"><h3>电影合集第" + std::to_string(i) + "部</h3>\n";
        page +=
            "<p class=\"m-meta clearfix\"><span>文件大小 1.2 GB</span><span>收录时间 "
            "2013-05-01</span>\n<a href=\"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef" +
            std::to_string(10000 + i) + "\" alt=\"下载电影合集第" + std::to_string(i) +
            "部 高清版.mkv\">电影合集</a> 磁力链接</p>\n";
        page += filler(i) + "</div>\n";
    }
    page += "<div class=\"pager\"><a href=\"/?p=1\">上一页</a></div></body></html>\n";
    return varnook::frame::utf8ToCp936(page);
}

void siteSearchPageOf50Records(benchmark::State& state) {
    const std::string page = sitePage();
    const SiteSearchEngine engine("search.test", "pan.example.com",
                                  [&page](const std::string&) { return page; });
    ResultStore store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.search("k", store));
    }
    if (store.size() != kResultsPerPage) {
        state.SkipWithError("the page did not give 50 results");
    }
    state.counters["page_bytes"] = static_cast<double>(page.size());
}
BENCHMARK(siteSearchPageOf50Records)->Unit(benchmark::kMicrosecond);

void magnetSearchPageOf50Blocks(benchmark::State& state) {
    const std::string page = magnetPage();
    const MagnetSearchEngine engine("magnet.test", [&page](const std::string&) { return page; });
    ResultStore store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.search("k", store));
    }
    if (store.size() != kResultsPerPage) {
        state.SkipWithError("the page did not give 50 results");
    }
    state.counters["page_bytes"] = static_cast<double>(page.size());
}
BENCHMARK(magnetSearchPageOf50Blocks)->Unit(benchmark::kMicrosecond);

}  // namespace
