// The window's account of each engine: the engine field on the status line, the per-engine
// table, one failure box at a time, Stop and the time limit.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <map>
#include <string>

#include "host/search/search_coordinator.h"
#include "host/search/search_messages.h"
#include "host/window/engine_table_dialog.h"
#include "host/window/status_line.h"
#include "host/window/window_settings.h"
#include "host/window/window_texts.h"
#include "tests/host/window/window_test_support.h"

namespace varnook {
namespace {

using test::WindowFixture;
using Strings = std::vector<std::string>;

// Each engine's line of the table as it shows: "<engine>|<state>|<rows>|<detail>".
std::map<std::string, std::string> tableLines(EngineTableDialog& table) {
    std::map<std::string, std::string> lines;
    const EngineTableModel& model = table.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto cell = [&](int column) {
            return model.index(row, column).data().toString().toStdString();
        };
        lines[cell(EngineTableModel::Engine)] = cell(EngineTableModel::State) + "|" +
                                                cell(EngineTableModel::Rows) + "|" +
                                                cell(EngineTableModel::Outcome);
    }
    return lines;
}

void search(MainWindow& window) {
    window.keywordEdit()->setText(QStringLiteral("kw"));
    window.find();
}

// The field counts rows and engines as they end, the table opened from it lists each engine
// with its state, rows and outcome, and the status line's own texts (searching, how it ended)
// stay clear of the field.
TEST(EngineReport, FieldAndTableFollowTheSearch) {
    WindowFixture fixture({"fake_basic", "fake_crash_search", "fake_hang"});
    MainWindow& window = fixture.window();
    EXPECT_EQ(window.engineField()->text(), QStringLiteral("结果 0 · 完成 0 · 运行 0 · 失败 0"));
    EXPECT_FALSE(window.stopAction()->isEnabled());

    search(window);
    EXPECT_EQ(window.engineField()->text(), QStringLiteral("结果 0 · 完成 0 · 运行 3 · 失败 0"));
    EXPECT_TRUE(window.stopAction()->isEnabled());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window.coordinator().unfinishedCount() == 1; }, 10000));
    EXPECT_EQ(window.engineField()->text(), QStringLiteral("结果 3 · 完成 1 · 运行 1 · 失败 1"));
    // The field lies inside the status line, clear of the status text's start.
    EXPECT_EQ(window.engineField()->parentWidget(), window.statusLabel());
    EXPECT_LE(window.engineField()->geometry().right(), window.statusLabel()->width());
    EXPECT_GT(window.engineField()->x(), window.statusLabel()->width() / 2);

    window.engineField()->click();
    EngineTableDialog* table = window.engineTable();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    EXPECT_FALSE(table->isModal());
    std::map<std::string, std::string> lines = tableLines(*table);
    EXPECT_EQ(lines["fake_basic"], "完成|3|结果 3");
    EXPECT_EQ(lines["fake_crash_search"].rfind("失败|0|失败：运行进程被信号 11", 0), 0u)
        << lines["fake_crash_search"];
    EXPECT_EQ(lines["fake_hang"], "运行中|0|");
    const QModelIndex hangTime = table->model().index(2, EngineTableModel::Time);
    const QString before = hangTime.data().toString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hangTime.data().toString() != before; }, 5000));

    window.stop();
    // It takes no notice of the request to finish: killed after the grace.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.progressTimer().isActive(); }, 10000));
    EXPECT_EQ(tableLines(*table)["fake_hang"], "已停止|0|已停止");
    EXPECT_EQ(window.engineField()->text(), QStringLiteral("结果 3 · 完成 2 · 运行 0 · 失败 1"));
    // One engine failed: the end says so, with its reason, instead of thanking for a search
    // that went well.
    EXPECT_TRUE(
        window.statusLabel()->text().startsWith(QStringLiteral("1 个引擎失败：运行进程被信号 11")))
        << window.statusLabel()->text().toStdString();
    // A second activation raises the same table.
    window.engineTableAction()->trigger();
    EXPECT_EQ(window.engineTable(), table);
}

// A message longer than the room left of the counters is drawn cut with an ellipsis, never
// under them, and hovering shows it whole; one that fits is drawn whole.
TEST(EngineReport, StatusMessageIsCutBeforeTheCounters) {
    WindowFixture fixture({"fake_basic"});
    MainWindow& window = fixture.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    StatusLine* line = window.statusLabel();
    const QString whole =
        QString::fromStdString(failedCompletionMessage(21, "host name not resolved")) +
        QStringLiteral(" ") + QString(400, QLatin1Char('x'));
    line->setText(whole);
    const QString shown = line->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(line->fontMetrics().horizontalAdvance(shown), window.engineField()->x());
    EXPECT_TRUE(line->hoverText().startsWith(whole));
    EXPECT_EQ(line->text(), whole);  // the message itself stays whole

    const QString fits = QStringLiteral("还剩1个引擎没有完成");
    line->setText(fits);
    EXPECT_EQ(line->shownText(), fits);
    EXPECT_FALSE(line->hoverText().contains(fits));
}

