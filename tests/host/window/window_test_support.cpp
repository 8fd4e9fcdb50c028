/*
 * Shared fakes and a fixture for the window tests. FakeMessages records every inform and report
 * call and keeps each report's closed callback until closeReports runs them. FakeOpener records
 * each target and reports success. WindowFixture fills a temporary engine folder with links to the
 * named fakes, points a MainWindow at it, and waits for loading to end. Open reports are closed
 * before the window is destroyed.
 */
#include "tests/host/window/window_test_support.h"

#include <QTest>

#include "host/search/search_coordinator.h"
#include "host/window/result_table_model.h"

namespace varnook::test {

void FakeMessages::inform(QWidget* owner, const QString& caption, const QString& text) {
    informs.push_back({owner, caption, text});
}

void FakeMessages::report(const QString& caption, const QString& text,
                          std::function<void()> closed) {
    reports.push_back({nullptr, caption, text});
    m_openReports.push_back(std::move(closed));
}

void FakeMessages::closeReports() {
    // The list is moved out before the callbacks run, so a callback that opens a new report adds
    // to a fresh list. clear then puts the moved-from vector into a known empty state.
    auto open = std::move(m_openReports);
    m_openReports.clear();
    for (auto& closed : open) {
        closed();
    }
}

bool FakeOpener::open(const QString& target) {
    opened.push_back(target);
    // Every target counts as opened.
    return true;
}

WindowFixture::WindowFixture(const std::vector<std::string>& fakes, QString settingsFile)
    : m_settingsFile(settingsFile.isEmpty()
                         ? QString::fromStdString((dir.path() / "varnook.ini").string())
                         : std::move(settingsFile)) {
    const std::filesystem::path engines = dir.path() / "Engine";
    std::filesystem::create_directories(engines);
    for (const std::string& fake : fakes) {
        // Each link keeps the fake's own name, so an engine reads as, for example, "fake_basic".
        std::filesystem::create_symlink(
            std::filesystem::path(VARNOOK_FAKE_ENGINE_DIR) / (fake + ".so"),
            engines / (fake + ".so"));
    }
    MainWindowOptions options;
    options.engineFolders = {engines};
    options.runnerPath = std::filesystem::path(VARNOOK_BUILD_DIR) / "varnook-runner";
    options.messages = &messages;
    options.opener = &opener;
    options.settingsFile = m_settingsFile;
    options.pageFolder = pageFolder();
    m_window = std::make_unique<MainWindow>(options);
    // Waits until loading ends or the default timeout passes, so most tests start with the chooser
    // already filled.
    waitForEngines();
}

WindowFixture::~WindowFixture() {
    destroyWindow();
}

void WindowFixture::destroyWindow() {
    // Reports are closed first, so their callbacks run while the window still exists.
    messages.closeReports();
    m_window.reset();
}

bool WindowFixture::waitForSearch(int timeoutMs) {
    // qWaitFor keeps processing events while it polls, which lets the search advance.
    return QTest::qWaitFor([this] { return m_window->coordinator().allFinished(); }, timeoutMs);
}

bool WindowFixture::waitForEngines(int timeoutMs) {
    return QTest::qWaitFor([this] { return !m_window->enginesLoading(); }, timeoutMs);
}

std::vector<std::string> WindowFixture::titles() const {
    return columnTexts(*m_window, 0);
}

// Collects the texts of one column across every row; column 0 gives the titles.
std::vector<std::string> columnTexts(const MainWindow& window, int column) {
    std::vector<std::string> texts;
    const ResultTableModel* model = window.resultModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        texts.push_back(model->index(row, column).data().toString().toStdString());
    }
    return texts;
}

}  // namespace varnook::test
