#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "host/search/engine_run.h"
#include "host/search/search_coordinator.h"
#include "host/search/search_messages.h"
#include "host/window/result_header.h"
#include "host/window/result_table_model.h"
#include "host/window/result_view.h"
#include "host/window/stop_signals.h"
#include "host/window/window_search_observer.h"
#include "host/window/window_texts.h"
#include "tests/host/window/window_test_support.h"
#include "tests/support/gate_reporter.h"
#include "tests/support/leftover_processes.h"
#include "tests/support/search_fixture.h"

namespace varnook {
namespace {

using test::WindowFixture;
using Strings = std::vector<std::string>;

struct ProcessFigures {
    long threads = 0;
    long descriptors = 0;
    long vmSizeKib = 0;
};

ProcessFigures processFigures() {
    ProcessFigures figures;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) {
            figures.threads = std::atol(line.c_str() + 8);
        } else if (line.rfind("VmSize:", 0) == 0) {
            figures.vmSizeKib = std::atol(line.c_str() + 7);
        }
    }
    for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++figures.descriptors;
    }
    return figures;
}

TEST(MainWindow, InitialisationEffects) {
    WindowFixture fixture({"fake_gamma", "fake_alpha", "fake_basic"});
    MainWindow& window = fixture.window();

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Brisma V1.0.1 【Lumeno版】"));
    EXPECT_FALSE(window.windowIcon().isNull());

    QComboBox* chooser = window.chooser();
    ASSERT_EQ(chooser->count(), 4);
    EXPECT_EQ(chooser->itemText(0), QStringLiteral("全部引擎"));
    EXPECT_EQ(chooser->itemText(1), QStringLiteral("fake_alpha"));  // registry (name) order
    EXPECT_EQ(chooser->itemText(2), QStringLiteral("fake_basic"));
    EXPECT_EQ(chooser->itemText(3), QStringLiteral("fake_gamma"));
    EXPECT_EQ(chooser->currentIndex(), 0);

    const ResultTableModel* model = window.resultModel();
    // The three columns of the list, and the engine column, hidden until the user wants it.
    ASSERT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("标题"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("类型"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("地址"));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("引擎"));
    QHeaderView* header = window.resultView()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(0), 640);
    EXPECT_EQ(header->sectionSize(1), 0);
    // The address column, last, takes what the title leaves of the list's width.
    EXPECT_EQ(header->sectionViewportPosition(2) + header->sectionSize(2),
              window.resultView()->viewport()->width());
    EXPECT_FALSE(header->isSectionHidden(2));
    EXPECT_TRUE(header->isSectionHidden(3));
    EXPECT_TRUE(header->sectionsMovable());
    EXPECT_TRUE(window.resultView()->showGrid());
    EXPECT_EQ(window.resultView()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(window.resultView()->resultHeader()->sortArrowSection(), -1);  // no arrow yet

    EXPECT_TRUE(window.findButton()->isDefault());
    EXPECT_TRUE(window.keywordEdit()->text().isEmpty());
    EXPECT_TRUE(window.statusLabel()->text().isEmpty());
    EXPECT_FALSE(window.progressTimer().isActive());

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(window.keywordEdit()->hasFocus());  // typing starts a keyword

    // Tab order: chooser, keyword, Find, list, "?", and round again.
    const QWidget* order[] = {window.findButton(), window.resultView(), window.infoButton(),
                              window.chooser(), window.keywordEdit()};
    for (const QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(next->hasFocus()) << next->metaObject()->className();
    }
}