// Stop from its key and from the context menu ends what still runs (within the grace, for a
// plug-in that takes no notice of the request to finish): outcome "stopped", the rows in the
// list stay, no runner is left, and the window stays open. The table has a key too.
TEST(EngineReport, StopKeepsTheRowsAndTheWindow) {
    WindowFixture fixture({"fake_basic", "fake_hang"});
    MainWindow& window = fixture.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Shift+Escape" : "context menu");
        search(window);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window.coordinator().unfinishedCount() == 1; }, 10000));
        ASSERT_EQ(window.coordinator().runnerPids().size(), 1u);
        if (byKey) {
            QTest::keyClick(window.keywordEdit(), Qt::Key_Escape, Qt::ShiftModifier);
        } else {
            window.stopAction()->trigger();
        }
        EXPECT_TRUE(window.isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.progressTimer().isActive(); }, 10000));
        EXPECT_TRUE(window.coordinator().allFinished());
        EXPECT_TRUE(window.coordinator().runnerPids().empty());
        EXPECT_EQ(fixture.titles(), (Strings{"basic kw 0", "basic kw 1", "basic kw 2"}));
        EXPECT_FALSE(window.stopAction()->isEnabled());
        EXPECT_TRUE(fixture.messages.reports.empty());
        EXPECT_FALSE(window.progressTimer().isActive());
    }
    // The table's key works from the keyword field.
    QTest::keyClick(window.keywordEdit(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_NE(window.engineTable(), nullptr);
    EXPECT_TRUE(window.engineTable()->isVisible());
}

// Many plug-ins failing in one search open one box; the table names them all. Once the box
// is closed, the next failure opens one again.
TEST(EngineReport, OneFailureBoxAtATime) {
    WindowFixture fixture({"fake_crash_search", "fake_abort_search", "fake_exit_search"});
    MainWindow& window = fixture.window();
    search(window);
    ASSERT_TRUE(fixture.waitForSearch());
    EXPECT_EQ(fixture.messages.reports.size(), 1u);
    EXPECT_EQ(window.coordinator().report().tally().failed, 3);

    search(window);  // the box is still open
    ASSERT_TRUE(fixture.waitForSearch());
    EXPECT_EQ(fixture.messages.reports.size(), 1u);

    fixture.messages.closeReports();
    search(window);
    ASSERT_TRUE(fixture.waitForSearch());
    EXPECT_EQ(fixture.messages.reports.size(), 2u);
}

// The time limit set in the window ends a run that takes longer and is remembered.
TEST(EngineReport, TimeLimitIsAppliedAndRemembered) {
    WindowFixture fixture({"fake_basic", "fake_hang"});
    MainWindow& window = fixture.window();
    window.setEngineTimeLimit(1);
    EXPECT_EQ(WindowSettings(fixture.settingsFile()).timeLimitSeconds(), 1);
    search(window);
    ASSERT_TRUE(fixture.waitForSearch(10000));
    const std::vector<EngineReportRow> rows = window.coordinator().report().rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].detail, "已到时限");
    EXPECT_EQ(fixture.titles(), (Strings{"basic kw 0", "basic kw 1", "basic kw 2"}));
    EXPECT_TRUE(fixture.messages.reports.empty());  // a limit reached is no plug-in failure

    window.setEngineTimeLimit(0);
    EXPECT_EQ(WindowSettings(fixture.settingsFile()).timeLimitSeconds(), 0);
}

TEST(EngineReport, StoredTimeLimitsOutOfRangeReadAsNone) {
    test::TempDir dir;
    const QString file = QString::fromStdString((dir.path() / "s.conf").string());
    const struct {
        const char* stored;
        int seconds;
    } cases[] = {{"30", 30}, {"0", 0}, {"-5", 0}, {"86401", 0}, {"ten", 0}, {"86400", 86400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        QSettings(file, QSettings::IniFormat)
            .setValue(QStringLiteral("search/timeLimitSeconds"), QString::fromUtf8(c.stored));
        EXPECT_EQ(WindowSettings(file).timeLimitSeconds(), c.seconds);
    }
}

}  // namespace
}  // namespace varnook
