#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QLocale>
#include <QPersistentModelIndex>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/results/column_spec.h"
#include "host/window/collator_text_collation.h"
#include "host/window/result_table_model.h"
#include "host/window/shown_text.h"
#include "host/window/window_row_sink.h"
#include "tests/support/search_fixture.h"

namespace varnook {
namespace {

std::vector<ResultRow> rows(std::initializer_list<const char*> titles) {
    std::vector<ResultRow> block;
    for (const char* title : titles) {
        block.push_back({title, "0", std::string("http://") + title + ".invalid/"});
    }
    return block;
}

QStringList titles(const ResultTableModel& model) {
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row) {
        list << model.index(row, 0).data().toString();
    }
    return list;
}

TEST(ResultTableModel, PassesTheModelTesterThroughInsertSortAndClear) {
    CollatorTextCollation collation;
    ResultTableModel model(&collation);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.addColumns(hostColumnTable());
    model.insertBlockAtTop(rows({"p0", "p1", "p2"}));
    model.insertBlockAtTop(rows({"q0", "q1"}));
    // The newest block on top, each in its engine's order.
    EXPECT_EQ(titles(model), (QStringList{"q0", "q1", "p0", "p1", "p2"}));
    model.headerClick(0);
    EXPECT_EQ(titles(model), (QStringList{"p0", "p1", "p2", "q0", "q1"}));
    model.headerClick(2);
    model.insertBlockAtTop({});
    model.clearRows();
    EXPECT_EQ(model.rowCount(), 0);
    model.clearRows();
}

TEST(ResultTableModel, ShowsCodePage936AsUnicode) {
    ResultTableModel model;
    model.addColumns(hostColumnTable());
    model.insertBlockAtTop({{"标题 abc", "0", "http://x.invalid/"}});  // 标题
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("标题 abc"));
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("0"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("标题"));
    EXPECT_FALSE(model.index(0, 0).data(Qt::EditRole).isValid());
}

// The view's part of a field: 1,000 UTF-16 units at most, a surrogate pair never split, and
// a code page 936 field cut before it is converted without losing a character that shows.
TEST(ShownText, StartOfAFieldUpToTheCap) {
    const QString ascii999 = QString(999, QLatin1Char('a'));
    const QString pair = QStringLiteral("\U0001F600");
    const struct {
        const char* name;
        QString text;
        QString shown;
    } units[] = {
        {"short", QStringLiteral("short"), QStringLiteral("short")},
        {"at the cap", ascii999 + QLatin1Char('b'), ascii999 + QLatin1Char('b')},
        {"over the cap", ascii999 + QStringLiteral("bc"), ascii999 + QLatin1Char('b')},
        {"pair across the cap", ascii999 + pair, ascii999},
        {"pair before the cap", ascii999.left(998) + pair + QLatin1Char('c'),
         ascii999.left(998) + pair},
    };
    for (const auto& c : units) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownPart(c.text).toString(), c.shown);
    }

    const std::string biao = "标";
    const std::string smile = "😀";
    const struct {
        const char* name;
        std::string bytes;
        QString shown;
    } fields[] = {
        {"three-byte character last", std::string(999, 'a') + biao + "zz",
         ascii999 + QStringLiteral("标")},
        {"four-byte character across the cap", std::string(999, 'a') + smile, ascii999},
        {"four-byte characters only",
         [&] {
             std::string all;
             for (int i = 0; i < 800; ++i) {
                 all += smile;
             }
             return all;
         }(),
         [] {
             QString all;
             for (int i = 0; i < 500; ++i) {
                 all += QStringLiteral("😀");
             }
             return all;
         }()},
        {"three-byte characters only",
         [&] {
             std::string all;
             for (int i = 0; i < 1500; ++i) {
                 all += biao;
             }
             return all;
         }(),
         QString(1000, QChar(0x6807))},
        {"bytes that are not UTF-8", std::string(3000, '\xFF'), QString(1000, QChar(0xFFFD))},
        {"short", "a" + biao, QStringLiteral("a标")},
    };
    for (const auto& c : fields) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownText(c.bytes), c.shown);
    }
}

