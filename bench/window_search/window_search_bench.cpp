// The window's search benchmark: how long the window takes from Find to every engine's first
// request. The program's own window (offscreen) over the build's runner and plug-ins searches
// imitations of the services they read, under the services' real names, inside a private
// network namespace (loopback only, its own /etc/hosts), as the end-to-end benchmark does.
//
// Each window binds its engines (the first with an empty probe cache, the others with the
// cache it filled), then searches several times with every engine chosen, the window left idle
// before each Find. The first search after the window opened is told apart from the later ones:
// work the window does once, or between searches, shows as a difference between them.
// The windows open one after another in one process under one QApplication, as the window
// tests do, so only the first window meets Qt's own start-up; each has a fork server, registry
// and search of its own.
//
// Exit status: 0 every search reached every engine; 1 a search went wrong; 2 usage; 77 no
// private network could be had here (needs root and network namespaces), so nothing ran.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/e2e/imitation_services.h"
#include "bench/e2e/service_options.h"
#include "bench/e2e/services_network.h"
#include "bench/window_search/bench_window.h"
#include "bench/window_search/event_loop_turns.h"
#include "bench/window_search/machine_load.h"
#include "bench/window_search/search_table.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_dir.h"

namespace varnook::bench {
namespace {

namespace fs = std::filesystem;

constexpr auto kBindLimit = std::chrono::seconds(60);

struct Options {
    ServiceOptions service{VARNOOK_BUILD_DIR};
    int runs = 3;
    int searches = 6;
    std::chrono::milliseconds idle{1500};
};

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: window_search_bench [--runs N] [--searches N] [--idle-ms MS]\n"
                 "                           [--latency-ms MS] [--pages N] [--records N]\n"
                 "                           [--songs N] [--page-kb KB] [--keyword TEXT]\n"
                 "                           [--build DIR]\n"
                 "Opens the window N times over DIR's runner and Engine/ (default: this build)\n"
                 "and times its searches against imitated services in a private network\n"
                 "namespace (needs root).\n");
}

bool parseOptions(int argc, char** argv, Options& options) {
    const OwnOptions own{[](const std::string&) { return false; },
                         [&](const std::string& name, const std::string& value) {
                             if (name == "--runs") {
                                 options.runs = std::stoi(value);
                             } else if (name == "--searches") {
                                 options.searches = std::stoi(value);
                             } else if (name == "--idle-ms") {
                                 options.idle = std::chrono::milliseconds(std::stoi(value));
                             } else {
                                 return false;
                             }
                             return true;
                         }};
    return readOptions(argc, argv, options.service, own, usage) && options.runs >= 1 &&
           options.searches >= 1 && options.idle.count() >= 0;
}

void printSearch(int window, int search, const SearchFigures& s) {
    std::printf("%6d %6d %8.1f %9.1f %9.1f %9.0f %8d %7d\n", window, search, s.findCallMs,
                s.firstRequestMs, s.lastFirstRequestMs, s.totalMs, s.enginesSeen, s.rows);
    std::fflush(stdout);
}

// One window: bound, then searched `options.searches` times; its figures go to `table`.
std::string measureWindow(const Options& options, const fs::path& folder, int window,
                          int engineFiles, const ImitationServices& services, SearchTable& table) {
    const std::string label = "window " + std::to_string(window) + ": ";
    BenchWindow bench({options.service.buildDir, folder, options.service.keyword});
    // A box may say why: an engine left out, a run that failed.
    const auto withBoxes = [&](const std::string& fault) {
        const std::string boxes = bench.boxes();
        return boxes.empty() ? fault : fault + "\nthe window showed boxes:\n" + boxes;
    };
    const std::optional<double> bound = bench.waitForEngines(kBindLimit);
    if (!bound) {
        return label + "the engines were not bound after " +
               std::to_string(std::chrono::seconds(kBindLimit).count()) + " s";
    }
    if (bench.engineCount() != engineFiles) {
        return withBoxes(label + std::to_string(bench.engineCount()) + " engines bound of " +
                         std::to_string(engineFiles) + " plug-ins");
    }
    table.addBinding(window == 1, *bound);
    for (int search = 1; search <= options.searches; ++search) {
        turnEventLoopFor(options.idle);
        const SearchFigures figures = bench.search(services, searchLimit(options.service.shape));
        printSearch(window, search, figures);
        if (!figures.fault.empty()) {
            return withBoxes(label + "search " + std::to_string(search) + ": " + figures.fault);
        }
        table.addSearch(search == 1, figures);
    }
    return bench.boxes().empty() ? std::string() : withBoxes(label + "every search went well, yet");
}

std::string benchmarkBody(const Options& options, int engineFiles) {
    const std::string loadAtStart = loadAverages();
    // The runners inherit the environment: a proxy would take their requests off loopback.
    for (const std::string& name : proxyVariables()) {
        unsetenv(name.c_str());
    }
    const ImitationServices services(options.service.shape);
    test::LoopbackHttpServer server(services.handler(), 80);
    const test::TempDir folder;
    // A session has a runtime folder; without one Qt warns and makes its own in /tmp.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QByteArray(folder.path().c_str()));
    }
    int argc = 1;
    char name[] = "window_search_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnook"));

    const ServiceShape& shape = options.service.shape;
    std::printf(
        "Engines: %d; service latency %lld ms a page, %d pages of %d records, %d songs, "
        "pages of about %zu KiB; keyword '%s'\n",
        engineFiles, static_cast<long long>(shape.latency.count()), shape.pages,
        shape.recordsPerPage, shape.songs, shape.pageBytes / 1024, options.service.keyword.c_str());
    std::printf(
        "%d windows of %d searches each, every engine chosen, %lld ms idle before each Find\n\n",
        options.runs, options.searches, static_cast<long long>(options.idle.count()));
    std::printf("%6s %6s %8s %9s %9s %9s %8s %7s\n", "window", "search", "find()", "1st req",
                "last 1st", "done", "engines", "rows");
    std::printf("%6s %6s %8s %9s %9s %9s\n", "", "", "ms", "ms", "ms", "ms");
    std::fflush(stdout);

    SearchTable table;
    for (int window = 1; window <= options.runs; ++window) {
        const std::string fault =
            measureWindow(options, folder.path(), window, engineFiles, services, table);
        if (!fault.empty()) {
            std::fflush(stdout);
            return fault;
        }
    }
    table.print();
    std::printf(
        "\nPeak RSS of the window's process (the window, Qt and the imitated services): "
        "%.1f MiB\n",
        peakRssMib());
    std::printf("Load average at start: %s\n             at end:   %s\n", loadAtStart.c_str(),
                loadAverages().c_str());
    std::fflush(stdout);
    return {};
}

}  // namespace
}  // namespace varnook::bench

int main(int argc, char** argv) {
    using namespace varnook::bench;
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage(stderr);
        return 2;
    }
    const fs::path& build = options.service.buildDir;
    const int engineFiles = static_cast<int>(engineNames(build / "Engine").size());
    if (!fs::exists(build / "varnook-runner") || engineFiles == 0) {
        std::fprintf(stderr,
                     "window_search_bench: no runner with plug-ins in %s (build it first)\n",
                     build.c_str());
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const auto perWindow =
        kBindLimit + options.searches * (options.idle + searchLimit(options.service.shape));
    const auto timeout = options.runs * perWindow + std::chrono::seconds(30);
    return runAgainstServices(
        "window_search_bench", [&] { return benchmarkBody(options, engineFiles); },
        std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
}
