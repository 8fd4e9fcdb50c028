// End-to-end benchmark: one `Varnook --search` of every real plug-in in the build's Engine/
// folder against imitations of the three services they read, under the services' real host
// names, inside a private network namespace (loopback only, its own /etc/hosts), so that no
// request can leave the machine and the product runs exactly as shipped.
//
// Each run reports the wall time of the search beside the ideal (the slowest engine's pages
// fetched one after the other: pages x latency), the peak resident memory of the host and of
// every engine runner, and the CPU time of the host and its runners.
//
// The ideal assumes the CPU work costs nothing; most of the difference is the start-up of the
// host and of 21 runners (each loads its plug-in and libcurl's libraries), which on a machine
// with few cores busy with other work waits for CPU. The "others" column shows how busy the
// rest of the machine kept its CPUs during each run; `chrt -r 10` gives the benchmark's
// processes the CPU whenever they want it, which shows the product's own figures there.
//
// Exit status: 0 every run printed what the services served; 1 a run went wrong; 2 usage;
// 77 no private network could be had here (needs root and network namespaces), so nothing ran.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/e2e/exchange_timeline.h"
#include "bench/e2e/imitation_services.h"
#include "bench/e2e/measured_run.h"
#include "bench/e2e/service_options.h"
#include "bench/e2e/services_network.h"
#include "bench/e2e/spread.h"
#include "tests/support/loopback_http_server.h"

namespace varnook::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMagnetEngine = "Quintor";
constexpr const char* kMusicEngine = "Ulvane";
constexpr const char* kRunnerProgram = "varnook-runner";

struct Options {
    ServiceOptions service{VARNOOK_BUILD_DIR};
    int runs = 5;
    int warmups = 1;
    std::chrono::microseconds sampleInterval{2000};
    bool allRunners = false;
    std::vector<std::string> wrapper;  // a program (and its arguments) to run Varnook under
    std::string engine;                // one engine only (Varnook --engine), to look at it alone
};

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: e2e_bench [--runs N] [--warmups N] [--latency-ms MS] [--pages N]\n"
                 "                 [--records N] [--songs N] [--page-kb KB] [--keyword TEXT]\n"
                 "                 [--sample-us US] [--build DIR] [--all-runners]\n"
                 "                 [--engine NAME] [--wrapper 'PROGRAM ARGS'] (to look inside)\n"
                 "Runs `Varnook --search` of every engine in DIR/Engine (default: this build)\n"
                 "against imitated services in a private network namespace (needs root).\n");
}

bool parseOptions(int argc, char** argv, Options& options) {
    const OwnOptions own{
        [&](const std::string& name) {
            if (name != "--all-runners") {
                return false;
            }
            options.allRunners = true;
            return true;
        },
        [&](const std::string& name, const std::string& value) {
            if (name == "--runs") {
                options.runs = std::stoi(value);
            } else if (name == "--warmups") {
                options.warmups = std::stoi(value);
            } else if (name == "--sample-us") {
                options.sampleInterval = std::chrono::microseconds(std::stoi(value));
            } else if (name == "--engine") {
                options.engine = value;
            } else if (name == "--wrapper") {
                // Split at spaces: enough for "strace -f -o FILE" or "perf record -g".
                std::size_t from = 0;
                while (from < value.size()) {
                    const std::size_t space = value.find(' ', from);
                    const std::size_t end = space == std::string::npos ? value.size() : space;
                    if (end > from) {
                        options.wrapper.push_back(value.substr(from, end - from));
                    }
                    from = end + 1;
                }
            } else {
                return false;
            }
            return true;
        }};
    return readOptions(argc, argv, options.service, own, usage) && options.runs >= 1 &&
           options.warmups >= 0;
}

