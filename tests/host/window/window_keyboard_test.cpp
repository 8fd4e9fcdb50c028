// The window as it is used from the keyboard: Return with the list of recent keywords open,
// Escape that never costs the rows, and a focus that never gets stuck in the list.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "host/search/search_coordinator.h"
#include "host/window/recent_keywords.h"
#include "host/window/result_table_model.h"
#include "host/window/result_view.h"
#include "tests/host/window/window_test_support.h"

namespace varnook {
namespace {

using test::WindowFixture;
using Strings = std::vector<std::string>;

void showAndWait(MainWindow& window) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Searches for "kw" and waits until only fake_hang still runs.
void startHangingSearch(WindowFixture& fixture) {
    MainWindow& window = fixture.window();
    window.keywordEdit()->setText(QStringLiteral("kw"));
    window.find();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window.coordinator().unfinishedCount() == 1; }, 10000));
}

// The list of completions as the user sees it: open, over the keyword field.
QWidget* openCompletions(MainWindow& window, const QString& typed) {
    window.keywordEdit()->clear();
    window.keywordEdit()->setFocus();
    QTest::keyClicks(window.keywordEdit(), typed);
    QWidget* popup = window.recentKeywords().completer()->popup();
    return QTest::qWaitFor([&] { return popup->isVisible(); }, 5000) ? popup : nullptr;
}

// One Return searches, with the list of remembered keywords open or not, taking the entry the
// arrow keys chose; the list is gone afterwards.
TEST(WindowKeyboard, ReturnInTheRecentKeywordsSearchesAtOnce) {
    WindowFixture fixture({"fake_basic"});
    MainWindow& window = fixture.window();
    showAndWait(window);
    for (const char* keyword : {"one", "two"}) {
        window.keywordEdit()->setText(QString::fromUtf8(keyword));
        window.find();
        ASSERT_TRUE(fixture.waitForSearch());
    }
    const struct {
        const char* name;
        QString typed;
        std::vector<Qt::Key> keys;  // pressed in the open list before Return
        Qt::Key enter;
        Qt::KeyboardModifiers modifiers;
        Strings titles;
    } cases[] = {
        {"the whole keyword",
         QStringLiteral("one"),
         {},
         Qt::Key_Return,
         Qt::NoModifier,
         {"basic one 0", "basic one 1", "basic one 2"}},
        {"an entry chosen with Down",
         QStringLiteral("t"),
         {Qt::Key_Down},
         Qt::Key_Return,
         Qt::NoModifier,
         {"basic two 0", "basic two 1", "basic two 2"}},
        {"the keypad's Enter on typed text",
         QStringLiteral("tw"),
         {},
         Qt::Key_Enter,
         Qt::KeypadModifier,
         {"basic tw 0", "basic tw 1", "basic tw 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* popup = openCompletions(window, c.typed);
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(QApplication::activePopupWidget(), popup);
        for (const Qt::Key key : c.keys) {
            QTest::keyClick(popup, key);
        }
        QTest::keyClick(popup, c.enter, c.modifiers);
        EXPECT_FALSE(popup->isVisible());
        EXPECT_TRUE(window.progressTimer().isActive());  // started by the one Return
        ASSERT_TRUE(fixture.waitForSearch());
        EXPECT_EQ(fixture.titles(), c.titles);
        EXPECT_TRUE(window.isVisible());
    }
    EXPECT_TRUE(fixture.messages.informs.empty());
}

// Escape from any control stops the running search, as Stop does, and keeps the window and its
// rows; with nothing running it does nothing at all.
TEST(WindowKeyboard, EscapeStopsTheSearchAndNeverClosesTheWindow) {
    WindowFixture fixture({"fake_basic", "fake_hang"});
    MainWindow& window = fixture.window();
    showAndWait(window);
    QSignalSpy finished(&window, &QDialog::finished);
    const Strings rows{"basic kw 0", "basic kw 1", "basic kw 2"};
    QWidget* const controls[] = {window.keywordEdit(), window.chooser(), window.findButton(),
                                 window.resultView(), window.infoButton()};
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->metaObject()->className());
        startHangingSearch(fixture);
        control->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The hanging plug-in takes no notice of the request to finish: killed after the grace.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.coordinator().allFinished(); }, 10000));
        EXPECT_TRUE(window.coordinator().runnerPids().empty());
        EXPECT_FALSE(window.stopAction()->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // nothing runs now
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(fixture.titles(), rows);
    }
    EXPECT_EQ(finished.count(), 0);

    // The list of completions takes its Escape, and the search goes on.
    window.recentKeywords().remember(QStringLiteral("kwx"));
    startHangingSearch(fixture);
    QWidget* popup = openCompletions(window, QStringLiteral("kw"));
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(window.coordinator().unfinishedCount(), 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(finished.count(), 0);
}

// Ctrl+Q and the close box close the window, and every engine run ends with it.
TEST(WindowKeyboard, CtrlQAndTheCloseBoxCloseAndEndEveryRun) {
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Ctrl+Q" : "close box");
        WindowFixture fixture({"fake_basic", "fake_hang"});
        MainWindow& window = fixture.window();
        showAndWait(window);
        startHangingSearch(fixture);
        QSignalSpy finished(&window, &QDialog::finished);
        if (byKey) {
            window.resultView()->setFocus();
            QTest::keyClick(window.resultView(), Qt::Key_Q, Qt::ControlModifier);
        } else {
            window.close();
        }
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(window.coordinator().allFinished());
        EXPECT_TRUE(window.coordinator().runnerPids().empty());
    }
}

// Escape closes the engine table and leaves the window as it was.
TEST(WindowKeyboard, EscapeClosesTheEngineTable) {
    WindowFixture fixture({"fake_basic"});
    MainWindow& window = fixture.window();
    showAndWait(window);
    QTest::keyClick(window.keywordEdit(), Qt::Key_I, Qt::ControlModifier);
    QPointer<EngineTableDialog> table = window.engineTable();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activeWindow() == table.data(); }, 5000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return table == nullptr; }, 5000));
    EXPECT_TRUE(window.isVisible());
}

// Tab and Shift+Tab leave a list full of rows for the controls beside it; Ctrl+L and F6 bring
// the focus back to the keyword, selected, to be typed over.
TEST(WindowKeyboard, FocusLeavesTheListAndComesBackToTheKeyword) {
    WindowFixture fixture({"fake_basic"});
    MainWindow& window = fixture.window();
    showAndWait(window);
    window.keywordEdit()->setText(QStringLiteral("kw"));
    window.find();
    ASSERT_TRUE(fixture.waitForSearch());
    ASSERT_EQ(window.resultModel()->rowCount(), 3);

    const struct {
        Qt::Key key;
        QWidget* next;
    } moves[] = {{Qt::Key_Tab, window.infoButton()}, {Qt::Key_Backtab, window.findButton()}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.next->metaObject()->className());
        window.resultView()->setFocus();
        window.resultView()->setCurrentIndex(window.resultModel()->index(1, 0));
        QTest::keyClick(window.resultView(), move.key);
        EXPECT_TRUE(move.next->hasFocus());
    }

    const QKeySequence keys[] = {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_F6)};
    for (const QKeySequence& key : keys) {
        SCOPED_TRACE(key.toString().toStdString());
        window.resultView()->setFocus();
        QTest::keySequence(window.resultView(), key);
        EXPECT_TRUE(window.keywordEdit()->hasFocus());
        EXPECT_EQ(window.keywordEdit()->selectedText(), QStringLiteral("kw"));
    }
}

}  // namespace
}  // namespace varnook
