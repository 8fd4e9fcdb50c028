/*
 * Tests the dialog-unit geometry of the host windows. It covers converting units to pixels,
 * choosing a CJK dialog font family, where the main window's controls sit when it opens and how
 * they stretch as it grows, and the about dialog's layout, texts and OK button. Expected
 * rectangles are measured with DialogUnits built from each window's own font, so the checks hold
 * for whatever font size the machine gives.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "host/window/about_dialog.h"
#include "host/window/dialog_font.h"
#include "host/window/dialog_units.h"
#include "host/window/filter_bar.h"
#include "host/window/result_view.h"
#include "tests/host/window/window_test_support.h"

namespace varnook {
namespace {

TEST(DialogUnits, Conversion) {
    // With 6 x 12 pixel base units, 4 x-units are 6 px and 8 y-units are 12 px.
    const DialogUnits units(6, 12);
    struct Case {
        int dlu;
        int x;
        int y;
    };
    const Case cases[] = {{0, 0, 0},       {4, 6, 6}, {8, 12, 12}, {438, 657, 657},
                          {300, 450, 450}, {1, 1, 1}, {3, 4, 4}};
    // The fractional cases, 1 unit to 1.5 px and 3 units to 4.5 px, expect 1 and 4, so the
    // conversion cuts fractions down rather than rounding them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dlu);
        EXPECT_EQ(units.x(c.dlu), c.x);
        EXPECT_EQ(units.y(c.dlu), c.y);
    }
    // Sizes follow from converted edges, so neighbours meet without gaps.
    EXPECT_EQ(units.rect(1, 1, 2, 2), QRect(1, 1, 3, 3));  // edges 1 and 4
    // Left 143 units becomes 214 px, and the right edge, 386 units, becomes 579 px, so the width
    // is 365. Converting 243 alone would give 364 and leave a gap.
    EXPECT_EQ(units.rect(143, 7, 243, 14), QRect(214, 10, 365, 21));
}

TEST(DialogFont, FamilyChoice) {
    struct Case {
        const char* name;
        QStringList installed;
        QString chosen;
    };
    const Case cases[] = {
        {"SimSun by its Chinese name", {"DejaVu Sans", "宋体", "WenQuanYi Micro Hei"}, "宋体"},
        {"CJK fallback", {"DejaVu Sans", "WenQuanYi Micro Hei"}, "WenQuanYi Micro Hei"},
        {"Noto", {"Noto Sans CJK SC", "DejaVu Sans"}, "Noto Sans CJK SC"},
        {"no CJK font", {"DejaVu Sans"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preferred SimSun, under its Chinese name, wins over other CJK families. Without it,
        // a known CJK family is taken, and with none an empty family is returned.
        EXPECT_EQ(dialogFontFamily(c.installed), c.chosen);
    }
    // The dialog font is 9 points.
    EXPECT_EQ(dialogFont().pointSize(), 9);
}

TEST(MainWindowLayout, ControlsSitWhereTheLayoutSays) {
    test::WindowFixture fixture({});
    MainWindow& window = fixture.window();
    const DialogUnits units(window.font());
    // The window opens at 438 x 300 units in its own font.
    EXPECT_EQ(window.size(), QSize(units.x(438), units.y(300)));
    EXPECT_EQ(window.minimumSize(), window.size());  // it opens at its smallest
    EXPECT_EQ(window.infoButton()->geometry(), units.rect(4, 8, 11, 12));
    EXPECT_EQ(window.keywordEdit()->geometry(), units.rect(143, 7, 243, 14));
    EXPECT_EQ(window.findButton()->geometry(), units.rect(392, 7, 42, 14));
    EXPECT_EQ(window.resultView()->geometry(), units.rect(2, 28, 432, 252));
    EXPECT_EQ(window.statusLabel()->geometry(), units.rect(2, 283, 432, 13));
    // Only the chooser's top-left corner and width are compared, not its height. The width is the
    // difference of the converted edges, the same way rect derives sizes.
    EXPECT_EQ(window.chooser()->geometry().topLeft(), units.rect(49, 8, 87, 112).topLeft());
    EXPECT_EQ(window.chooser()->width(), units.x(49 + 87) - units.x(49));
    EXPECT_TRUE(window.chooser()->isEditable());
    EXPECT_EQ(window.statusLabel()->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
}

// A larger window gives its extra width to the keyword field, the list and the status line
// (Find keeps to the right edge) and its extra height to the list; the filter bar takes a line
// from the list's bottom.
TEST(MainWindowLayout, GrowingGivesTheRoomToTheList) {
    test::WindowFixture fixture({});
    MainWindow& window = fixture.window();
    const DialogUnits units(window.font());
    window.show();
    // The resize is checked only once the window is actually shown, so the layout has been
    // applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window gets 200 px more width and 100 px more height. Each expected rectangle below adds
    // exactly these amounts to the stretching edges.
    window.resize(window.size() + QSize(200, 100));
    EXPECT_EQ(window.keywordEdit()->geometry(), units.rect(143, 7, 243, 14).adjusted(0, 0, 200, 0));
    EXPECT_EQ(window.findButton()->geometry(), units.rect(392, 7, 42, 14).translated(200, 0));
    EXPECT_EQ(window.resultView()->geometry(),
              units.rect(2, 28, 432, 252).adjusted(0, 0, 200, 100));
    EXPECT_EQ(window.statusLabel()->geometry(),
              units.rect(2, 283, 432, 13).adjusted(0, 0, 200, 0).translated(0, 100));
    // The info button at the top left neither moves nor grows.
    EXPECT_EQ(window.infoButton()->geometry(), units.rect(4, 8, 11, 12));

    // Opening the filter bar places it between the list and the status line, at the list's width,
    // while the list shrinks.
    window.openFilterBar();
    const QRect list = window.resultView()->geometry();
    const QRect bar = window.filterBar()->geometry();
    EXPECT_TRUE(window.filterBar()->isVisibleTo(&window));
    EXPECT_LT(list.bottom(), bar.top());
    EXPECT_LT(bar.bottom(), window.statusLabel()->geometry().top());
    EXPECT_EQ(bar.width(), list.width());

    // It never gets smaller than the dialog.
    window.resize(100, 100);
    // Shrinking below the opening size is refused, and the window stays at 438 x 300 units.
    EXPECT_EQ(window.size(), QSize(units.x(438), units.y(300)));
}

TEST(AboutDialog, LayoutAndTexts) {
    // The icon is loaded from a Qt resource path.
    QIcon icon(QStringLiteral(":/varnook/varnook-32.png"));
    AboutDialog about(icon);
    const DialogUnits units(about.font());
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于 Varnook"));
    EXPECT_EQ(about.size(), QSize(units.x(235), units.y(55)));
    EXPECT_EQ(about.versionLabel()->text(), QStringLiteral("Varnook 1.0 版"));
    EXPECT_EQ(about.versionLabel()->pos(), QPoint(units.x(40), units.y(10)));
    EXPECT_FALSE(about.secondLabel()->text().isEmpty());
    EXPECT_EQ(about.secondLabel()->pos(), QPoint(units.x(40), units.y(25)));
    EXPECT_EQ(about.okButton()->text(), QStringLiteral("确定"));
    EXPECT_EQ(about.okButton()->geometry(), units.rect(178, 7, 50, 14));
    EXPECT_TRUE(about.okButton()->isDefault());
    about.show();
    // Clicking OK, the default button, hides the dialog with an Accepted result.
    about.okButton()->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace varnook
