// The window in the locale's language: its own texts and the core's from varnook_en.ts, Qt's
// standard buttons from Qt's translations. (The program chooses the language from the locale;
// here the same choice is made from the variables a test names.)
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "host/search/engine_outcome.h"
#include "host/search/search_coordinator.h"
#include "host/search/search_messages.h"
#include "host/text/ui_language.h"
#include "host/translation/program_translations.h"
#include "host/window/about_dialog.h"
#include "host/window/result_table_model.h"
#include "host/window/window_texts.h"
#include "tests/host/window/window_test_support.h"

namespace varnook {
namespace {

using test::WindowFixture;

// Builds a throwaway box holding only Ok, so the button's text shows which of Qt's own
// translations is installed, apart from the program's texts.
QString okButtonOfAMessageBox() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok);
    return box.button(QMessageBox::Ok)->text();
}

// Reads the display text of the result model's horizontal header for one column.
QString header(const MainWindow& window, int column) {
    return window.resultModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

TEST(WindowLanguage, EnglishForAnEnglishLocale) {
    // The language is chosen from four values, only the third set here to an English locale, the
    // others empty.
    ProgramTranslations translations(chooseUiLanguage({"", "", "en_US.UTF-8", ""}));
    ASSERT_EQ(translations.language(), UiLanguage::English);
    // The translators are installed before the fixture builds the window, so the texts the window
    // sets while it is built are looked up through them.
    translations.installInto(*QCoreApplication::instance());
    // fake_crash_search supplies the failure whose texts are checked below, beside fake_alpha's
    // normal result.
    WindowFixture fixture({"fake_alpha", "fake_crash_search"});
    MainWindow& window = fixture.window();

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Brisma V1.0.1 [Lumeno edition]"));
    EXPECT_EQ(window.findButton()->text(), QStringLiteral("Find"));
    EXPECT_EQ(window.chooser()->itemText(0), QStringLiteral("All engines"));
    EXPECT_EQ(header(window, 0), QStringLiteral("Title"));
    EXPECT_EQ(header(window, 2), QStringLiteral("Address"));
    EXPECT_EQ(window.stopAction()->text(), QStringLiteral("&Stop search"));
    // All four counts read zero because no search has run yet.
    EXPECT_EQ(window.engineField()->text(),
              QStringLiteral("Results 0 · done 0 · running 0 · failed 0"));

    // The core's texts (the coordinator's, through uiText) follow too.
    window.keywordEdit()->setText(QStringLiteral("kw"));
    window.find();
    ASSERT_TRUE(fixture.waitForSearch());
    // Drives one status update by hand, so the label is read after an update rather than depending
    // on the timer.
    window.progressTick();
    EXPECT_TRUE(window.statusLabel()->text().startsWith(
        QStringLiteral("1 engine failed: runner killed by signal 11")))
        << window.statusLabel()->text().toStdString();
    EXPECT_EQ(header(window, 1), QStringLiteral("Kind"));
    // The outcome words and the reasons of the engine table, as the command line's summary.
    std::vector<std::string> details;
    // One report row per engine, in the fixture's order: fake_alpha's two rows first, then the
    // crashed engine's failure.
    for (const EngineReportRow& row : window.coordinator().report().rows()) {
        details.push_back(row.detail);
    }
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0], "rows 2");
    EXPECT_TRUE(details[1].starts_with("failed: runner killed by signal 11")) << details[1];
    // With stopped set and 12 rows the text is "stopped, rows 12"; once skipped is set, the skip
    // and its character replace the whole text.
    EngineOutcome outcome;
    outcome.stopped = true;
    outcome.rows = 12;
    EXPECT_EQ(describeOutcome(outcome), "stopped, rows 12");
    outcome.skipped = "U+D55C";
    EXPECT_EQ(describeOutcome(outcome), "skipped, cannot take U+D55C");
    // Worked case: count 21 and this reason give the plural "engines", and the reason gains "(no
    // network?)" after it.
    EXPECT_EQ(failedCompletionMessage(21, "host name not resolved"),
              "21 engines failed: host name not resolved (no network?)");
    EXPECT_EQ(engineStateText(EngineState::Stopped), QStringLiteral("Stopped"));
    // Exactly one failure box reached the fake, for the crashed engine; its two lines are joined
    // by \r\n.
    ASSERT_EQ(fixture.messages.reports.size(), 1u);
    EXPECT_EQ(fixture.messages.reports[0].caption, QStringLiteral("Notice"));
    EXPECT_TRUE(fixture.messages.reports[0].text.startsWith(
        QStringLiteral("Engine fake_crash_search failed\r\nAn error occurred")))
        << fixture.messages.reports[0].text.toStdString();

    window.showAbout();
    ASSERT_NE(window.aboutDialog(), nullptr);
    EXPECT_EQ(window.aboutDialog()->windowTitle(), QStringLiteral("About Varnook"));
    EXPECT_EQ(okButtonOfAMessageBox(), QStringLiteral("OK"));
}

// Chinese keeps the specified texts, and Qt's own buttons read Chinese beside them.
TEST(WindowLanguage, ChineseForAChineseLocaleWithQtsButtonsInChinese) {
    ProgramTranslations translations(chooseUiLanguage({"", "", "zh_CN.UTF-8", ""}));
    ASSERT_EQ(translations.language(), UiLanguage::Chinese);
    translations.installInto(*QCoreApplication::instance());
    // The Chinese Qt translation files must be present for the Ok button check; the failure
    // message names the package that supplies them.
    ASSERT_TRUE(translations.hasQtTranslation()) << "qt6-translations-l10n is missing";
    WindowFixture fixture({"fake_alpha"});
    MainWindow& window = fixture.window();

    // The title keeps its own bracket characters in Chinese, not simply the English ones
    // translated.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Brisma V1.0.1 【Lumeno版】"));
    EXPECT_EQ(window.findButton()->text(), QStringLiteral("查找"));
    EXPECT_EQ(window.chooser()->itemText(0), QStringLiteral("全部引擎"));
    EXPECT_EQ(header(window, 0), QStringLiteral("标题"));
    EXPECT_EQ(okButtonOfAMessageBox(), QStringLiteral("确定"));
}

}  // namespace
}  // namespace varnook