TEST(MainWindow, EmptyKeywordIsRefusedAfterClearingTheList) {
    WindowFixture fixture({"fake_basic"});
    MainWindow& window = fixture.window();
    window.resultModel()->insertBlockAtTop({{"old", "0", "http://old.invalid/"}});
    window.statusLabel()->setText(QStringLiteral("earlier status"));

    window.find();

    ASSERT_EQ(fixture.messages.informs.size(), 1u);
    EXPECT_EQ(fixture.messages.informs[0].owner, &window);
    EXPECT_EQ(fixture.messages.informs[0].caption, QStringLiteral("Varnook"));
    EXPECT_EQ(fixture.messages.informs[0].text, QStringLiteral("关键字不能为空"));
    EXPECT_EQ(window.resultModel()->rowCount(), 0);
    EXPECT_FALSE(window.progressTimer().isActive());
    EXPECT_EQ(window.statusLabel()->text(), QStringLiteral("earlier status"));
    EXPECT_EQ(window.coordinator().listedCount(), 0);
}

// A keyword that code page 936 cannot carry is refused, naming its first such character, and
// nothing is lost: not the list, not the field. A typed "?" is sent like any other character.
TEST(MainWindow, KeywordThatCannotBeSentIsRefused) {
    WindowFixture fixture({"fake_echo"});
    MainWindow& window = fixture.window();
    window.resultModel()->insertBlockAtTop({{"old", "0", "http://old.invalid/"}});
    const struct {
        QString keyword;
        QString message;
    } cases[] = {
        {QStringLiteral("电影😀한"), QStringLiteral("关键字含有无法发送的字符“😀”(U+1F600)")},
        {QStringLiteral("한국"), QStringLiteral("关键字含有无法发送的字符“한”(U+D55C)")},
        {QString(QChar(0xD800)) + QStringLiteral("ab"),
         QStringLiteral("关键字含有无法发送的字符(U+D800)")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
         QStringLiteral("关键字含有无法发送的字符(U+0000)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        fixture.messages.informs.clear();
        window.keywordEdit()->setText(c.keyword);
        window.find();
        ASSERT_EQ(fixture.messages.informs.size(), 1u);
        EXPECT_EQ(fixture.messages.informs[0].owner, &window);
        EXPECT_EQ(fixture.messages.informs[0].caption, QStringLiteral("Varnook"));
        EXPECT_EQ(fixture.messages.informs[0].text, c.message);
        EXPECT_EQ(window.keywordEdit()->text(), c.keyword);
        EXPECT_EQ(fixture.titles(), (Strings{"old"}));
        EXPECT_EQ(window.coordinator().listedCount(), 0);
        EXPECT_FALSE(window.progressTimer().isActive());
    }

    fixture.messages.informs.clear();
    window.keywordEdit()->setText(QStringLiteral("a?b 电影"));
    window.find();
    ASSERT_TRUE(fixture.waitForSearch());
    EXPECT_TRUE(fixture.messages.informs.empty());
    EXPECT_EQ(fixture.titles(), (Strings{"a?b 电影"}));
}

TEST(MainWindow, EnterInTheKeywordFieldPressesFind) {
    WindowFixture fixture({"fake_basic"});
    MainWindow& window = fixture.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.keywordEdit()->setFocus();
    QTest::keyClick(window.keywordEdit(), Qt::Key_Return);
    ASSERT_EQ(fixture.messages.informs.size(), 1u);  // Find ran and refused the empty keyword
    EXPECT_EQ(fixture.messages.informs[0].text, QStringLiteral("关键字不能为空"));
}

// Find is the default button for the whole window, the engine chooser's typed text included:
// Enter there takes the typed name, as a click on Find would, and presses Find once.
TEST(MainWindow, EnterInTheEngineChooserPressesFind) {
    WindowFixture fixture({"fake_alpha", "fake_basic"});
    MainWindow& window = fixture.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.keywordEdit()->setText(QStringLiteral("kw"));
    QSignalSpy clicks(window.findButton(), &QPushButton::clicked);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* typed;
        int entry;  // the chooser's entry afterwards
        Strings titles;
    } cases[] = {
        {Qt::Key_Return,
         Qt::NoModifier,
         "fake_basic",
         2,
         {"basic kw 0", "basic kw 1", "basic kw 2"}},
        {Qt::Key_Enter, Qt::KeypadModifier, "fake_alpha", 1, {"alpha kw 0", "alpha kw 1"}},
        // Enter first accepts the inline completion "fake_basic", then presses Find.
        {Qt::Key_Return, Qt::NoModifier, "fake_b", 2, {"basic kw 0", "basic kw 1", "basic kw 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        clicks.clear();
        window.chooser()->setFocus();
        window.chooser()->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(c.typed));
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(clicks.count(), 1);
        ASSERT_TRUE(fixture.waitForSearch());
        EXPECT_EQ(fixture.titles(), c.titles);
        EXPECT_EQ(window.chooser()->currentIndex(), c.entry);
    }
    EXPECT_TRUE(fixture.messages.informs.empty());

    // A typed name that is no engine: the one message Find gives, and no search.
    window.chooser()->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("nothing"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(fixture.messages.informs.size(), 1u);
    EXPECT_EQ(fixture.messages.informs[0].text, unknownEngineMessage(QStringLiteral("nothing")));
    EXPECT_EQ(fixture.titles(), (Strings{"basic kw 0", "basic kw 1", "basic kw 2"}));

    // In the dropped-down list, Enter only chooses the entry.
    clicks.clear();
    window.chooser()->setCurrentIndex(0);
    window.chooser()->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(window.chooser()->currentIndex(), 1);
    EXPECT_FALSE(window.chooser()->view()->isVisible());
    EXPECT_EQ(clicks.count(), 0);
}

TEST(MainWindow, OneEngineRowsTopDownInResultOrder) {
    WindowFixture fixture({"fake_alpha", "fake_basic", "fake_isweb_one"});
    MainWindow& window = fixture.window();
    window.chooser()->setCurrentIndex(2);  // fake_basic
    window.keywordEdit()->setText(QStringLiteral("电影"));
    QTest::mouseClick(window.findButton(), Qt::LeftButton);

    EXPECT_TRUE(window.progressTimer().isActive());
    EXPECT_EQ(window.progressTimer().interval(), 5000);
    ASSERT_TRUE(fixture.waitForSearch());
    EXPECT_EQ(fixture.titles(), (Strings{"basic 电影 0", "basic 电影 1", "basic 电影 2"}));
    EXPECT_EQ(test::columnTexts(window, 1), (Strings{"0", "0", "0"}));
    EXPECT_EQ(
        test::columnTexts(window, 2),
        (Strings{"http://basic.invalid/0", "http://basic.invalid/1", "http://basic.invalid/2"}));
    EXPECT_TRUE(fixture.messages.informs.empty());
}

TEST(MainWindow, AllEnginesGiveOneBlockPerEngine) {
    WindowFixture fixture({"fake_alpha", "fake_basic", "fake_isweb_one"});
    MainWindow& window = fixture.window();
    window.keywordEdit()->setText(QStringLiteral("kw"));
    window.find();
    ASSERT_TRUE(fixture.waitForSearch());
    ASSERT_EQ(window.resultModel()->rowCount(), 8);

    // Blocks arrive in the order the engines finish; inside a block the rows keep the engine's
    // order.
    const Strings titles = fixture.titles();
    const Strings kinds = test::columnTexts(window, 1);
    std::map<std::string, Strings> blocks;
    std::string previousTag;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string tag = titles[i].substr(0, titles[i].find(' '));
        if (tag != previousTag) {
            ASSERT_EQ(blocks.count(tag), 0u) << "the block of " << tag << " is split";
            previousTag = tag;
        }
        blocks[tag].push_back(titles[i]);
        EXPECT_EQ(kinds[i], tag == "web" ? "1" : "0");
    }
    EXPECT_EQ(blocks["alpha"], (Strings{"alpha kw 0", "alpha kw 1"}));
    EXPECT_EQ(blocks["basic"], (Strings{"basic kw 0", "basic kw 1", "basic kw 2"}));
    EXPECT_EQ(blocks["web"], (Strings{"web kw 0", "web kw 1", "web kw 2"}));
}

// True once every one of `pids` (children of this process) has ended, within ten seconds. They
// stay unreaped, and no event runs meanwhile: the window's own loop must find them ended.
bool endedWithoutReaping(const std::vector<int>& pids) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (const int pid : pids) {
        while (true) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid) {
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return true;
}

TEST(MainWindow, FindTwiceKeepsOnlyTheSecondSearchsRows) {
    WindowFixture fixture({"fake_alpha", "fake_basic"});
    MainWindow& window = fixture.window();
    window.keywordEdit()->setText(QStringLiteral("one"));
    window.find();
    // Without events, the first search's runs end but nothing reads them; the second Find
    // ends them before the loop does, so none of their rows may arrive. The runs have ended
    // (every row is waiting in its stream) before the second Find, or the test shows nothing.
    const std::vector<int> firstRuns = window.coordinator().runnerPids();
    ASSERT_EQ(firstRuns.size(), 2u);
    ASSERT_TRUE(endedWithoutReaping(firstRuns));
    EXPECT_TRUE(fixture.titles().empty());
    window.keywordEdit()->setText(QStringLiteral("two"));
    window.find();
    ASSERT_TRUE(fixture.waitForSearch());
    // The first runs reaped: their streams are closed, so no row of theirs can come later.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const int pid : firstRuns) {
                if (::kill(pid, 0) == 0 || errno != ESRCH) {
                    return false;
                }
            }
            return true;
        },
        10000));
    const Strings titles = fixture.titles();
    EXPECT_EQ(titles.size(), 5u);
    for (const std::string& title : titles) {
        EXPECT_NE(title.find(" two "), std::string::npos) << title;
    }
}