// Rows per engine in `--json` output: the value of the leading "engine" key of each line.
std::map<std::string, int> rowsPerEngine(const std::string& out) {
    static constexpr std::string_view kKey = "{\"engine\":\"";
    std::map<std::string, int> rows;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) {
            end = out.size();
        }
        const std::string_view line(out.data() + start, end - start);
        if (line.starts_with(kKey)) {
            const std::size_t quote = line.find('"', kKey.size());
            ++rows[std::string(line.substr(kKey.size(), quote - kKey.size()))];
        } else if (!line.empty()) {
            ++rows["(unreadable line)"];
        }
        start = end + 1;
    }
    return rows;
}

// The machine's CPU counters of /proc/stat, in milliseconds summed over all CPUs.
struct MachineCpu {
    double busyMs = 0;   // user, nice, system, irq, softirq
    double stealMs = 0;  // time the hypervisor gave to other guests
};

MachineCpu readMachineCpu() {
    MachineCpu cpu;
    std::FILE* file = std::fopen("/proc/stat", "r");
    if (file == nullptr) {
        return cpu;
    }
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
                       steal = 0;
    if (std::fscanf(file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system,
                    &idle, &iowait, &irq, &softirq, &steal) == 8) {
        const double msPerTick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
        cpu.busyMs = static_cast<double>(user + nice + system + irq + softirq) * msPerTick;
        cpu.stealMs = static_cast<double>(steal) * msPerTick;
    }
    std::fclose(file);
    return cpu;
}

struct RunFigures {
    double wallMs = 0;
    double ratio = 0;
    double hostPeakMib = 0;
    double runnerPeakMib = 0;  // the largest of the run
    double maxrssMib = 0;      // wait4: the largest of the host and every runner
    double cpuMs = 0;          // host and runners
    double hostCpuMs = 0;
    int runnersSeen = 0;
    // Where the time went, from the services' log: the first request of the earliest and of
    // the latest engine after the spawn; the mean gap between an answer and the same engine's
    // next request; and the time from the last answer to the host's exit.
    double firstRequestMs = 0;
    double lastFirstRequestMs = 0;
    double pageGapMs = 0;
    double tailMs = 0;
    int peakConcurrent = 0;  // requests the services held at one time
    // What else the machine did meanwhile, in CPUs kept busy on average: work of other
    // processes (all busy time less this search's) and time stolen by the hypervisor.
    double otherCpus = 0;
    double stolenCpus = 0;
    int sampleRounds = 0;
    std::map<std::string, ProcessFigures> runners;  // by engine
};

