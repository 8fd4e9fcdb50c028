// How fast a results page is cut up: a synthetic 1 MiB page of 5,000 records in the form the
// site-search engines read, converted from UTF-8 to code page 936 and cut into titles and
// addresses, through RegexMatcher and, as the baseline, through std::regex. Then pages of
// 4 MiB whose records sit between lines of a million characters (minified scripts) that hold
// unfinished record starts: each such start costs one attempt at the backtracking limit.
#include <benchmark/benchmark.h>

#include <regex>
#include <string>

#include "engine_frame/code_page.h"
#include "engine_frame/regex_matcher.h"

namespace {

using varnook::frame::RegexMatcher;
using varnook::frame::utf8ToCp936;

constexpr int kRecords = 5000;
constexpr std::size_t kPageBytes = 1024 * 1024;
constexpr const char kResultPattern[] = R"re(\{"title":"(.*?)","url":"(.*?)"}')re";

// The page in UTF-8, as it comes off the wire: records of Chinese titles and link addresses,
// each in some markup, padded so that the whole is exactly 1 MiB.
std::string makePage() {
    const std::string titles[] = {"电影合集 第一季 高清", "软件工具包 破解版 下载",
                                  "学习资料 考研 真题", "音乐专辑 无损 FLAC"};
    std::string records[kRecords];
    std::size_t total = 0;
    for (int k = 0; k < kRecords; ++k) {
        const std::string n = std::to_string(k);
        records[k] = "<div class=\"result c-container\" id=\"" + n + "\">" + R"({"title":")" +
                     titles[k % 4] + " " + n + "_免费高速下载" +
                     R"(","url":"http://www.baidu.com/link?url=aX3kQ)" + n +
                     R"(ZpLr7sTq0vWmYb9c"}')" + "</div>\n";
        total += records[k].size();
    }
    // Spread the padding over the records, as the rest of a real page's markup.
    std::string page;
    page.reserve(kPageBytes);
    const std::size_t padding = kPageBytes - total;
    for (int k = 0; k < kRecords; ++k) {
        page += records[k];
        const std::size_t share = padding / kRecords + (k < static_cast<int>(padding % kRecords));
        page.append(share, ' ');
    }
    return page;
}

const std::string& page() {
    static const std::string text = makePage();
    return text;
}

void regexMatcher(benchmark::State& state) {
    const std::string& utf8 = page();
    std::size_t bytes = 0;
    // One matcher for all pages, as a search uses it.
    RegexMatcher matcher;
    for (auto _ : state) {
        const std::string text = utf8ToCp936(utf8);
        if (!matcher.execute(kResultPattern, text) || matcher.matchCount() != kRecords) {
            state.SkipWithError("wrong number of records");
            break;
        }
        for (int i = 1; i <= matcher.matchCount(); ++i) {
            std::string title = matcher.subMatch(i, 1);
            std::string address = matcher.subMatch(i, 2);
            benchmark::DoNotOptimize(title);
            benchmark::DoNotOptimize(address);
        }
        bytes += utf8.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The same work with the standard library's ECMAScript engine, over the same code page 936
// text (it reads bytes, which this pattern over these records allows). libstdc++ wants the
// closing brace escaped.
void stdRegex(benchmark::State& state) {
    const std::string& utf8 = page();
    const std::regex pattern(R"re(\{"title":"(.*?)","url":"(.*?)"\}')re",
                             std::regex::ECMAScript | std::regex::icase);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = utf8ToCp936(utf8);
        int count = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
            std::string title = (*it)[1].str();
            std::string address = (*it)[2].str();
            benchmark::DoNotOptimize(title);
            benchmark::DoNotOptimize(address);
            ++count;
        }
        if (count != kRecords) {
            state.SkipWithError("wrong number of records");
            break;
        }
        bytes += utf8.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The conversion alone, to show where the time of the whole goes.
void conversionOnly(benchmark::State& state) {
    const std::string& utf8 = page();
    for (auto _ : state) {
        std::string text = utf8ToCp936(utf8);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * utf8.size()));
}

// 4 MiB in code page 936: four blocks, each 1,000 records and then one line of 1 MiB of
// minified script that holds `unfinished` record starts spread over it, never closed.
std::string longLinePage(int unfinished) {
    std::string page;
    for (int block = 0; block < 4; ++block) {
        for (int k = 0; k < 1000; ++k) {
            const std::string n = std::to_string(block * 1000 + k);
            page += R"(<div>{"title":"file )" + n + R"(","url":"http://pan.example/s/)" + n +
                    R"("}'</div>)" + "\n";
        }
        std::string line = "<script>";
        const std::size_t lineBytes = 1024 * 1024;
        const std::size_t gap = lineBytes / static_cast<std::size_t>(unfinished);
        for (int u = 0; u < unfinished; ++u) {
            line += R"(var d={"title":"x)";
            line.append(gap - 18, 'v');
        }
        page += line + "</script>\n";
    }
    return page;
}

void longLines(benchmark::State& state) {
    const std::string text = longLinePage(static_cast<int>(state.range(0)));
    RegexMatcher matcher;
    for (auto _ : state) {
        if (!matcher.execute(kResultPattern, text) || matcher.matchCount() != 4000 ||
            matcher.cutShort()) {
            state.SkipWithError("records lost");
            break;
        }
    }
    state.counters["page_MiB"] = static_cast<double>(text.size()) / (1024 * 1024);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(regexMatcher)->Name("ResultPage/RegexMatcher")->Unit(benchmark::kMillisecond);
BENCHMARK(longLines)
    ->Name("LongLinePage/RegexMatcher")
    ->ArgName("unfinishedPerLine")
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(stdRegex)->Name("ResultPage/StdRegex")->Unit(benchmark::kMillisecond);
BENCHMARK(conversionOnly)->Name("ResultPage/Utf8ToCp936Only")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