TEST(MainWindow, FindEndsAHangingEngine) {
    WindowFixture fixture({"fake_hang"});
    MainWindow& window = fixture.window();
    window.keywordEdit()->setText(QStringLiteral("first"));
    window.find();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window.coordinator().runnerPids().size() == 1; }, 10000));
    const std::vector<int> first = window.coordinator().runnerPids();
    window.keywordEdit()->setText(QStringLiteral("second"));
    window.find();  // returns at once, though the first run never would
    EXPECT_EQ(window.coordinator().listedCount(), 1);
    window.progressTick();
    EXPECT_EQ(window.statusLabel()->text(), QStringLiteral("还剩1个引擎没有完成"));
    // The first runner is killed and reaped; only the second search's runner is left.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<int> pids = window.coordinator().runnerPids();
            return pids.size() == 1 && pids != first;
        },
        10000));
}

TEST(MainWindow, HundredThousandRowsArrive) {
    WindowFixture fixture({"fake_many"});
    MainWindow& window = fixture.window();
    window.show();
    window.keywordEdit()->setText(QStringLiteral("kw"));
    window.find();
    ASSERT_TRUE(fixture.waitForSearch(120000));
    ASSERT_EQ(window.resultModel()->rowCount(), 100000);
    EXPECT_EQ(window.resultModel()->index(0, 0).data().toString(), QStringLiteral("many kw 0"));
    EXPECT_EQ(window.resultModel()->index(99999, 0).data().toString(),
              QStringLiteral("many kw 99999"));
}

