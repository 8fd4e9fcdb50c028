#pragma once

// Shared pieces of the search tests: an engine folder of fake plug-ins with the host's runner
// service and event loop, a row sink and an observer that record what the coordinator hands
// them, and a bounded wait.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/process/poll_loop.h"
#include "host/process/runner_service.h"
#include "host/registry/engine_registry.h"
#include "host/search/row_sink.h"
#include "host/search/search_coordinator.h"
#include "host/search/search_observer.h"
#include "tests/support/gate_reporter.h"
#include "tests/support/temp_dir.h"

namespace varnook::test {

inline const std::filesystem::path kFakes = VARNOOK_FAKE_ENGINE_DIR;
inline const std::filesystem::path kRunner =
    std::filesystem::path(VARNOOK_BUILD_DIR) / "varnook-runner";
inline const std::filesystem::path kVarnook = std::filesystem::path(VARNOOK_BUILD_DIR) / "Varnook";

// Polls `done` until it holds or a generous deadline passes (a safety net against a hang, not
// a measure of speed). Returns whether it held. For what the event loop drives, use
// EngineFolder::runUntil.
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// True when no process `pid` exists any more (or only its zombie, left to init to reap).
inline bool processGone(int pid) {
    if (::kill(pid, 0) != 0) {
        return errno == ESRCH;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

inline int readPidFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    int pid = 0;
    in >> pid;
    return pid;
}

// A temporary folder with Engine/ of fake plug-ins under chosen names, and a gate folder that
// the gated and hanging fakes use (VARNOOK_FAKE_GATE_DIR, set for the fixture's life); with the
// runner service (its fork server) and the poll loop that a host would have.
class EngineFolder {
public:
    explicit EngineFolder(RunnerLimits limits = {}) : m_service(kRunner, limits) {}

    // Copies tests/fakes/<fake>.so to Engine/<name>.so; copies, not links, so that every
    // engine is a library of its own even in one process.
    EngineFolder& add(const std::string& fake, const std::string& name) {
        std::filesystem::copy_file(kFakes / (fake + ".so"), engines() / (name + ".so"),
                                   std::filesystem::copy_options::overwrite_existing);
        return *this;
    }
    void open(const std::string& name) const { std::ofstream(gates() / (name + ".open")) << "1"; }
    std::filesystem::path pidFile(const std::string& name) const {
        return gates() / (name + ".pid");
    }
    std::filesystem::path childFile(const std::string& name) const {
        return gates() / (name + ".child");
    }

    const std::filesystem::path& root() const { return m_dir.path(); }
    std::filesystem::path engines() const { return m_dir.path() / "Engine"; }
    std::filesystem::path gates() const { return m_dir.path() / "gates"; }

    EngineRegistry& load() {
        m_registry.load(engines(), m_service);
        return m_registry;
    }
    // The registry as the command-line search makes it: scanned, not probed.
    EngineRegistry& accept() {
        m_registry.scan(engines());
        m_registry.accept();
        return m_registry;
    }

    RunnerService& service() { return m_service; }
    PollLoop& loop() { return m_loop; }
    // Turns the loop until `done` holds or a generous deadline passes; whether it held.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
        return m_loop.runUntil(done, deadline);
    }
    // Turns the loop for `time`, for checks that something does not happen.
    void runFor(std::chrono::milliseconds time) {
        m_loop.runUntil([] { return false; }, time);
    }

private:
    static std::filesystem::path withEngineFolder(const std::filesystem::path& root) {
        std::filesystem::create_directories(root / "Engine");
        return root / "gates";
    }

    TempDir m_dir;
    // Set before the fork server starts: runs inherit the server's environment.
    GateReporter m_gateReporter{withEngineFolder(m_dir.path())};
    RunnerService m_service;
    PollLoop m_loop;
    EngineRegistry m_registry;
};

// Holds rows as the window's list would: each block inserted at the top, each block's last
// result first.
class RecordingSink : public RowSink {
public:
    void clearRows() override {
        m_topFirst.clear();
        ++m_clears;
    }
    void insertEngineRows(int engineIndex, std::vector<ResultRow> rows) override {
        // As the list holds them: the newest block on top, in the engine's order.
        m_topFirst.insert(m_topFirst.begin(), std::make_move_iterator(rows.begin()),
                          std::make_move_iterator(rows.end()));
        m_engines.push_back(engineIndex);
    }

    const std::vector<ResultRow>& rows() const { return m_topFirst; }
    std::vector<std::string> titles() const {
        std::vector<std::string> titles;
        for (const ResultRow& row : rows()) {
            titles.push_back(row.title);
        }
        return titles;
    }
    int clears() const { return m_clears; }
    const std::vector<int>& engines() const { return m_engines; }

private:
    std::vector<ResultRow> m_topFirst;
    std::vector<int> m_engines;
    int m_clears = 0;
};

class RecordingObserver : public SearchObserver {
public:
    void reportEngineFailure(const EngineFailureReport& report) override {
        m_reports.push_back(report);
    }
    void reportEngineLeftOut(const BindFailure& failure) override { m_leftOut.push_back(failure); }
    const std::vector<BindFailure>& leftOut() const { return m_leftOut; }
    void engineFinished(int engineIndex) override { m_finished.push_back(engineIndex); }
    void engineOutcome(const EngineOutcome& outcome) override { m_outcomes.push_back(outcome); }
    const std::vector<EngineOutcome>& outcomes() const { return m_outcomes; }
    const std::vector<EngineFailureReport>& reports() const { return m_reports; }
    const std::vector<int>& finished() const { return m_finished; }

private:
    std::vector<EngineFailureReport> m_reports;
    std::vector<BindFailure> m_leftOut;
    std::vector<int> m_finished;
    std::vector<EngineOutcome> m_outcomes;
};

// One search of every engine in the folder's registry for "kw", run to its end by a
// coordinator that is gone again when this returns. True when the search started and every
// run finished within `limit`.
inline bool searchToTheEnd(EngineFolder& folder, const EngineRegistry& registry,
                           RecordingSink& sink, RecordingObserver& observer,
                           std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    SearchCoordinator coordinator(registry, sink, observer, folder.service(), folder.loop());
    return coordinator.find("kw") == FindResult::Started &&
           folder.runUntil([&] { return coordinator.allFinished(); }, limit);
}

}  // namespace varnook::test
