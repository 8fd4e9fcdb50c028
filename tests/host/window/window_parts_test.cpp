/*
 * Checks the window's helper pieces one function at a time, mostly from tables of cases: which
 * addresses may be handed to the opener and how each is rewritten, finding and removing control
 * characters, conversion between UTF-8 std::string and QString, the report box that QtUserMessages
 * opens, and WindowSearchObserver passing a failure report on. Nothing here builds a MainWindow.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include "host/search/search_observer.h"
#include "host/window/control_characters.h"
#include "host/window/openable_address.h"
#include "host/window/qt_user_messages.h"
#include "host/window/text_convert.h"
#include "host/window/window_search_observer.h"
#include "tests/host/window/window_test_support.h"

namespace varnook {
namespace {

TEST(OpenableAddress, SchemesAndWww) {
    struct Case {
        const char* address;
        const char* url;  // null: refused
    };
    // Refused are file addresses with or without a host, the other listed schemes, bare paths,
    // mailto, http with no host, "www" without its dot, and any leading blank.
    const Case cases[] = {
        {"http://a.invalid/x?y=1", "http://a.invalid/x?y=1"},
        {"https://a.invalid/", "https://a.invalid/"},
        {"Ftp://a.invalid/f", "ftp://a.invalid/f"},
        {"magnet:?xt=urn:btih:abc&dn=x", "magnet:?xt=urn:btih:abc&dn=x"},
        {"thunder://QUFodHRw", "thunder://QUFodHRw"},
        {"ed2k://|file|a b.avi|1|H|/", "ed2k://|file|a b.avi|1|H|/"},
        {"MAGNET:?xt=urn:btih:ABC", "MAGNET:?xt=urn:btih:ABC"},
        {"www.a.invalid", "http://www.a.invalid"},
        {"WWW.a.invalid/p q", "http://www.a.invalid/p%20q"},
        {"http://a.invalid/\xE4\xB8\x8B", "http://a.invalid/%E4%B8%8B"},
        {"file:///home/user/.bashrc", nullptr},
        // A file URL with a host names a local file (localhost) or a share on the network.
        {"file://localhost/etc/passwd", nullptr},
        {"FILE://server.invalid/share/setup.exe", nullptr},
        {"dict://a.invalid/d:word", nullptr},
        {"gopher://a.invalid/1", nullptr},
        {"smb://server.invalid/share", nullptr},
        {"ssh://a.invalid/", nullptr},
        {"/bin/sh", nullptr},
        {"~/x", nullptr},
        {"mailto:a@b.invalid", nullptr},
        {"http://", nullptr},
        {"wwwa.invalid", nullptr},
        {" http://a.invalid/", nullptr},  // leading blank: no scheme
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<QString> target = openableAddress(QString::fromUtf8(c.address));
        if (c.url == nullptr) {
            // The streamed text is built only when the check fails, which is exactly when target
            // holds a value, so the dereference reads a present value.
            EXPECT_FALSE(target.has_value()) << target->toStdString();
        } else {
            // Asserting stops the case before an empty optional could be dereferenced.
            ASSERT_TRUE(target.has_value());
            EXPECT_EQ(*target, QString::fromUtf8(c.url));
        }
    }
}

// Tab, CR, DEL, NUL and the C1 range U+0080 to U+009F count as control characters; U+00A0, ~ and
// U+00FF do not.
TEST(ControlCharacters, FoundAndTakenOut) {
    const struct {
        QString text;
        bool holds;
        QString without;
    } cases[] = {
        {QStringLiteral("http://a.invalid/下载 x"), false,
         QStringLiteral("http://a.invalid/下载 x")},
        {QString(), false, QString()},
        {QStringLiteral("http://a.invalid/\nx"), true, QStringLiteral("http://a.invalid/x")},
        {QStringLiteral("magnet:?xt=1\x1b]0;t\x07"), true, QStringLiteral("magnet:?xt=1]0;t")},
        {QStringLiteral("\ta\rb\x7f"), true, QStringLiteral("ab")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), true, QStringLiteral("ab")},
        {QStringLiteral("c1 \u0080\u009b2J"), true, QStringLiteral("c1 2J")},
        {QStringLiteral("\u00a0\u007e\u00ff"), false, QStringLiteral("\u00a0~\u00ff")},
        {QStringLiteral("\x1f\x1f"), true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(holdsControlCharacter(c.text), c.holds);
        EXPECT_EQ(withoutControlCharacters(c.text), c.without);
    }
}

TEST(TextConvert, RoundTripsAndReplacements) {
    EXPECT_EQ(qtText("abc"), QStringLiteral("abc"));
    EXPECT_EQ(qtText("标题 한국어 😀"), QStringLiteral("标题 한국어 😀"));
    EXPECT_EQ(coreText(QStringLiteral("标题 한국어 😀")), "标题 한국어 😀");
    EXPECT_EQ(coreText(QStringLiteral("   ")), "   ");
    // The invalid byte 0xFF becomes U+FFFD instead of failing.
    EXPECT_EQ(qtText("a\xFF"), QStringLiteral("a\uFFFD"));
    EXPECT_EQ(qtText(""), QString());
    EXPECT_FALSE(unpairedSurrogate(QStringLiteral("한 😀")));
    // A lone high surrogate is found and described by its code as "U+D83D".
    const auto lone = unpairedSurrogate(QString(QChar(0xD83D)) + QStringLiteral("a"));
    ASSERT_TRUE(lone);
    EXPECT_EQ(describeUnsendable(*lone), "U+D83D");
}

// report opens a visible top-level box with no parent and no modality, so it is found by scanning
// the top-level widgets.
TEST(QtUserMessages, ReportIsAnOwnerlessNonModalBox) {
    QtUserMessages messages;
    bool closed = false;
    messages.report(QStringLiteral("提示"), QStringLiteral("a 引擎出错\r\n发生错误"),
                    [&] { closed = true; });
    QMessageBox* box = nullptr;
    // If several visible boxes exist, the last one scanned is kept.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<QMessageBox*>(widget);
            candidate && candidate->isVisible()) {
            box = candidate;
        }
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
    // The \r\n in the given text reads as a single \n in the box.
    EXPECT_EQ(box->text(), QStringLiteral("a 引擎出错\n发生错误"));
    EXPECT_FALSE(closed);
    box->button(QMessageBox::Ok)->click();
    // The closed callback runs only when the box is dismissed, not when it opens.
    EXPECT_TRUE(closed);
}

TEST(QtUserMessages, OpenReportsCloseWithIt) {
    bool closed = false;
    {
        QtUserMessages messages;
        // Destroying the messages object while its report is still open runs the closed callback.
        messages.report(QStringLiteral("提示"), QStringLiteral("x"), [&] { closed = true; });
    }
    EXPECT_TRUE(closed);
}

TEST(WindowSearchObserver, ShowsTheReportAndReturnsAtOnce) {
    test::FakeMessages messages;
    WindowSearchObserver observer(messages);
    QSignalSpy shown(&observer, &WindowSearchObserver::failureShown);
    EngineFailureReport report;
    report.engineIndex = 2;
    report.caption = "提示";
    report.text = "e 引擎出错";
    // The fake records the report instead of blocking, so the call returns with the report still
    // counted as open.
    observer.reportEngineFailure(report);  // the box is still open when this returns
    ASSERT_EQ(messages.reports.size(), 1u);
    EXPECT_EQ(messages.reports[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(messages.reports[0].text, QStringLiteral("e 引擎出错"));
    ASSERT_EQ(shown.count(), 1);
    // The signal carries the report's engineIndex, 2 here.
    EXPECT_EQ(shown[0][0].toInt(), 2);
    // Runs the stored closed callback before the fake goes away.
    messages.closeReports();
}

}  // namespace
}  // namespace varnook