// Find clears what the line said of the search before; the end of one without failures
// thanks the user.
TEST(MainWindow, ProgressTickShowsCompletion) {
    WindowFixture fixture({"fake_basic"});
    MainWindow& window = fixture.window();
    window.statusLabel()->setText(QStringLiteral("1 个引擎失败：连接被拒绝"));
    window.keywordEdit()->setText(QStringLiteral("第一"));
    window.find();
    EXPECT_EQ(window.statusLabel()->text(), QString());
    ASSERT_TRUE(fixture.waitForSearch());

    window.progressTick();
    EXPECT_EQ(window.statusLabel()->text().toStdString(), completionMessage());
    EXPECT_TRUE(
        window.statusLabel()->text().startsWith(QStringLiteral("已经全部完成,谢谢您的使用")));
    EXPECT_EQ(window.keywordEdit()->text(), QStringLiteral("第一"));  // the search's keyword
    EXPECT_FALSE(window.progressTimer().isActive());
}

// What the user types while a search runs is the next keyword: no status update (a tick, a
// result action, Stop) may put the running search's keyword back over it.
TEST(MainWindow, KeywordTypedDuringASearchOutlivesStatusUpdates) {
    WindowFixture fixture({"fake_hang"});
    MainWindow& window = fixture.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.keywordEdit()->setText(QStringLiteral("第一"));
    window.find();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window.coordinator().runnerPids().size() == 1; }, 10000));
    window.progressTick();
    EXPECT_EQ(window.keywordEdit()->text(), QStringLiteral("第一"));  // untouched: written back

    window.keywordEdit()->setFocus();
    QTest::keyClick(window.keywordEdit(), Qt::Key_End);
    QTest::keyClicks(window.keywordEdit(), QStringLiteral(" next"));
    window.progressTick();
    EXPECT_EQ(window.statusLabel()->text(), QStringLiteral("还剩1个引擎没有完成"));
    EXPECT_EQ(window.keywordEdit()->text(), QStringLiteral("第一 next"));
    window.resultAction();  // on the empty list: a status update
    EXPECT_EQ(
        window.statusLabel()->text(),
        QStringLiteral("楼主，里面没有任何数据，谢谢您的使用!欢迎QQ群交流:Varnook 用户交流群"));
    EXPECT_EQ(window.keywordEdit()->text(), QStringLiteral("第一 next"));
    window.stop();
    EXPECT_EQ(window.keywordEdit()->text(), QStringLiteral("第一 next"));

    // Find takes the typed text as the new search's keyword.
    window.find();
    EXPECT_EQ(window.keywordText(), QStringLiteral("第一 next"));
    window.progressTick();
    EXPECT_EQ(window.keywordEdit()->text(), QStringLiteral("第一 next"));
}

