// The window's list with 100,000 rows (offscreen platform): how long the UI thread is busy per
// 1,000-row engine block (insertion plus the repaint that follows), and one header click's sort
// with the locale collation.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host/results/column_spec.h"
#include "host/window/collator_text_collation.h"
#include "host/window/result_table_model.h"
#include "host/window/result_view.h"

namespace varnook {
namespace {

constexpr int kRows = 100'000;
constexpr int kBlock = 1'000;

std::vector<std::vector<ResultRow>> makeBlocks() {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> number(0, 999'999);
    std::vector<std::vector<ResultRow>> blocks(kRows / kBlock);
    for (auto& block : blocks) {
        for (int i = 0; i < kBlock; ++i) {
            std::string title(1, static_cast<char>('A' + number(random) % 26));
            title += static_cast<char>('a' + number(random) % 26);
            title += "file " + std::to_string(number(random)) + " \xB5\xE7\xD3\xB0";  // 电影
            block.push_back({title, "0", "http://example.invalid/" + std::to_string(i)});
        }
    }
    return blocks;
}

void viewInsertBlocks(benchmark::State& state) {
    const auto blocks = makeBlocks();
    double longestBlockMs = 0;
    for (auto _ : state) {
        CollatorTextCollation collation;
        ResultTableModel model(&collation);
        model.addColumns(hostColumnTable());
        ResultView view;
        view.setResultModel(&model);
        view.applyColumnWidths(hostColumnTable());
        view.resize(650, 380);
        view.show();
        QApplication::processEvents();
        for (const auto& block : blocks) {
            QElapsedTimer timer;
            timer.start();
            model.insertBlockAtTop(block);
            QApplication::processEvents();  // the repaint the insertion causes
            longestBlockMs = std::max(longestBlockMs, timer.nsecsElapsed() / 1e6);
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["longest_block_ms"] = longestBlockMs;
}

void collatorSort(benchmark::State& state) {
    const auto blocks = makeBlocks();
    CollatorTextCollation collation;
    ResultTableModel model(&collation);
    model.addColumns(hostColumnTable());
    for (const auto& block : blocks) {
        model.insertBlockAtTop(block);
    }
    ResultView view;
    view.setResultModel(&model);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        model.headerClick(0);  // alternates ascending and descending; each is a full sort
        QApplication::processEvents();
    }
}

BENCHMARK(viewInsertBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(collatorSort)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnook

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
