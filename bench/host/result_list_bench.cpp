// The result list with 100,000 rows: inserting them as engine blocks at the top, and one header
// click's sort for each sort type (from an unsorted list, ascending).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "host/results/result_list.h"

namespace varnook {
namespace {

constexpr int kRows = 100'000;
constexpr int kBlock = 1'000;

// A cell text in the style of the given sort type, varied enough that the sort has work to do.
std::string cellFor(SortType type, std::mt19937& random) {
    std::uniform_int_distribution<int> number(0, 999'999);
    char buffer[64];
    switch (type) {
        case SortType::Decimal:
            std::snprintf(buffer, sizeof buffer, "  %d.%02d MB", number(random) % 5000,
                          number(random) % 100);
            break;
        case SortType::Integer:
            std::snprintf(buffer, sizeof buffer, "%d", number(random) - 500'000);
            break;
        case SortType::DateTime:
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d",
                          2000 + number(random) % 20, 1 + number(random) % 12,
                          1 + number(random) % 28, number(random) % 24, number(random) % 60,
                          number(random) % 60);
            break;
        default:
            // Mixed-case ASCII followed by a Chinese tail, like a page title.
            std::snprintf(buffer, sizeof buffer, "%c%cfile %d 标题",
                          'A' + number(random) % 26, 'a' + number(random) % 26, number(random));
            break;
    }
    return buffer;
}

std::vector<std::vector<ResultRow>> makeBlocks(SortType type) {
    std::mt19937 random(42);
    std::vector<std::vector<ResultRow>> blocks(kRows / kBlock);
    for (auto& block : blocks) {
        block.reserve(kBlock);
        for (int i = 0; i < kBlock; ++i) {
            block.push_back(
                {cellFor(type, random), "0", "http://example.invalid/" + std::to_string(random())});
        }
    }
    return blocks;
}

void insertBlocksAtTop(benchmark::State& state) {
    const auto blocks = makeBlocks(SortType::Text);
    for (auto _ : state) {
        state.PauseTiming();
        auto copies = blocks;
        ResultList list;
        state.ResumeTiming();
        for (auto& block : copies) {
            list.insertBlockAtTop(std::move(block));
        }
        benchmark::DoNotOptimize(list.rowCount());
        state.PauseTiming();
        {
            ResultList discard = std::move(list);  // freeing 100,000 rows is not inserting
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}

void sortByType(benchmark::State& state) {
    const auto type = static_cast<SortType>(state.range(0));
    const auto blocks = makeBlocks(type);
    ResultList filled;
    filled.addColumns({{0, "c", 0, 0, 100, type}});
    for (auto block : blocks) {
        filled.insertBlockAtTop(std::move(block));
    }
    for (auto _ : state) {
        state.PauseTiming();
        ResultList list = filled;
        state.ResumeTiming();
        list.headerClick(0);
        benchmark::DoNotOptimize(list.cellView(0, 0));
        state.PauseTiming();
        { ResultList discard = std::move(list); }
        state.ResumeTiming();
    }
    static const char* const kNames[] = {"decimal", "integer", "text", "date-time"};
    state.SetLabel(kNames[state.range(0)]);
}

BENCHMARK(insertBlocksAtTop)->Unit(benchmark::kMillisecond);
BENCHMARK(sortByType)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnook

BENCHMARK_MAIN();
