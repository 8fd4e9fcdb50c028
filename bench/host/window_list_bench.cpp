// The window's list with 100,000 rows (offscreen platform): how long the UI thread is busy per
// 1,000-row engine block (insertion plus the repaint that follows), one header click's sort
// with the locale collation, one keystroke in the filter bar, and turning merging on or off.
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
            title += "file " + std::to_string(number(random)) + " 电影";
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

// A full list shown in a view, as the filter and the merge meet it.
struct ShownList {
    CollatorTextCollation collation;
    ResultTableModel model{&collation};
    ResultView view;

    ShownList() {
        model.addColumns(hostColumnTable());
        for (const auto& block : makeBlocks()) {
            model.insertBlockAtTop(block);
        }
        view.setResultModel(&model);
        view.resize(650, 380);
        view.show();
        // A selection for the persistent indexes to carry through every change.
        view.selectRow(10);
        QApplication::processEvents();
    }
};

// One keystroke: the filter grows by a letter or loses it again; the rows matched and the
// repaint that follows are in the time. "fil" matches every row, "file 12" about one in ten.
void filterKeystroke(benchmark::State& state) {
    ShownList shown;
    const QString texts[] = {QStringLiteral("file 1"), QStringLiteral("file 12")};
    int k = 0;
    for (auto _ : state) {
        shown.model.setFilter(texts[k++ % 2]);
        QApplication::processEvents();
    }
    state.counters["shown_rows"] = shown.model.rowCount();
}

// Merging rows of one address on and off; the 100,000 rows hold 1,000 addresses.
void mergeToggle(benchmark::State& state) {
    ShownList shown;
    bool merge = false;
    for (auto _ : state) {
        merge = !merge;
        shown.model.setMerge(merge);
        QApplication::processEvents();
    }
}

BENCHMARK(viewInsertBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(filterKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(mergeToggle)->Unit(benchmark::kMillisecond);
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