TEST(ResultTableModel, SelectionFollowsItsRowThroughASort) {
    ResultTableModel model;
    model.addColumns(hostColumnTable());
    model.insertBlockAtTop(rows({"b", "a", "c"}));
    QPersistentModelIndex selected = model.index(0, 2);  // "b"
    model.headerClick(0);
    EXPECT_EQ(selected.row(), 1);
    EXPECT_EQ(selected.column(), 2);
    EXPECT_EQ(selected.data().toString(), QStringLiteral("http://b.invalid/"));
    model.headerClick(0);  // c, b, a
    EXPECT_EQ(selected.row(), 1);
    QPersistentModelIndex top = model.index(0, 0);
    model.headerClick(0);
    EXPECT_EQ(top.data().toString(), QStringLiteral("c"));
    EXPECT_EQ(top.row(), 2);
}

TEST(CollatorTextCollation, CaseInsensitiveAndConsistentRanks) {
    CollatorTextCollation collation;
    EXPECT_EQ(collation.compare("Hello", "hELLO"), 0);
    EXPECT_LT(collation.compare("apple", "Banana"), 0);
    EXPECT_GT(collation.compare("b", "A"), 0);
    EXPECT_EQ(collation.compare("标题", "标题"), 0);
    EXPECT_NE(collation.compare("标题", "地址"), 0);

    const std::vector<std::string_view> texts = {"b", "A", "a", "标", "B", "c"};
    const std::vector<std::uint32_t> ranks = collation.ranks(texts);
    ASSERT_EQ(ranks.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = 0; j < texts.size(); ++j) {
            const int order = collation.compare(texts[i], texts[j]);
            SCOPED_TRACE(std::to_string(i) + " " + std::to_string(j));
            EXPECT_EQ(order < 0, ranks[i] < ranks[j]);
            EXPECT_EQ(order == 0, ranks[i] == ranks[j]);
        }
    }
}

// The text sort in two locales: the order of texts that code page 936 can hold is the one the
// list kept when it held them in that code page (their Unicode form was collated then as now),
// and texts it cannot hold (Hangul, emoji) take their place by the same locale's rules.
TEST(CollatorTextCollation, OrdersTextsAsBeforeAndPlacesTheRest) {
    const struct {
        const char* locale;
        std::vector<std::string> sorted;
    } cases[] = {
        {"zh_CN", {"😀", "2024", "标题", "电影", "下载", "apple", "b", "café", "Zoo", "한국어"}},
        {"en_US", {"😀", "2024", "apple", "b", "café", "Zoo", "한국어", "下载", "标题", "电影"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const CollatorTextCollation collation{QLocale(QString::fromLatin1(c.locale))};
        std::vector<std::string> texts(c.sorted.rbegin(), c.sorted.rend());
        std::stable_sort(texts.begin(), texts.end(),
                         [&](const auto& a, const auto& b) { return collation.compare(a, b) < 0; });
        EXPECT_EQ(texts, c.sorted);
    }
}

TEST(WindowRowSink, EachBlockGoesOnTopNamedByItsEngineAndClearEmptiesTheList) {
    ResultTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.addColumns(hostColumnTable());
    test::EngineFolder folder;
    folder.add("fake_basic", "Alpha").add("fake_basic", "Beta");
    WindowRowSink sink(model, folder.accept());
    EXPECT_EQ(model.rowCount(), 0);
    // Each block is in the model when the call returns, before any event runs: the search's
    // own loop hands rows over and then reports, and the report must find them listed.
    // Each block in the engine's order: its first result, the most relevant, on top.
    sink.insertEngineRows(0, rows({"a0", "a1", "a2"}));
    EXPECT_EQ(titles(model), (QStringList{"a0", "a1", "a2"}));
    sink.insertEngineRows(1, rows({"b0", "b1"}));
    EXPECT_EQ(titles(model), (QStringList{"b0", "b1", "a0", "a1", "a2"}));
    EXPECT_EQ(model.cellText(1, 3), "Beta");
    EXPECT_EQ(model.cellText(2, 3), "Alpha");
    // Nothing else is on its way: events change nothing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(model), (QStringList{"b0", "b1", "a0", "a1", "a2"}));
    sink.clearRows();
    EXPECT_EQ(model.rowCount(), 0);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
}  // namespace varnook
