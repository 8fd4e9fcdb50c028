// The window opens while engines load: the chooser gains each engine as its probe answers,
// and the line of an engine left out reaches stderr escaped for a terminal.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/search/search_coordinator.h"
#include "host/window/main_window.h"
#include "tests/host/window/window_test_support.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whatever reaches std::cerr while it lives.
class CapturedStderr {
public:
    CapturedStderr() : m_old(std::cerr.rdbuf(m_text.rdbuf())) {}
    ~CapturedStderr() { std::cerr.rdbuf(m_old); }
    std::string text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_old;
};

// A window over its own engine folder, whose files are the fakes named; the load limit is short,
// as a file that hangs in its load holds the loading that long, yet long enough for a library
// that loads.
class LoadingWindow {
public:
    explicit LoadingWindow(const std::vector<std::pair<std::string, std::string>>& files) {
        const fs::path engines = m_dir.path() / "Engine";
        fs::create_directories(engines);
        const fs::path fakes(VARNOOK_FAKE_ENGINE_DIR);
        for (const auto& [fake, name] : files) {
            fs::copy_file(fakes / (fake + ".so"), engines / (name + ".so"));
        }
        m_options.engineFolders = {engines};
        m_options.runnerPath = fs::path(VARNOOK_BUILD_DIR) / "varnook-runner";
        m_options.messages = &m_messages;
        m_options.opener = &m_opener;
        m_options.settingsFile = QString::fromStdString((m_dir.path() / "varnook.ini").string());
        m_options.pageFolder = m_dir.path() / "pages";
        m_options.engineLoadLimit = 2s;
    }
    fs::path engines() const { return m_dir.path() / "Engine"; }
    const MainWindowOptions& options() const { return m_options; }
    const test::FakeMessages& messages() const { return m_messages; }

private:
    test::TempDir m_dir;
    test::FakeMessages m_messages;
    test::FakeOpener m_opener;
    MainWindowOptions m_options;
};

TEST(WindowEngineLoading, TheWindowShowsAndListsGoodEnginesWhileOneHangsInItsLoad) {
    LoadingWindow files({{"fake_basic", "good"}, {"fake_load_hang", "slow"}});
    // No library at all, under a name that would drive a terminal were it written raw.
    std::ofstream(files.engines() / "bad\x1b]0;owned\x07.so") << "not a library";

    CapturedStderr err;
    MainWindow window(files.options());
    window.show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.enginesLoading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.chooser()->count() == 2; }, 10000));
    EXPECT_EQ(window.chooser()->itemText(1), QStringLiteral("good"));
    EXPECT_TRUE(window.enginesLoading());  // the hanging one holds nothing but itself

    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.enginesLoading(); }, 20000));
    EXPECT_EQ(window.chooser()->count(), 2);
    EXPECT_EQ(window.registry().failures().size(), 2u);
    const std::string lines = err.text();
    EXPECT_NE(lines.find("bad\\x1b]0;owned\\x07"), std::string::npos) << lines;
    EXPECT_EQ(lines.find('\x1b'), std::string::npos);
}

// Find before binding ends searches the engines bound so far, and the search keeps the registry
// it started with: what binding brings meanwhile comes in once the search has ended.
TEST(WindowEngineLoading, ASearchKeepsTheEnginesItStartedWithWhileBindingEnds) {
    LoadingWindow files({{"fake_hang", "searching"}, {"fake_load_hang", "slow"}});
    CapturedStderr err;
    MainWindow window(files.options());
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.chooser()->count() == 2; }, 10000));
    window.keywordEdit()->setText(QStringLiteral("kw"));
    window.find();
    ASSERT_FALSE(window.coordinator().allFinished())
        << (files.messages().informs.empty() ? std::string()
                                             : files.messages().informs[0].text.toStdString());

    // Binding has ended (its left-out line is written first), the search still runs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return err.text().find("left out engine slow") != std::string::npos; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.enginesLoading());
    EXPECT_EQ(window.registry().count(), 1);
    EXPECT_TRUE(window.registry().failures().empty());

    window.coordinator().stopNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.enginesLoading(); }, 10000));
    EXPECT_EQ(window.registry().count(), 1);
    ASSERT_EQ(window.registry().failures().size(), 1u);
    EXPECT_EQ(window.registry().failures()[0].name, "slow");
    // The line keeps the search's end; the left-out engine is on its tooltip.
    EXPECT_FALSE(window.statusText().contains(QStringLiteral("slow.so")))
        << window.statusText().toStdString();
    EXPECT_TRUE(window.statusLabel()->toolTip().contains(QStringLiteral("slow")));
}

}  // namespace
}  // namespace varnook
