#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bench/e2e/imitation_services.h"
#include "tests/host/window/window_test_support.h"

namespace varnook::bench {

struct BenchWindowOptions {
    std::filesystem::path buildDir;  // its varnook-runner and Engine/ folder run
    // Settings, page files and the probe cache: kept from one window to the next, as a user's
    // are, so that every window after the first starts with the cache filled.
    std::filesystem::path folder;
    std::string keyword;
};

// What one Find cost, from the press: how long find() held the window's thread, when the first
// engine's first request reached the services and when the last engine's first did, and when
// every run had finished. An engine is told apart by the search its requests serve.
struct SearchFigures {
    double findCallMs = 0;
    double firstRequestMs = 0;
    double lastFirstRequestMs = 0;
    double totalMs = 0;
    int enginesSeen = 0;
    int rows = 0;
    std::string fault;  // empty when the search went as it should
};

// The program's window over the build's engines, shown on the platform Qt was given, with
// boxes and opener that only record. It drives the window as a user does: the keyword typed,
// every engine chosen, Find pressed.
class BenchWindow {
public:
    explicit BenchWindow(const BenchWindowOptions& options);
    ~BenchWindow();
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    // Turns the event loop until every engine file is bound; the time since the window was
    // built, or nothing when `limit` passed first.
    std::optional<double> waitForEngines(std::chrono::milliseconds limit);
    int engineCount() const;

    // One search of every engine, timed against the services' log.
    SearchFigures search(const ImitationServices& services, std::chrono::milliseconds limit);

    // The boxes the window showed, one a line; empty when none.
    std::string boxes() const;

private:
    std::string m_keyword;
    test::FakeMessages m_messages;
    test::FakeOpener m_opener;
    std::chrono::steady_clock::time_point m_built;
    std::unique_ptr<MainWindow> m_window;
};

}  // namespace varnook::bench
