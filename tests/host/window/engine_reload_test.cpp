// Engine definitions in the window: a fault in one is on the status line at start-up, and
// "reload engines" between searches takes the folder as it is now.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/search/search_coordinator.h"
#include "host/window/result_table_model.h"
#include "tests/host/window/window_test_support.h"
#include "tests/support/loopback_http_server.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using test::LoopbackHttpServer;
using test::WindowFixture;

std::string definition(const std::string& baseUrl) {
    return "[request]\n"
           "url = \"" +
           baseUrl +
           "/s?q={keyword}\"\n"
           "[results]\n"
           "pattern = '<a href=(?<address>\\S+)>(?<title>[^<]*)</a>'\n";
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

QStringList chooserItems(const MainWindow& window) {
    QStringList items;
    for (int i = 0; i < window.chooser()->count(); ++i) {
        items.append(window.chooser()->itemText(i));
    }
    return items;
}

TEST(EngineReload, ReloadTakesNewDefinitionsAndShowsFaultsOnTheStatusLine) {
    LoopbackHttpServer server(LoopbackHttpServer::reply(
        LoopbackHttpServer::response(200, "<a href=http://x.test/1>found</a>")));
    WindowFixture fixture({"fake_basic"});
    MainWindow& window = fixture.window();
    const fs::path engines = fixture.dir.path() / "Engine";
    EXPECT_EQ(chooserItems(window), (QStringList{"全部引擎", "fake_basic"}));

    // A fault: the engine is not listed, and the line says which file, where and what.
    writeFile(engines / "Def.toml", definition(server.baseUrl()) + "ignore_cse = true\n");
    window.chooser()->setCurrentIndex(1);
    window.reloadEngines();
    ASSERT_TRUE(fixture.waitForEngines());
    EXPECT_EQ(chooserItems(window), (QStringList{"全部引擎", "fake_basic"}));
    EXPECT_EQ(window.statusLabel()->text(),
              QStringLiteral("未载入引擎 Def.toml：line 5: unknown key 'ignore_cse' in [results] "
                             "(did you mean 'ignore_case'?)"));
    EXPECT_TRUE(window.statusLabel()->toolTip().contains(
        QString::fromStdString((engines / "Def.toml").string())));

    // Mended: listed by name, the choice kept, and searched like any engine.
    writeFile(engines / "Def.toml", definition(server.baseUrl()));
    window.reloadEngines();
    ASSERT_TRUE(fixture.waitForEngines());
    EXPECT_EQ(chooserItems(window), (QStringList{"全部引擎", "Def", "fake_basic"}));
    EXPECT_EQ(window.chooser()->currentText(), QStringLiteral("fake_basic"));
    EXPECT_EQ(window.statusLabel()->text(), QStringLiteral("已重新载入引擎，共 2 个。"));
    window.chooser()->setCurrentIndex(1);
    window.keywordEdit()->setText(QStringLiteral("kw"));
    window.find();
    ASSERT_TRUE(fixture.waitForSearch());
    EXPECT_EQ(fixture.titles(), std::vector<std::string>{"found"});
    EXPECT_EQ(test::columnTexts(window, 2), std::vector<std::string>{"http://x.test/1"});
}

// Text beyond code page 936 through the window: a UTF-8 definition searches a Korean keyword
// and its Korean titles reach the list as they are; the plug-in beside it is skipped, which the
// status field names; a search of the plug-in alone is refused, the list kept.
TEST(EngineReload, AUtf8DefinitionSearchesKoreanAndThePluginIsSkipped) {
    LoopbackHttpServer server([](const test::HttpRequest& request, int socket) {
        const bool korean = request.target == "/s?q=%ED%95%9C%EA%B5%AD%EC%96%B4";
        LoopbackHttpServer::sendAll(
            socket, LoopbackHttpServer::response(
                        200, korean ? "<a href=http://board.test/1>한국어 게시판 😀</a>" : ""));
    });
    WindowFixture fixture({"fake_basic"});
    MainWindow& window = fixture.window();
    writeFile(fixture.dir.path() / "Engine" / "Board.toml", definition(server.baseUrl()));
    window.reloadEngines();
    ASSERT_TRUE(fixture.waitForEngines());
    ASSERT_EQ(chooserItems(window), (QStringList{"全部引擎", "Board", "fake_basic"}));

    window.chooser()->setCurrentIndex(0);
    window.keywordEdit()->setText(QStringLiteral("한국어"));
    window.find();
    ASSERT_TRUE(fixture.waitForSearch());
    EXPECT_TRUE(fixture.messages.informs.empty());
    EXPECT_EQ(fixture.titles(), std::vector<std::string>{"한국어 게시판 😀"});
    EXPECT_EQ(window.resultModel()->index(0, 0).data().toString(),
              QStringLiteral("한국어 게시판 😀"));
    EXPECT_EQ(window.engineField()->text(),
              QStringLiteral("结果 1 · 完成 1 · 运行 0 · 失败 0 · 跳过 1（U+D55C）"));

    window.chooser()->setCurrentIndex(2);
    window.keywordEdit()->setText(QStringLiteral("한"));
    window.find();
    ASSERT_EQ(fixture.messages.informs.size(), 1u);
    EXPECT_EQ(fixture.messages.informs[0].text,
              QStringLiteral("关键字含有无法发送的字符“한”(U+D55C)"));
    EXPECT_EQ(fixture.titles(), std::vector<std::string>{"한국어 게시판 😀"});
}

// While a search runs, its runs keep the engines they started with: nothing is reloaded.
TEST(EngineReload, NothingIsReloadedWhileASearchRuns) {
    WindowFixture fixture({"fake_hang"});
    MainWindow& window = fixture.window();
    window.keywordEdit()->setText(QStringLiteral("kw"));
    window.find();
    EXPECT_FALSE(window.reloadAction()->isEnabled());
    writeFile(fixture.dir.path() / "Engine" / "Def.toml", definition("http://127.0.0.1:9"));
    window.reloadEngines();
    ASSERT_TRUE(fixture.waitForEngines());
    EXPECT_EQ(chooserItems(window), (QStringList{"全部引擎", "fake_hang"}));

    window.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.reloadAction()->isEnabled(); }, 10000));
    window.reloadEngines();
    ASSERT_TRUE(fixture.waitForEngines());
    EXPECT_EQ(chooserItems(window), (QStringList{"全部引擎", "Def", "fake_hang"}));
}

}  // namespace
}  // namespace varnook