TEST(MainWindow, ProgressTickCountsUnfinishedEngines) {
    WindowFixture fixture({"fake_hang", "fake_basic"});
    MainWindow& window = fixture.window();
    window.keywordEdit()->setText(QStringLiteral("kw"));
    window.find();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.titles().size() == 3; }, 10000));
    EXPECT_EQ(window.coordinator().unfinishedCount(), 1);
    window.progressTick();
    EXPECT_EQ(window.statusLabel()->text(), QStringLiteral("还剩1个引擎没有完成"));
    EXPECT_TRUE(window.progressTimer().isActive());
}

// The failure box is shown, and nothing waits for the user to close it: the search completes
// with the box still open.
TEST(MainWindow, FailureBoxBlocksNothing) {
    WindowFixture fixture({"fake_crash_search", "fake_basic"});
    MainWindow& window = fixture.window();
    window.keywordEdit()->setText(QStringLiteral("kw"));
    window.find();
    ASSERT_TRUE(fixture.waitForSearch());
    ASSERT_EQ(fixture.messages.reports.size(), 1u);
    EXPECT_EQ(fixture.messages.reports[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(fixture.messages.reports[0].text,
              QString::fromStdString(engineFailureMessage("fake_crash_search")));
    EXPECT_EQ(fixture.titles(), (Strings{"basic kw 0", "basic kw 1", "basic kw 2"}));
    window.progressTick();
    // Not the thanks for a search that went well: the failure, counted, with its reason.
    const std::string reason = window.coordinator().report().tally().commonReason;
    EXPECT_TRUE(reason.starts_with("runner killed by signal 11")) << reason;
    EXPECT_EQ(window.statusLabel()->text().toStdString(), failedCompletionMessage(1, reason));
    EXPECT_FALSE(window.progressTimer().isActive());
    fixture.messages.closeReports();
}

// Every Find ends the runs of the search before it (killed after their grace, in the
// background) and keeps nothing of them: no thread, no descriptor, no memory that grows with
// the number of Finds.
TEST(MainWindow, ManyFindsWithAHangingEngineLeaveTheWindowFlat) {
    WindowFixture fixture({"fake_hang"});
    MainWindow& window = fixture.window();
    window.keywordEdit()->setText(QStringLiteral("kw"));
    const auto findAndWait = [&] {
        window.find();
        return QTest::qWaitFor([&] { return window.coordinator().runnerPids().size() == 1; },
                               10000);
    };
    // Until the runs before are past their grace and a tick has let them go (however slow the
    // machine); notifiers of ended runs are deleted once control is back in the loop.
    const auto settle = [&] {
        const bool letGo = QTest::qWaitFor(
            [&] {
                window.progressTick();
                return window.coordinator().retiredCount() == 0;
            },
            60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return letGo;
    };
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(findAndWait());
    }
    ASSERT_TRUE(settle());
    const ProcessFigures before = processFigures();
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(findAndWait());
    }
    ASSERT_TRUE(settle());
    const ProcessFigures after = processFigures();
    std::printf("200 Finds: threads %ld -> %ld, descriptors %ld -> %ld, VmSize %ld -> %ld KiB\n",
                before.threads, after.threads, before.descriptors, after.descriptors,
                before.vmSizeKib, after.vmSizeKib);
    EXPECT_LE(after.threads, before.threads);
    EXPECT_LE(after.descriptors, before.descriptors);
    EXPECT_LT(after.vmSizeKib - before.vmSizeKib, 16 * 1024);
}

TEST(MainWindow, TypedChooserText) {
    WindowFixture fixture({"fake_alpha", "fake_basic"});
    MainWindow& window = fixture.window();
    window.keywordEdit()->setText(QStringLiteral("kw"));

    // A name that is no engine: a message, and no search at all.
    window.resultModel()->insertBlockAtTop({{"kept", "0", ""}});
    window.chooser()->setEditText(QStringLiteral("fake_nothing"));
    window.find();
    ASSERT_EQ(fixture.messages.informs.size(), 1u);
    EXPECT_TRUE(fixture.messages.informs[0].text.contains(QStringLiteral("fake_nothing")));
    EXPECT_EQ(window.coordinator().listedCount(), 0);
    EXPECT_EQ(fixture.titles(), (Strings{"kept"}));
    EXPECT_FALSE(window.progressTimer().isActive());

    // An exact engine name runs that engine.
    window.chooser()->setEditText(QStringLiteral("fake_alpha"));
    window.find();
    ASSERT_TRUE(fixture.waitForSearch());
    EXPECT_EQ(fixture.titles(), (Strings{"alpha kw 0", "alpha kw 1"}));
    EXPECT_EQ(window.chooser()->currentIndex(), 1);
    EXPECT_EQ(fixture.messages.informs.size(), 1u);
}

TEST(MainWindow, HeaderClicksSortAndShowTheArrow) {
    WindowFixture fixture({});
    MainWindow& window = fixture.window();
    window.resultModel()->insertBlockAtTop({{"beta", "0", "http://c.invalid/"},
                                            {"Alpha", "0", "http://a.invalid/"},
                                            {"gamma", "0", "http://b.invalid/"}});
    window.resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ResultHeader* header = window.resultView()->resultHeader();
    const QPoint titleCaption(header->sectionViewportPosition(0) + 20, header->height() / 2);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleCaption);
    EXPECT_EQ(fixture.titles(), (Strings{"Alpha", "beta", "gamma"}));  // case-insensitive
    EXPECT_EQ(header->sortArrowSection(), 0);
    EXPECT_EQ(header->sortArrowDirection(), ResultList::Direction::Ascending);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleCaption);
    EXPECT_EQ(fixture.titles(), (Strings{"gamma", "beta", "Alpha"}));
    EXPECT_EQ(header->sortArrowDirection(), ResultList::Direction::Descending);

    // Title, address, title: the third click sorts the titles descending again.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleCaption);  // ascending
    emit header->sectionClicked(2);  // the address column has no width to click on
    EXPECT_EQ(test::columnTexts(window, 2),
              (Strings{"http://a.invalid/", "http://b.invalid/", "http://c.invalid/"}));
    EXPECT_EQ(header->sortArrowSection(), 2);
    EXPECT_EQ(header->sortArrowDirection(), ResultList::Direction::Ascending);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleCaption);
    EXPECT_EQ(fixture.titles(), (Strings{"gamma", "beta", "Alpha"}));
    EXPECT_EQ(header->sortArrowSection(), 0);
    EXPECT_EQ(header->sortArrowDirection(), ResultList::Direction::Descending);

    // The sort state outlives a new search's clearing; later rows go on top.
    window.resultModel()->clearRows();
    window.resultModel()->insertBlockAtTop({{"b", "0", ""}, {"a", "0", ""}});
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleCaption);
    EXPECT_EQ(fixture.titles(), (Strings{"a", "b"}));
    window.resultModel()->insertBlockAtTop({{"0", "0", ""}});
    EXPECT_EQ(fixture.titles(), (Strings{"0", "a", "b"}));
}