double mib(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

double millis(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
}

// Checks one run against what the services served; the empty text when all is as expected.
std::string checkRun(const MeasuredRunResult& run, const std::vector<std::string>& engines,
                     const ImitationServices& services, int requests, int expectedRequests) {
    if (!run.started) {
        return "Varnook could not be started";
    }
    if (run.timedOut) {
        return "Varnook did not finish in time";
    }
    if (run.exitCode != 0) {
        return "Varnook exited with status " + std::to_string(run.exitCode) + " (signal " +
               std::to_string(run.signal) + "); stderr:\n" + run.err;
    }
    std::string problems;
    const std::map<std::string, int> rows = rowsPerEngine(run.out);
    for (const std::string& engine : engines) {
        const int want = services.rowsOf(engine == kMusicEngine);
        const auto found = rows.find(engine);
        const int got = found == rows.end() ? 0 : found->second;
        if (got != want) {
            problems += engine + ": " + std::to_string(got) + " rows, expected " +
                        std::to_string(want) + "\n";
        }
    }
    for (const auto& [engine, count] : rows) {
        if (std::find(engines.begin(), engines.end(), engine) == engines.end()) {
            problems += "rows of an unexpected engine '" + engine + "'\n";
        }
    }
    if (requests != expectedRequests) {
        problems += "the services answered " + std::to_string(requests) + " requests, expected " +
                    std::to_string(expectedRequests) + "\n";
    }
    return problems;
}

using Clock = std::chrono::steady_clock;

void addTimeline(RunFigures& figures, const MeasuredRunResult& run,
                 const std::vector<Exchange>& exchanges) {
    const ExchangesBySearch bySearch = exchangesBySearch(exchanges, run.startTime);
    if (bySearch.empty()) {
        return;
    }
    // Requests in hand at once: +1 at each arrival, -1 at each answer.
    Clock::time_point lastAnswer = run.startTime;
    std::vector<std::pair<Clock::time_point, int>> steps;
    for (const auto& [search, list] : bySearch) {
        for (const Exchange* e : list) {
            steps.emplace_back(e->arrived, 1);
            steps.emplace_back(e->answered, -1);
            lastAnswer = std::max(lastAnswer, e->answered);
        }
    }
    std::sort(steps.begin(), steps.end());
    int inHand = 0;
    for (const auto& [when, step] : steps) {
        inHand += step;
        figures.peakConcurrent = std::max(figures.peakConcurrent, inHand);
    }
    double gaps = 0;
    int gapCount = 0;
    for (const auto& [search, list] : bySearch) {
        for (std::size_t k = 1; k < list.size(); ++k) {
            gaps += msBetween(list[k - 1]->answered, list[k]->arrived);
            ++gapCount;
        }
    }
    const FirstRequests first = firstRequests(bySearch, run.startTime);
    figures.firstRequestMs = first.earliestMs;
    figures.lastFirstRequestMs = first.latestMs;
    figures.pageGapMs = gapCount > 0 ? gaps / gapCount : 0;
    figures.tailMs = msBetween(lastAnswer, run.startTime) + run.wall.count();
}

RunFigures figuresOf(const MeasuredRunResult& run, double idealMs) {
    RunFigures figures;
    figures.wallMs = run.wall.count();
    figures.ratio = idealMs > 0 ? figures.wallMs / idealMs : 0;
    figures.hostPeakMib = mib(run.process.peakKib);
    figures.maxrssMib = mib(run.usage.ru_maxrss);
    figures.cpuMs = millis(run.usage.ru_utime) + millis(run.usage.ru_stime);
    figures.hostCpuMs = run.process.cpuMs;
    figures.sampleRounds = run.sampleRounds;
    for (const auto& [pid, child] : run.children) {
        const std::string engine = fs::path(child.argument).stem().string();
        figures.runners[engine] = child;
        figures.runnerPeakMib = std::max(figures.runnerPeakMib, mib(child.peakKib));
        ++figures.runnersSeen;
    }
    return figures;
}

void printRunnerTable(const RunFigures& run) {
    std::printf("\n  %-10s %12s %14s %8s\n", "runner", "VmHWM MiB", "main CPU ms", "samples");
    double total = 0;
    for (const auto& [engine, figures] : run.runners) {
        std::printf("  %-10s %12.1f %14.1f %8d\n", engine.c_str(), mib(figures.peakKib),
                    figures.mainThreadCpuMs, figures.samples);
        total += figures.mainThreadCpuMs;
    }
    std::printf("  %-10s %12s %14.1f\n", "all", "", total);
    std::printf(
        "  (main-thread CPU of each runner from /proc/<pid>/schedstat, as last sampled\n"
        "  before it ended; the totals above come from wait4)\n");
}

std::string benchmarkBody(const Options& options, const std::vector<std::string>& engines) {
    const ImitationServices services(options.service.shape);
    test::LoopbackHttpServer server(services.handler(), 80);
    const int siteEngines =
        static_cast<int>(std::count_if(engines.begin(), engines.end(), [](const std::string& e) {
            return e != kMagnetEngine && e != kMusicEngine;
        }));
    int expectedRequests = 0;
    int expectedRows = 0;
    for (const std::string& engine : engines) {
        expectedRequests += services.requestsOf(engine == kMusicEngine);
        expectedRows += services.rowsOf(engine == kMusicEngine);
    }
    const double idealMs =
        static_cast<double>(options.service.shape.pages * options.service.shape.latency.count());

    MeasuredRunOptions runOptions;
    runOptions.program = options.service.buildDir / "Varnook";
    runOptions.args = {"--engine-dir", (options.service.buildDir / "Engine").string(), "--search",
                       options.service.keyword, "--json"};
    if (!options.engine.empty()) {
        runOptions.args.push_back("--engine");
        runOptions.args.push_back(options.engine);
    }
    if (!options.wrapper.empty()) {
        // The wrapper becomes the watched process; the runners are no longer its children.
        runOptions.args.insert(runOptions.args.begin(), runOptions.program.string());
        runOptions.args.insert(runOptions.args.begin(), options.wrapper.begin() + 1,
                               options.wrapper.end());
        runOptions.program = options.wrapper.front();
    }
    runOptions.workingDir = options.service.buildDir;
    runOptions.unsetEnv = proxyVariables();
    runOptions.childProgram = kRunnerProgram;
    runOptions.sampleInterval = options.sampleInterval;

    std::printf("Engines: %zu (%d site search); %d requests and %d rows a search\n", engines.size(),
                siteEngines, expectedRequests, expectedRows);
    std::printf(
        "Service latency %lld ms a page, %d pages of %d records, %d songs, pages of about "
        "%zu KiB; keyword '%s'\n",
        static_cast<long long>(options.service.shape.latency.count()), options.service.shape.pages,
        options.service.shape.recordsPerPage, options.service.shape.songs,
        options.service.shape.pageBytes / 1024, options.service.keyword.c_str());
    std::printf("Ideal (the slowest engine's pages one after the other): %.0f ms\n", idealMs);
    std::printf(
        "Memory: VmHWM of /proc/<pid>/status, sampled every %lld us; wait4 ru_maxrss is the "
        "largest of host and runners.\nCPU: user + system from wait4 (host and every "
        "runner); host alone from its /proc/<pid>/stat after it exited.\n\n",
        static_cast<long long>(options.sampleInterval.count()));
    std::printf("%-8s %9s %7s %10s %12s %11s %9s %9s %8s %7s %7s\n", "run", "wall ms", "ratio",
                "host MiB", "runner MiB", "maxrss MiB", "CPU ms", "host CPU", "runners", "others",
                "stolen");
    std::fflush(stdout);

    std::vector<RunFigures> measured;
    for (int i = 0; i < options.warmups + options.runs; ++i) {
        const std::size_t before = server.requests().size();
        const MachineCpu cpuBefore = readMachineCpu();
        const MeasuredRunResult run = runMeasured(runOptions);
        const MachineCpu cpuAfter = readMachineCpu();
        const int requests = static_cast<int>(server.requests().size() - before);
        const std::string problem = checkRun(run, engines, services, requests, expectedRequests);
        if (!problem.empty()) {
            std::fflush(stdout);
            return "run " + std::to_string(i + 1) + ": " + problem;
        }
        RunFigures figures = figuresOf(run, idealMs);
        addTimeline(figures, run, services.exchanges());
        if (figures.wallMs > 0) {
            figures.otherCpus =
                std::max(0.0, cpuAfter.busyMs - cpuBefore.busyMs - figures.cpuMs) / figures.wallMs;
            figures.stolenCpus = (cpuAfter.stealMs - cpuBefore.stealMs) / figures.wallMs;
        }
        const bool warmup = i < options.warmups;
        const std::string label = warmup ? "warm-up" : std::to_string(i - options.warmups + 1);
        std::printf("%-8s %9.0f %7.3f %10.1f %12.1f %11.1f %9.0f %9.0f %8d %7.2f %7.2f\n",
                    label.c_str(), figures.wallMs, figures.ratio, figures.hostPeakMib,
                    figures.runnerPeakMib, figures.maxrssMib, figures.cpuMs, figures.hostCpuMs,
                    figures.runnersSeen, figures.otherCpus, figures.stolenCpus);
        std::fflush(stdout);
        if (!warmup) {
            measured.push_back(figures);
        }
    }

    auto column = [&](double RunFigures::*field) {
        std::vector<double> values;
        for (const RunFigures& f : measured) {
            values.push_back(f.*field);
        }
        return spreadOf(values);
    };
    const Spread wall = column(&RunFigures::wallMs);
    const Spread ratio = column(&RunFigures::ratio);
    const Spread host = column(&RunFigures::hostPeakMib);
    const Spread runner = column(&RunFigures::runnerPeakMib);
    const Spread cpu = column(&RunFigures::cpuMs);
    const Spread hostCpu = column(&RunFigures::hostCpuMs);
    const Spread firstRequest = column(&RunFigures::firstRequestMs);
    const Spread lastFirstRequest = column(&RunFigures::lastFirstRequestMs);
    const Spread pageGap = column(&RunFigures::pageGapMs);
    const Spread tail = column(&RunFigures::tailMs);
    const std::string heading = "over " + std::to_string(measured.size()) + " runs";
    std::printf("\n%-22s %10s %10s %10s\n", heading.c_str(), "median", "min", "max");
    auto line = [](const char* name, const Spread& s, const char* format) {
        std::printf("%-22s ", name);
        std::printf(format, s.median);
        std::printf(" ");
        std::printf(format, s.min);
        std::printf(" ");
        std::printf(format, s.max);
        std::printf("\n");
    };
    line("wall ms", wall, "%10.0f");
    line("ratio to ideal", ratio, "%10.3f");
    line("host peak MiB", host, "%10.1f");
    line("largest runner MiB", runner, "%10.1f");
    line("CPU ms (all)", cpu, "%10.0f");
    line("CPU ms (host alone)", hostCpu, "%10.0f");
    std::printf("where the time goes:\n");
    line("  first request ms", firstRequest, "%10.1f");
    line("  last first request", lastFirstRequest, "%10.1f");
    line("  gap between pages", pageGap, "%10.2f");
    line("  last answer to exit", tail, "%10.1f");
    std::vector<double> concurrent;
    for (const RunFigures& f : measured) {
        concurrent.push_back(f.peakConcurrent);
    }
    line("requests held at once", spreadOf(concurrent), "%10.0f");
    std::printf("machine meanwhile (of %ld CPUs):\n", sysconf(_SC_NPROCESSORS_ONLN));
    line("  CPUs busy with others", column(&RunFigures::otherCpus), "%10.2f");
    line("  CPUs stolen", column(&RunFigures::stolenCpus), "%10.2f");
    std::printf("\nAims: ratio <= 1.15 (median %.3f: %s), host peak < 100 MiB (median %.1f: %s)\n",
                ratio.median, ratio.median <= 1.15 ? "met" : "missed", host.median,
                host.median < 100 ? "met" : "missed");

    // The runners of the median run, or of every run when asked.
    std::vector<RunFigures> byWall = measured;
    std::sort(byWall.begin(), byWall.end(),
              [](const RunFigures& a, const RunFigures& b) { return a.wallMs < b.wallMs; });
    if (options.allRunners) {
        for (const RunFigures& run : measured) {
            printRunnerTable(run);
        }
    } else {
        std::printf("\nRunners of the median run (%.0f ms):", byWall[byWall.size() / 2].wallMs);
        printRunnerTable(byWall[byWall.size() / 2]);
    }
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
    std::vector<std::string> engines = engineNames(options.service.buildDir / "Engine");
    if (!options.engine.empty()) {
        if (std::find(engines.begin(), engines.end(), options.engine) == engines.end()) {
            std::fprintf(stderr, "e2e_bench: no engine %s in the build\n", options.engine.c_str());
            return 2;
        }
        engines = {options.engine};
    }
    if (!fs::exists(options.service.buildDir / "Varnook") || engines.empty()) {
        std::fprintf(stderr, "e2e_bench: no Varnook with plug-ins in %s (build it first)\n",
                     options.service.buildDir.c_str());
        return 2;
    }
    std::fflush(stdout);

    const auto perRun = searchLimit(options.service.shape);
    const auto timeout = (options.runs + options.warmups) * perRun + std::chrono::seconds(30);
    return runAgainstServices(
        "e2e_bench", [&] { return benchmarkBody(options, engines); },
        std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
}
