// The result list beyond the dialog: the filter bar, merged addresses, copies, the column menu,
// recent keywords and an honest sort arrow.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>

#include "host/results/column_spec.h"
#include "host/window/filter_bar.h"
#include "host/window/recent_keywords.h"
#include "host/window/result_header.h"
#include "host/window/result_table_model.h"
#include "host/window/result_view.h"
#include "host/window/row_actions.h"
#include "host/window/row_copy.h"
#include "host/window/window_settings.h"
#include "tests/host/window/window_test_support.h"

namespace varnook {
namespace {

using test::WindowFixture;
using Strings = std::vector<std::string>;

void searchToTheEnd(WindowFixture& fixture) {
    fixture.window().keywordEdit()->setText(QStringLiteral("kw"));
    fixture.window().find();
    ASSERT_TRUE(fixture.waitForSearch());
}

void selectRows(ResultView* view, const std::vector<int>& rows) {
    view->clearSelection();
    for (const int row : rows) {
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Ctrl+F opens the bar; typing filters the rows by title or address, the engine field says how
// many of how many show; Escape closes the bar and shows every row again, and the window stays.
TEST(ListFeatures, FilterBarNarrowsTheRowsAndEscapeClosesOnlyTheBar) {
    WindowFixture fixture({"fake_alpha", "fake_basic", "fake_gamma"});
    MainWindow& window = fixture.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    searchToTheEnd(fixture);
    ASSERT_EQ(window.resultModel()->rowCount(), 6);

    QTest::keyClick(window.keywordEdit(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(window.filterBar()->isVisible());
    ASSERT_TRUE(window.filterBar()->field()->hasFocus());
    QTest::keyClicks(window.filterBar()->field(), QStringLiteral("ALPHA"));
    EXPECT_EQ(fixture.titles(), (Strings{"alpha kw 0", "alpha kw 1"}));
    EXPECT_TRUE(window.engineField()->text().endsWith(QStringLiteral("显示 2/6")))
        << window.engineField()->text().toStdString();
    window.filterBar()->field()->setText(QStringLiteral("gamma.invalid"));  // the address
    EXPECT_EQ(fixture.titles(), (Strings{"gamma kw 0"}));

    QTest::keyClick(window.filterBar()->field(), Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.filterBar()->isVisible());
    EXPECT_EQ(window.resultModel()->rowCount(), 6);
    EXPECT_FALSE(window.engineField()->text().contains(QStringLiteral("显示")));
}

// Merged, each address is one row whose engine cell lists every engine that found it, and the
// selection stays on its row through a filter, a merge and a sort.
TEST(ListFeatures, MergedAddressesAndSelectionsThatFollowTheirRows) {
    ResultTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<ColumnSpec> columns = hostColumnTable();
    columns.push_back(ColumnSpec{3, "E", 0, 0, 100, SortType::Text});
    model.addColumns(columns);
    model.insertBlockAtTop({{"a", "0", "http://x/1", "A"}, {"b", "0", "http://x/2", "A"}});
    model.insertBlockAtTop({{"d", "0", "http://x/3", "B"}, {"c", "0", "http://x/1", "B"}});
    // Top first: d, c, a, b.
    QPersistentModelIndex held = model.index(2, 0);  // "a"
    ASSERT_EQ(held.data().toString(), QStringLiteral("a"));

    model.setMerge(true);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.cellText(1, 0), "c");  // the first row of http://x/1 stands for it
    EXPECT_EQ(model.cellText(1, 3), "B, A");
    EXPECT_EQ(held.row(), 1);  // "a" is merged into "c"'s row

    model.setMerge(false);
    held = model.index(2, 0);
    model.setFilter(QStringLiteral("x/1"));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(held.data().toString(), QStringLiteral("a"));
    model.headerClick(0);  // ascending by title: a, c
    EXPECT_EQ(held.row(), 0);
    EXPECT_EQ(held.data().toString(), QStringLiteral("a"));
    model.setFilter(QStringLiteral("x/3"));
    EXPECT_FALSE(held.isValid());  // filtered out
    model.setFilter(QString());
    EXPECT_EQ(model.rowCount(), 4);

    // Rows that arrive while filtering land where the filter puts them.
    model.setFilter(QStringLiteral("new"));
    model.insertBlockAtTop({{"new one", "0", "http://n/1", "C"}, {"old", "0", "http://o", "C"}});
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.cellText(0, 0), "new one");
    EXPECT_EQ(model.totalRows(), 6);
}

// Ctrl+C in the list copies the selected rows' addresses; the menu's entries copy titles or
// whole rows, tab-separated, one a line, without control characters.
TEST(ListFeatures, CopiesOfTheSelectedRows) {
    WindowFixture fixture({"fake_alpha", "fake_gamma"});
    MainWindow& window = fixture.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    searchToTheEnd(fixture);
    // Sorted, so that the order does not depend on which engine finished first.
    window.resultView()->resultHeader()->sectionClicked(0);
    ASSERT_EQ(fixture.titles(), (Strings{"alpha kw 0", "alpha kw 1", "gamma kw 0"}));
    selectRows(window.resultView(), {2, 0});
    window.resultView()->setFocus();
    QTest::keyClick(window.resultView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("http://alpha.invalid/0\nhttp://gamma.invalid/0"));
    window.rowActions().copyTitles();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha kw 0\ngamma kw 0"));
    window.rowActions().copyRows();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("alpha kw 0\t0\thttp://alpha.invalid/0\tfake_alpha\n"
                             "gamma kw 0\t0\thttp://gamma.invalid/0\tfake_gamma"));

    // Ctrl+C in the keyword field stays the field's own copy.
    window.keywordEdit()->setText(QStringLiteral("typed"));
    window.keywordEdit()->selectAll();
    QTest::keyClick(window.keywordEdit(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("typed"));

    ResultTableModel model;
    model.addColumns(hostColumnTable());
    model.insertBlockAtTop({{"t\x1b[2Jx", "0", "http://a/\nb", ""}});
    EXPECT_EQ(titlesText(model, {0}), QStringLiteral("t[2Jx"));
    EXPECT_EQ(addressesText(model, {0}), QStringLiteral("http://a/b"));
}

// Which columns the header's menu ticks, by caption.
QStringList tickedColumns(ResultView* view) {
    QStringList ticked;
    const std::unique_ptr<QMenu> menu = view->makeColumnMenu();
    for (QAction* entry : menu->actions()) {
        if (entry->isChecked()) {
            ticked << entry->text();
        }
    }
    return ticked;
}

// The header's menu shows and hides columns (the engine column too) and ticks exactly the
// columns seen: the kind and address columns start 0 pixels wide, and one shown from the menu
// comes with a width to be read. The arrangement outlives the window, and sorting by engine
// follows the text rule.
TEST(ListFeatures, ColumnMenuAndRememberedColumns) {
    test::TempDir keep;
    const QString settings = QString::fromStdString((keep.path() / "varnook.ini").string());
    {
        WindowFixture fixture({"fake_alpha", "fake_gamma", "fake_basic"}, settings);
        MainWindow& window = fixture.window();
        searchToTheEnd(fixture);
        ResultView* view = window.resultView();
        const std::unique_ptr<QMenu> menu = view->makeColumnMenu();
        QStringList entries;
        for (QAction* entry : menu->actions()) {
            entries << entry->text();
        }
        EXPECT_EQ(entries, (QStringList{QStringLiteral("标题"), QStringLiteral("类型"),
                                        QStringLiteral("地址"), QStringLiteral("引擎")}));
        // The kind column is 0 pixels wide; the address column, last, has the list's rest.
        EXPECT_EQ(tickedColumns(view),
                  (QStringList{QStringLiteral("标题"), QStringLiteral("地址")}));
        menu->actions()[3]->trigger();  // show the engine column
        menu->actions()[1]->trigger();  // show the kind column
        QHeaderView* header = view->horizontalHeader();
        const int readable = 8 * view->fontMetrics().averageCharWidth();
        EXPECT_FALSE(header->isSectionHidden(3));
        EXPECT_GE(header->sectionSize(3), readable);
        EXPECT_GE(header->sectionSize(1), readable);
        EXPECT_GE(header->sectionSize(2), readable);  // no longer last, still seen
        EXPECT_EQ(tickedColumns(view),
                  (QStringList{QStringLiteral("标题"), QStringLiteral("类型"),
                               QStringLiteral("地址"), QStringLiteral("引擎")}));
        view->makeColumnMenu()->actions()[1]->trigger();  // and hide it again
        EXPECT_TRUE(header->isSectionHidden(1));
        // Shown once more, it comes back as wide as it went.
        view->setColumnShown(1, true);
        EXPECT_GE(header->sectionSize(1), readable);
        view->setColumnShown(1, false);

        header->sectionClicked(3);
        EXPECT_EQ(test::columnTexts(window, 3),
                  (Strings{"fake_alpha", "fake_alpha", "fake_basic", "fake_basic", "fake_basic",
                           "fake_gamma"}));
        window.reject();
    }
    WindowFixture second({}, settings);
    QHeaderView* header = second.window().resultView()->horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(1));
    EXPECT_FALSE(header->isSectionHidden(3));
    EXPECT_TRUE(header->stretchLastSection());  // whatever the saved state said of it
}

// The last column seen reaches the list's right edge in a wide window, whichever it is; the
// column that gave up its stretch to one shown after it keeps a width to be read.
TEST(ListFeatures, LastColumnTakesTheWidthOfAWideWindow) {
    WindowFixture fixture({"fake_basic"});
    MainWindow& window = fixture.window();
    window.resize(1600, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    searchToTheEnd(fixture);
    ResultView* view = window.resultView();
    QHeaderView* header = view->horizontalHeader();
    const auto rightEdge = [&] {
        int last = -1;
        for (int visual = 0; visual < header->count(); ++visual) {
            if (!header->isSectionHidden(header->logicalIndex(visual))) {
                last = header->logicalIndex(visual);
            }
        }
        return header->sectionViewportPosition(last) + header->sectionSize(last);
    };
    EXPECT_EQ(rightEdge(), view->viewport()->width());
    EXPECT_GT(header->sectionSize(2), 0);  // the address column, last, fills the room
    EXPECT_TRUE(tickedColumns(view).contains(QStringLiteral("地址")));

    const int readable = 8 * view->fontMetrics().averageCharWidth();
    view->setColumnShown(3, true);  // the engine column, now last
    EXPECT_EQ(rightEdge(), view->viewport()->width());
    EXPECT_GE(header->sectionSize(2), readable);
    EXPECT_GE(header->sectionSize(3), readable);

    window.resize(2000, 700);  // the stretch follows the window
    QApplication::processEvents();
    EXPECT_EQ(rightEdge(), view->viewport()->width());
}

// The keyword field offers the keywords searched last, the latest first, without repeats; they
// are kept for the next start, and the context menu's entry forgets them.
TEST(ListFeatures, RecentKeywordsAreOfferedRememberedAndCleared) {
    WindowFixture fixture({"fake_basic"});
    MainWindow& window = fixture.window();
    for (const char* keyword : {"one", "two", "one"}) {
        window.keywordEdit()->setText(QString::fromUtf8(keyword));
        window.find();
        ASSERT_TRUE(fixture.waitForSearch());
    }
    auto* offered = qobject_cast<QStringListModel*>(window.recentKeywords().completer()->model());
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(window.keywordEdit()->completer(), window.recentKeywords().completer());
    EXPECT_EQ(offered->stringList(), (QStringList{"one", "two"}));
    EXPECT_EQ(WindowSettings(fixture.settingsFile()).recentKeywords(), (QStringList{"one", "two"}));
    window.clearRecentKeywords();
    EXPECT_TRUE(offered->stringList().isEmpty());
    EXPECT_TRUE(WindowSettings(fixture.settingsFile()).recentKeywords().isEmpty());

    QStringList many;
    for (int i = 0; i < 60; ++i) {
        many = withRecentKeyword(many, QString::number(i), WindowSettings::kMaxRecentKeywords);
    }
    EXPECT_EQ(many.size(), 50);
    EXPECT_EQ(many.front(), QStringLiteral("59"));
    EXPECT_EQ(many.back(), QStringLiteral("10"));
}

// After a new search the rows arrive unsorted: the arrow goes, and the next click on the same
// caption still turns its direction round.
TEST(ListFeatures, NewSearchClearsTheSortArrow) {
    // One engine, so that the unsorted order is its block's and nothing else's.
    WindowFixture fixture({"fake_basic"});
    MainWindow& window = fixture.window();
    searchToTheEnd(fixture);
    ResultHeader* header = window.resultView()->resultHeader();
    header->sectionClicked(0);
    EXPECT_EQ(header->sortArrowSection(), 0);
    EXPECT_EQ(fixture.titles(), (Strings{"basic kw 0", "basic kw 1", "basic kw 2"}));
    searchToTheEnd(fixture);
    EXPECT_EQ(header->sortArrowSection(), -1);
    EXPECT_EQ(fixture.titles(), (Strings{"basic kw 0", "basic kw 1", "basic kw 2"}));
    header->sectionClicked(0);
    EXPECT_EQ(header->sortArrowDirection(), ResultList::Direction::Descending);
    EXPECT_EQ(fixture.titles(), (Strings{"basic kw 2", "basic kw 1", "basic kw 0"}));
}

// Merging from the menu is remembered.
TEST(ListFeatures, MergeToggleIsRemembered) {
    WindowFixture fixture({"fake_alpha"});
    MainWindow& window = fixture.window();
    EXPECT_FALSE(window.mergeAction()->isChecked());
    window.mergeAction()->trigger();
    EXPECT_TRUE(window.resultModel()->display().merge());
    EXPECT_TRUE(WindowSettings(fixture.settingsFile()).mergeAddresses());
    WindowFixture second({"fake_alpha"}, fixture.settingsFile());
    EXPECT_TRUE(second.window().mergeAction()->isChecked());
    EXPECT_TRUE(second.window().resultModel()->display().merge());
}

}  // namespace
}  // namespace varnook