TEST(MainWindow, ZeroWidthColumnsCanBeDraggedWider) {
    WindowFixture fixture({});
    MainWindow& window = fixture.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* header = window.resultView()->resultHeader();
    header->resizeSection(0, 300);  // bring the border into view
    const int border = header->sectionViewportPosition(1);
    ASSERT_EQ(header->zeroWidthSectionAt(border), 1);
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(border + 80, y),
                     header->viewport()->mapToGlobal(QPointF(border + 80, y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 80, y));
    EXPECT_EQ(header->sectionSize(1), 80);
    EXPECT_EQ(header->sectionSize(0), 300);
    // The address column, last, gave the kind column its room and still reaches the edge.
    EXPECT_EQ(header->sectionViewportPosition(2) + header->sectionSize(2),
              header->viewport()->width());
}

TEST(MainWindow, InformationBox) {
    WindowFixture fixture({});
    MainWindow& window = fixture.window();
    QTest::mouseClick(window.infoButton(), Qt::LeftButton);
    ASSERT_EQ(fixture.messages.informs.size(), 1u);
    EXPECT_EQ(fixture.messages.informs[0].owner, &window);
    EXPECT_EQ(fixture.messages.informs[0].caption, QStringLiteral("Varnook"));
    const QStringList lines = fixture.messages.informs[0].text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Brisma")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Ver 1.0")));
    EXPECT_EQ(lines[2], QStringLiteral("验证: Brisma"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("友情链接:")));
    EXPECT_EQ(lines[4], QStringLiteral("赞助获取更强大的版本!"));
}

