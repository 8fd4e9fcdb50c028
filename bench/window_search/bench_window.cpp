/*
 * Builds the program's window over the build's engines and drives it as a user does, with message
 * boxes and an opener that only record. waitForEngines measures binding from the moment just
 * before the window was constructed. search types the keyword, chooses every engine and presses
 * Find, then turns the event loop until the coordinator reports every run finished. It then reads
 * the services' exchange log to time each engine's first request. Each call fills one
 * SearchFigures, and boxes lists what the window showed, so the two can be reported side by side.
 */
#include "bench/window_search/bench_window.h"

#include <QComboBox>
#include <QLineEdit>

#include "bench/e2e/exchange_timeline.h"
#include "bench/window_search/event_loop_turns.h"
#include "host/search/search_coordinator.h"
#include "host/window/main_window.h"
#include "host/window/result_table_model.h"

namespace varnook::bench {

using Clock = std::chrono::steady_clock;

BenchWindow::BenchWindow(const BenchWindowOptions& options) : m_keyword(options.keyword) {
    MainWindowOptions window;
    window.engineFolders = {options.buildDir / "Engine"};
    window.runnerPath = options.buildDir / "varnook-runner";
    window.probeCache = options.folder / "probe-cache";
    window.settingsFile = QString::fromStdString((options.folder / "varnook.ini").string());
    window.pageFolder = options.folder / "pages";
    window.messages = &m_messages;
    window.opener = &m_opener;
    // Taken before the window is constructed, so the binding time in waitForEngines includes the
    // construction itself.
    m_built = Clock::now();
    m_window = std::make_unique<MainWindow>(window);
    m_window->show();
}

BenchWindow::~BenchWindow() {
    // The recorded reports are closed first; the window is then released while the fakes it was
    // given still exist.
    m_messages.closeReports();
    m_window.reset();
}

std::optional<double> BenchWindow::waitForEngines(std::chrono::milliseconds limit) {
    // Done once the window no longer reports engines loading; nothing is returned when `limit`
    // passes first.
    if (!turnEventLoopUntil([this] { return !m_window->enginesLoading(); }, limit)) {
        return std::nullopt;
    }
    return msBetween(m_built, Clock::now());
}

int BenchWindow::engineCount() const {
    return m_window->registry().count();
}

SearchFigures BenchWindow::search(const ImitationServices& services,
                                  std::chrono::milliseconds limit) {
    SearchFigures figures;
    m_window->chooser()->setCurrentIndex(0);  // every engine
    m_window->keywordEdit()->setText(QString::fromStdString(m_keyword));
    // One press time serves as the origin of findCallMs, totalMs and the request times below.
    const Clock::time_point pressed = Clock::now();
    m_window->find();
    figures.findCallMs = msBetween(pressed, Clock::now());
    // A search cut off by `limit` still has its figures filled, so a partial run can be reported
    // next to its fault.
    const bool finished =
        turnEventLoopUntil([this] { return m_window->coordinator().allFinished(); }, limit);
    const Clock::time_point done = Clock::now();
    figures.totalMs = msBetween(pressed, done);
    figures.rows = m_window->resultModel()->rowCount();

    const std::vector<Exchange> exchanges = services.exchanges();
    // Only exchanges between the press and `done` count; each group serves one search, and one
    // search stands for one engine, so the group count is enginesSeen.
    const ExchangesBySearch bySearch = exchangesBySearch(exchanges, pressed, done);
    const FirstRequests first = firstRequests(bySearch, pressed);
    figures.firstRequestMs = first.earliestMs;
    figures.lastFirstRequestMs = first.latestMs;
    figures.enginesSeen = static_cast<int>(bySearch.size());
    // Only the first fault found is kept, in this order: a timed-out search is reported as such
    // even if engines are also missing.
    if (!finished) {
        figures.fault =
            "the search had not finished after " + std::to_string(limit.count()) + " ms";
    } else if (figures.enginesSeen != engineCount()) {
        figures.fault = std::to_string(figures.enginesSeen) + " of " +
                        std::to_string(engineCount()) + " engines sent a request";
    } else if (figures.rows == 0) {
        figures.fault = "the search listed no row";
    }
    return figures;
}

std::string BenchWindow::boxes() const {
    std::string text;
    // Informs come before reports, each as "caption: text" on its own line.
    for (const auto* list : {&m_messages.informs, &m_messages.reports}) {
        for (const test::FakeMessages::Box& box : *list) {
            text += box.caption.toStdString() + ": " + box.text.toStdString() + "\n";
        }
    }
    return text;
}

}  // namespace varnook::bench
