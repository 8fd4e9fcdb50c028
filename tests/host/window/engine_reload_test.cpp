// Engine definitions in the window: a fault in one is on the status line at start-up, and
// "reload engines" between searches takes the folder as it is now.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/search/search_coordinator.h"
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
    EXPECT_EQ(chooserItems(window), (QStringList{"全部引擎", "fake_basic"}));
    EXPECT_EQ(window.statusLabel()->text(),
              QStringLiteral("未载入引擎 Def.toml：line 5: unknown key 'ignore_cse' in [results] "
                             "(did you mean 'ignore_case'?)"));
    EXPECT_TRUE(window.statusLabel()->toolTip().contains(
        QString::fromStdString((engines / "Def.toml").string())));

    // Mended: listed by name, the choice kept, and searched like any engine.
    writeFile(engines / "Def.toml", definition(server.baseUrl()));
    window.reloadEngines();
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

// While a search runs, its runs keep the engines they started with: nothing is reloaded.
TEST(EngineReload, NothingIsReloadedWhileASearchRuns) {
    WindowFixture fixture({"fake_hang"});
    MainWindow& window = fixture.window();
    window.keywordEdit()->setText(QStringLiteral("kw"));
    window.find();
    EXPECT_FALSE(window.reloadAction()->isEnabled());
    writeFile(fixture.dir.path() / "Engine" / "Def.toml", definition("http://127.0.0.1:9"));
    window.reloadEngines();
    EXPECT_EQ(chooserItems(window), (QStringList{"全部引擎", "fake_hang"}));

    window.stop();
    EXPECT_TRUE(window.reloadAction()->isEnabled());
    window.reloadEngines();
    EXPECT_EQ(chooserItems(window), (QStringList{"全部引擎", "Def", "fake_hang"}));
}

}  // namespace
}  // namespace varnook