TEST(MainWindow, AboutThroughF1AndTheContextMenu) {
    WindowFixture fixture({});
    MainWindow& window = fixture.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.aboutAction()->text(), QStringLiteral("关于 Varnook(&A)..."));

    QTest::keyClick(&window, Qt::Key_F1);
    ASSERT_NE(window.aboutDialog(), nullptr);
    EXPECT_TRUE(window.aboutDialog()->isVisible());
    EXPECT_EQ(window.aboutDialog()->windowTitle(), QStringLiteral("关于 Varnook"));
    EXPECT_TRUE(window.aboutDialog()->isModal());
    window.aboutDialog()->okButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.aboutDialog() == nullptr; }, 5000));

    // The context menu holds the entry (last, after the search's entries), on the window and on the
    // result list (which has no menu of its own); choosing it opens the box.
    QWidget* const targets[] = {&window, window.resultView()->viewport()};
    for (QWidget* target : targets) {
        SCOPED_TRACE(target->metaObject()->className());
        QStringList entries;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    entries << action->text();
                }
            }
            menu->actions().last()->trigger();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &event);
        const bool list = target != &window;
        QStringList expected{stopMenuText(),        engineTableMenuText(),
                             timeLimitMenuText(),   reloadEnginesMenuText(),
                             clearRecentMenuText(), QStringLiteral("关于 Varnook(&A)...")};
        if (list) {
            expected =
                QStringList{openRowMenuText(),   copyAddressMenuText() + QStringLiteral("\tCtrl+C"),
                            copyTitleMenuText(), copyRowsMenuText(),
                            filterMenuText(),    mergeMenuText()} +
                expected;
        }
        EXPECT_EQ(entries, expected);
        ASSERT_NE(window.aboutDialog(), nullptr);
        window.aboutDialog()->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.aboutDialog() == nullptr; }, 5000));
    }
}

