// CPU time of the engines' work on one result page: cutting out its results and storing them.
// Pages are fed directly (no fetch): in code page 936 to the plug-ins' engines, as the fetcher
// hands them over; to a definition in its encoding, UTF-8 or gbk.
#include <benchmark/benchmark.h>

#include <string>

#include "engine_frame/code_page.h"
#include "engines/definition/definition_engine.h"
#include "engines/definition/definition_parser.h"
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
// In UTF-8.
std::string sitePageUtf8() {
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
    return page;
}

std::string sitePage() {
    return varnook::frame::utf8ToCp936(sitePageUtf8());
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

// The site-search page read by a definition that does what the plug-in does (its example).
// encoding:0 reads the page in UTF-8, encoding:1 the same page in gbk.
void definitionPageOf50Records(benchmark::State& state) {
    const bool gbk = state.range(0) == 1;
    const std::string page = gbk ? sitePage() : sitePageUtf8();
    const varnook::engines::DefinitionParse parse = varnook::engines::parseDefinition(
        std::string(gbk ? "encoding = \"gbk\"\n" : "") +
        "[request]\nurl = \"http://search.test/s?wd=site:pan.example.com%20{keyword}\"\n"
        "[results]\npattern = "
        "'''\\{\"title\":\"(?<title>.*?)\",\"url\":\"(?<address>.*?)\"}\\''''\n"
        "ignore_case = true\ntitle_cut = \"_免费\"\n");
    if (!parse.definition) {
        state.SkipWithError("the definition does not parse");
        return;
    }
    const varnook::engines::DefinitionEngine engine(*parse.definition, [&page](const std::string&) {
        varnook::frame::PageFetcher::Response response;
        response.body = page;
        response.status = 200;
        return response;
    });
    ResultStore store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.search("k", store));
    }
    if (store.size() != kResultsPerPage) {
        state.SkipWithError("the page did not give 50 results");
    }
    state.counters["page_bytes"] = static_cast<double>(page.size());
}
BENCHMARK(definitionPageOf50Records)
    ->ArgName("encoding")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
