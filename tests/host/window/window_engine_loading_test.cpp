// The window opens while engines load: the chooser gains each engine as its probe answers,
// and the line of an engine left out reaches stderr escaped for a terminal.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/window/main_window.h"
#include "tests/host/window/window_test_support.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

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

TEST(WindowEngineLoading, TheWindowShowsAndListsGoodEnginesWhileOneHangsInItsLoad) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    fs::create_directories(engines);
    const fs::path fakes(VARNOOK_FAKE_ENGINE_DIR);
    fs::copy_file(fakes / "fake_basic.so", engines / "good.so");
    fs::copy_file(fakes / "fake_load_hang.so", engines / "slow.so");
    // No library at all, under a name that would drive a terminal were it written raw.
    std::ofstream(engines / "bad\x1b]0;owned\x07.so") << "not a library";

    test::FakeMessages messages;
    test::FakeOpener opener;
    MainWindowOptions options;
    options.engineFolders = {engines};
    options.runnerPath = fs::path(VARNOOK_BUILD_DIR) / "varnook-runner";
    options.messages = &messages;
    options.opener = &opener;
    options.settingsFile = QString::fromStdString((dir.path() / "varnook.ini").string());
    options.pageFolder = dir.path() / "pages";

    CapturedStderr err;
    MainWindow window(options);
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

}  // namespace
}  // namespace varnook