// A plug-in whose daemon leaves the run's session and whose plug-in then kills the keeper:
// without namespaces (where the keeper could not be killed) the window adopts the daemon, and
// nothing of it is left once the window has closed.
TEST(MainWindow, EscapedDaemonDoesNotOutliveTheWindow) {
    test::TempDir gateDir;
    const test::GateReporter gateReporter(gateDir.path());
    ::setenv("VARNOOK_SANDBOX_OFF", "namespaces,landlock", 1);
    WindowFixture fixture({"fake_kill_keeper", "fake_basic"});
    ::unsetenv("VARNOOK_SANDBOX_OFF");
    fixture.window().keywordEdit()->setText(QStringLiteral("kw"));
    fixture.window().find();
    ASSERT_TRUE(fixture.waitForSearch());
    const int daemon = test::readPidFile(gateDir.path() / "fake_kill_keeper.child");
    ASSERT_GT(daemon, 0);
    fixture.destroyWindow();
    EXPECT_TRUE(test::processGone(daemon));
}

// A stop signal closes the window as its close box does, and with it every process of the search,
// also one that a plug-in made with CLONE_PARENT in a session of its own.
TEST(MainWindow, StopSignalDuringASearchClosesTheWindow) {
    // Set before the window starts its fork server: runs inherit the server's environment.
    test::TempDir gateDir;
    const std::filesystem::path gates = gateDir.path();
    const test::GateReporter gateReporter(gates);
    WindowFixture fixture({"fake_hang", "fake_clone_parent_hang"});
    MainWindow& window = fixture.window();
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &window, &QDialog::reject);
    stopSignals.listen();
    QSignalSpy finished(&window, &QDialog::finished);

    window.keywordEdit()->setText(QStringLiteral("kw"));
    window.find();
    const std::filesystem::path childFile = gates / "fake_clone_parent_hang.child";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window.coordinator().runnerPids().size() == 2 &&
                   std::filesystem::exists(childFile);
        },
        10000));
    std::ifstream in(childFile);
    int sibling = 0;
    in >> sibling;
    ASSERT_GT(sibling, 0);

    raise(SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_TRUE(window.coordinator().runnerPids().empty());
    EXPECT_TRUE(test::processGone(sibling));
}

}  // namespace
}  // namespace varnook

namespace varnook {
namespace {

TEST(MainWindow, IdleWindowKeepsARunPerEngineReadyForFindAndTheyEndWithIt) {
    test::LeftoverProcesses leftovers;
    {
        WindowFixture fixture({"fake_echo", "fake_basic"});
        MainWindow& window = fixture.window();
        const int server = window.runnerService().forkServerPid();
        const auto waiting = [&] {
            std::vector<int> keepers = leftovers.aliveAfter({server}, std::chrono::seconds(0));
            std::sort(keepers.begin(), keepers.end());
            return keepers;
        };
        // Made once binding has ended and the loop is free.
        ASSERT_TRUE(QTest::qWaitFor([&] { return waiting().size() == 2; }, 10000));
        const std::vector<int> ready = waiting();

        window.keywordEdit()->setText(QStringLiteral("kw"));
        window.find();
        std::vector<int> running = window.coordinator().runnerPids();
        std::sort(running.begin(), running.end());
        EXPECT_EQ(running, ready);
        ASSERT_TRUE(fixture.waitForSearch());
        std::vector<std::string> titles = fixture.titles();
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(titles,
                  (std::vector<std::string>{"basic kw 0", "basic kw 1", "basic kw 2", "kw"}));

        // And made again once the search is over.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::vector<int> now = waiting();
                return now.size() == 2 && now != ready;
            },
            10000));
    }
    EXPECT_EQ(leftovers.aliveAfter(), std::vector<int>{});
}

}  // namespace
}  // namespace varnook
