// The search path with fake engines.
//
// CommandLine100k: `Varnook --search` of one engine with 100,000 results (its folder named with
// --engine-dir: Varnook never looks in the current directory), end to end (start,
// registry, runner, stream, rows, UTF-8 conversion, printing into a pipe), beside Cat100k, `cat`
// of a file holding the same output: the floor for moving that many bytes through a process.
//
// Coordinator21x50: one find over 21 engines of 50 results each, until every worker has
// finished, in process; per_engine is the wall time divided by 21 (spawn, load, search,
// stream, insert).
//
// RunStart/sandboxed:1 and /0: one whole run of a fake engine of three results through the fork
// server, from the request to the keeper reaped, with every part of the sandbox this kernel
// grants, and with none (VARNOOK_SANDBOX_OFF): the difference is what the sandbox costs a run.
#include <benchmark/benchmark.h>

#include <poll.h>

#include <cstdlib>
#include <fstream>

#include "host/search/search_coordinator.h"
#include "tests/support/process_runner.h"
#include "tests/support/search_fixture.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

test::ProcessResult runIn(const fs::path& dir, const fs::path& program,
                          const std::vector<std::string>& args) {
    test::ProcessOptions options;
    options.workingDir = dir;
    return test::runProcess(program, args, options);
}

void CommandLine100k(benchmark::State& state) {
    test::EngineFolder folder;
    folder.add("fake_many", "Many");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto result = runIn(folder.root(), test::kVarnook,
                                  {"--engine-dir", folder.engines().string(), "--search", "kw"});
        if (result.exitCode != 0) {
            state.SkipWithError("Varnook --search failed");
            return;
        }
        bytes = result.out.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(CommandLine100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void Cat100k(benchmark::State& state) {
    test::EngineFolder folder;
    folder.add("fake_many", "Many");
    const auto reference = runIn(folder.root(), test::kVarnook,
                                 {"--engine-dir", folder.engines().string(), "--search", "kw"});
    const fs::path tsv = folder.root() / "rows.tsv";
    std::ofstream(tsv, std::ios::binary) << reference.out;
    for (auto _ : state) {
        const auto result = runIn(folder.root(), "/bin/cat", {tsv.string()});
        benchmark::DoNotOptimize(result.out.size());
    }
    state.counters["bytes"] = static_cast<double>(reference.out.size());
}
BENCHMARK(Cat100k)->Unit(benchmark::kMillisecond)->UseRealTime();

class CountingSink : public RowSink, public SearchObserver {
public:
    void clearRows() override { m_rows = 0; }
    void insertEngineRows(int, std::vector<ResultRow> rows) override { m_rows += rows.size(); }
    void reportEngineFailure(const EngineFailureReport&) override { m_failed = true; }
    std::size_t m_rows = 0;
    bool m_failed = false;
};

void Coordinator21x50(benchmark::State& state) {
    constexpr int kEngines = 21;
    test::EngineFolder folder;
    for (int i = 0; i < kEngines; ++i) {
        folder.add("fake_fifty", "Engine" + std::to_string(i));
    }
    const EngineRegistry& registry = folder.load();
    CountingSink sink;
    SearchCoordinator coordinator(registry, sink, sink, folder.service(), folder.loop());
    for (auto _ : state) {
        coordinator.find("kw");
        folder.runUntil([&] { return coordinator.allFinished(); });
        coordinator.tick();
    }
    if (sink.m_failed || sink.m_rows != 50u * kEngines) {
        state.SkipWithError("an engine failed or rows are missing");
    }
    state.counters["per_engine"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kEngines),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Coordinator21x50)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunStart(benchmark::State& state) {
    // With the sandbox: whatever VARNOOK_SANDBOX_OFF the benchmark was started with.
    const char* given = std::getenv("VARNOOK_SANDBOX_OFF");
    const std::string before = given ? given : "";
    if (state.range(0) == 0) {
        ::setenv("VARNOOK_SANDBOX_OFF", "namespaces,seccomp,landlock,cgroup", 1);
    }
    test::EngineFolder folder;
    if (given) {
        ::setenv("VARNOOK_SANDBOX_OFF", before.c_str(), 1);
    } else {
        ::unsetenv("VARNOOK_SANDBOX_OFF");
    }
    folder.add("fake_basic", "Basic");
    const fs::path library = folder.engines() / "Basic.so";
    folder.service().startForkServer();
    for (auto _ : state) {
        std::string error;
        std::optional<RunnerProcess> run =
            folder.service().start(RunRequest::Kind::Search, library, "kw", error);
        if (!run) {
            state.SkipWithError(error.c_str());
            return;
        }
        pollfd exited{run->exitFd(), POLLIN, 0};
        while (poll(&exited, 1, -1) < 0) {
        }
        if (run->reap() != 0) {
            state.SkipWithError("the run failed");
            return;
        }
    }
    state.counters["parts"] = static_cast<double>(folder.service().sandbox().granted);
}
BENCHMARK(RunStart)
    ->ArgName("sandboxed")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace varnook

BENCHMARK_MAIN();
