/*
 * Tests what the main window does when the user acts on a result row. A row of kind "0" has its
 * address copied to the clipboard and, if it passes the scheme and control-character checks,
 * handed to the fixture's opener. Rows of kind "1" or "-1" have their page text written to a new
 * file under the fixture's page folder, and that file is opened. Empty lists, missing selections
 * and refused addresses are reported in the status label. The constructor primes the clipboard and
 * status label so a test can see whether an action touched them, and each test runs with the
 * fixture's temporary directory as the current directory.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/window/result_table_model.h"
#include "host/window/result_view.h"
#include "host/window/row_actions.h"
#include "tests/host/window/window_test_support.h"

namespace varnook {
namespace {

namespace fs = std::filesystem;
using test::WindowFixture;

// Five rows, top first: row r has kind kinds[r] and address addresses[r].
void fillRows(MainWindow& window, const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<ResultRow> block;
    for (const auto& [kind, address] : rows) {
        block.push_back({"title", kind, address});
    }
    // The rows go in as one block, so they keep the given order with the first on top; a later
    // block would be placed above them.
    window.resultModel()->insertBlockAtTop(std::move(block));
}

void selectRow(MainWindow& window, int row) {
    window.resultView()->selectRow(row);
    // ASSERT inside a void helper only leaves the helper, so the calling test goes on even when
    // the mark is wrong.
    ASSERT_EQ(window.resultView()->selectionMark(), row);
}

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ResultActions : public testing::Test {
protected:
    // Any file written to a relative path, such as ./index.html, lands inside the temporary
    // directory, where tests can check for it.
    ResultActions() : m_cwd(fixture.dir.path()) {
        // Known values that no action writes, so an unchanged clipboard or status proves the
        // action left them alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        window().statusLabel()->setText(QStringLiteral("status before"));
    }
    MainWindow& window() { return fixture.window(); }
    QString clipboard() const { return QGuiApplication::clipboard()->text(); }

    WindowFixture fixture{{}};

private:
    // Declared after the fixture, so the fixture's directory already exists when this member is
    // built from it.
    test::ScopedCurrentDir m_cwd;
};

TEST_F(ResultActions, EmptyListSaysSoAndDoesNothingElse) {
    window().resultAction();
    EXPECT_EQ(
        window().statusLabel()->text(),
        QStringLiteral("楼主，里面没有任何数据，谢谢您的使用!欢迎QQ群交流:Varnook 用户交流群"));
    EXPECT_TRUE(fixture.opener.opened.empty());
    EXPECT_EQ(clipboard(), QStringLiteral("before"));
    // The page folder is not even created when there is nothing to act on.
    EXPECT_FALSE(std::filesystem::exists(fixture.pageFolder()));
}

TEST_F(ResultActions, PlainAddressIsOpenedAndCopied) {
    fillRows(window(),
             {{"0", "a"}, {"0", "b"}, {"0", "c"}, {"0", "magnet:?xt=urn:btih:abc"}, {"0", "e"}});
    selectRow(window(), 3);
    window().resultAction();
    ASSERT_EQ(fixture.opener.opened.size(), 1u);
    EXPECT_EQ(fixture.opener.opened[0], QStringLiteral("magnet:?xt=urn:btih:abc"));
    EXPECT_EQ(clipboard(), QStringLiteral("magnet:?xt=urn:btih:abc"));
    // The status begins with the index of the row acted on, here 3.
    EXPECT_EQ(window().statusLabel()->text(),
              QStringLiteral("3-下载地址已经复制到剪贴板！谢谢您的使用!"));
}

TEST_F(ResultActions, DoubleClickOnARowActsOnIt) {
    fillRows(window(), {{"0", "http://one.invalid/"}, {"0", "http://two.invalid/"}});
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    ResultView* view = window().resultView();
    const QRect second = view->visualRect(window().resultModel()->index(1, 0));
    // The first click selects the row, so the double-click acts on row 1 and the status starts
    // with "1-".
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_FALSE(fixture.opener.opened.empty());
    EXPECT_EQ(fixture.opener.opened.back(), QStringLiteral("http://two.invalid/"));
    EXPECT_EQ(clipboard(), QStringLiteral("http://two.invalid/"));
    EXPECT_TRUE(window().statusLabel()->text().startsWith(QStringLiteral("1-")));
}

// Return in the list acts on the current row as a double-click does; it never reaches Find,
// the window's default button, which would search again and empty the list.
TEST_F(ResultActions, ReturnInTheListOpensTheRowAndNeverSearches) {
    fillRows(window(), {{"0", "http://one.invalid/"}, {"0", "http://two.invalid/"}});
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    window().keywordEdit()->setText(QStringLiteral("kw"));
    ResultView* view = window().resultView();
    view->setFocus();
    // Keypad Enter is sent with KeypadModifier, as a real keypad sends it; both keys must act on
    // the row.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        fixture.opener.opened.clear();
        selectRow(window(), 1);
        QTest::keyClick(view, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        ASSERT_EQ(fixture.opener.opened.size(), 1u);
        EXPECT_EQ(fixture.opener.opened[0], QStringLiteral("http://two.invalid/"));
        // An idle progress timer and the two remaining rows show that Find never ran.
        EXPECT_FALSE(window().progressTimer().isActive());  // no search started
        EXPECT_EQ(window().resultModel()->rowCount(), 2);
    }
}

TEST_F(ResultActions, OnlyWebAndDownloadAddressesAreOpened) {
    struct Case {
        const char* address;
        const char* opened;  // null: not opened
    };
    const Case cases[] = {
        {"http://pan.example.invalid/s/1", "http://pan.example.invalid/s/1"},
        {"HTTPS://Example.invalid/x", "https://example.invalid/x"},
        {"ftp://files.invalid/a.zip", "ftp://files.invalid/a.zip"},
        {"ed2k://|file|a.avi|1|ABC|/", "ed2k://|file|a.avi|1|ABC|/"},  // as it stands
        {"thunder://QUFodHRwOi8v", "thunder://QUFodHRwOi8v"},          // case kept
        {"www.example.invalid/page", "http://www.example.invalid/page"},
        {"file:///etc/passwd", nullptr},
        {"file://localhost/etc/passwd", nullptr},
        {"file://server.invalid/share/setup.exe", nullptr},
        {"gopher://a.invalid/1", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"xterm -e sh", nullptr},
        {"javascript:alert(1)", nullptr},
        {"http:///no-host", nullptr},
        {"", nullptr},
        {"smb://server/share", nullptr},
    };
    fillRows(window(), {{"0", ""}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        window().resultModel()->clearRows();
        fillRows(window(), {{"0", c.address}});
        selectRow(window(), 0);
        fixture.opener.opened.clear();
        window().resultAction();
        // The clipboard gets the address exactly as stored, whether it was opened or refused; the
        // status prefix is "0-" because row 0 is acted on.
        EXPECT_EQ(clipboard(), QString::fromUtf8(c.address));  // copied either way
        if (c.opened != nullptr) {
            ASSERT_EQ(fixture.opener.opened.size(), 1u);
            EXPECT_EQ(fixture.opener.opened[0], QString::fromUtf8(c.opened));
            EXPECT_EQ(window().statusLabel()->text(),
                      QStringLiteral("0-下载地址已经复制到剪贴板！谢谢您的使用!"));
        } else {
            EXPECT_TRUE(fixture.opener.opened.empty());
            EXPECT_EQ(window().statusLabel()->text(),
                      QStringLiteral("0-这个地址不是网址，没有打开；地址已经复制到剪贴板。"));
        }
    }
}

// Control characters could make the desktop's handler or a later paste do something else: the
// address is not opened, and the clipboard gets it without them.
TEST_F(ResultActions, AddressWithControlCharactersIsCopiedWithoutThemAndNotOpened) {
    // Newline, escape, DEL and CR LF are all dropped from the copy, so "\r\n" leaves an empty
    // clipboard.
    const struct {
        const char* address;
        const char* copied;
    } cases[] = {
        {"http://a.invalid/\nx", "http://a.invalid/x"},
        {"magnet:?xt=urn:btih:abc\x1b[2J", "magnet:?xt=urn:btih:abc[2J"},
        {"www.a.invalid/\x7f", "www.a.invalid/"},
        {"\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copied);
        window().resultModel()->clearRows();
        // The address sits in row 1, so the expected status starts with "1-".
        fillRows(window(), {{"0", "http://first.invalid/"}, {"0", c.address}});
        selectRow(window(), 1);
        window().resultAction();
        EXPECT_TRUE(fixture.opener.opened.empty());
        EXPECT_EQ(clipboard(), QString::fromUtf8(c.copied));
        EXPECT_EQ(window().statusLabel()->text(),
                  QStringLiteral(
                      "1-这个地址含有控制字符，没有打开；去掉控制字符后的地址已经复制到剪贴板。"));
        EXPECT_TRUE(window().statusLabel()->text().startsWith(QStringLiteral("1-")));
    }
}

TEST_F(ResultActions, ChineseAddressReachesClipboardAsUnicode) {
    // "http://例子.invalid/下载" in code page 936.
    fillRows(window(), {{"0", "http://例子.invalid/下载"}});
    selectRow(window(), 0);
    window().resultAction();
    EXPECT_EQ(clipboard(), QStringLiteral("http://例子.invalid/下载"));
    ASSERT_EQ(fixture.opener.opened.size(), 1u);
    // The opener gets the host in its ASCII-compatible IDNA form and the path percent-encoded as
    // UTF-8, while the clipboard keeps the Unicode text.
    EXPECT_EQ(fixture.opener.opened[0],
              QStringLiteral("http://xn--fsqu00a.invalid/%E4%B8%8B%E8%BD%BD"));
}

// A page can make a field megabytes long. The view is handed its first 1,000 characters, for
// the cell and the tooltip alike; copying and opening still take all of it.
TEST_F(ResultActions, HugeFieldsShowTheirStartButAreCopiedAndOpenedWhole) {
    // "标 abcd" to the field cap: a three-byte character and ASCII mixed, eight bytes a time.
    std::string title = "标 abcd";
    // Each doubling keeps the 8-byte unit whole: after 21 doublings, 8 bytes become 16,777,216,
    // which is exactly 16 << 20.
    while (title.size() < (16u << 20)) {
        title += title;
    }
    ASSERT_EQ(title.size(), 16u << 20);
    const std::string address = "http://huge.invalid/" + std::string(5000, 'a');
    window().resultModel()->insertBlockAtTop({{title, "0", address}});
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    window().resultView()->viewport()->repaint();

    QString shownTitle;
    // 167 copies of the six-character unit make 1,002 characters, which are cut to the 1,000 the
    // view is given.
    while (shownTitle.size() < 1000) {
        shownTitle += QStringLiteral("标 abcd");
    }
    shownTitle.truncate(1000);
    const QModelIndex titleCell = window().resultModel()->index(0, 0);
    const QModelIndex addressCell = window().resultModel()->index(0, 2);
    // Display and tooltip are capped alike, so hovering never hands the view the whole field.
    for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
        SCOPED_TRACE(role);
        EXPECT_EQ(titleCell.data(role).toString(), shownTitle);
        EXPECT_EQ(addressCell.data(role).toString(),
                  QString::fromStdString(address.substr(0, 1000)));
    }

    selectRow(window(), 0);
    window().rowActions().copyTitles();
    const QString copied = clipboard();
    // 16,777,216 bytes / 8 = 2,097,152 units, each six UTF-16 characters: 12,582,912 in all.
    EXPECT_EQ(copied.size(), 6 * (16 << 20) / 8);  // six characters for every eight bytes
    EXPECT_TRUE(copied.startsWith(shownTitle));
    EXPECT_TRUE(copied.endsWith(QStringLiteral("标 abcd")));
    // The full 5,020-character address is opened and copied, not the 1,000 characters the view
    // shows.
    window().resultAction();
    ASSERT_EQ(fixture.opener.opened.size(), 1u);
    EXPECT_EQ(fixture.opener.opened[0], QString::fromStdString(address));
    EXPECT_EQ(clipboard(), QString::fromStdString(address));
}

TEST_F(ResultActions, PageTextGoesToANewPrivateFileByteForByte) {
    // Code page 936 bytes (标题) and a CR LF must land unchanged. A link at ./index.html, where
    // page text once went, must lead nowhere.
    const std::string page = "<html>标题\r\n</html>";
    const fs::path victim = fixture.dir.path() / "victim";
    std::ofstream(victim) << "keep";
    // The link sits in the current directory, so a write to ./index.html would reach the victim
    // file.
    fs::create_symlink(victim, fixture.dir.path() / "index.html");
    fillRows(window(), {{"0", "http://a.invalid/"}, {"1", page}});
    selectRow(window(), 1);
    window().resultAction();
    // Acting twice on the same row must give two different files, both left in place.
    window().resultAction();  // a file of its own, the first one left as it is

    ASSERT_EQ(fixture.opener.opened.size(), 2u);
    std::vector<fs::path> files;
    for (const QString& url : fixture.opener.opened) {
        // The opener receives a file URL, which is turned back into a local path to inspect the
        // file.
        files.emplace_back(QUrl(url).toLocalFile().toStdString());
    }
    EXPECT_NE(files[0], files[1]);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(file.parent_path(), fixture.pageFolder());
        EXPECT_EQ(file.extension(), ".html");
        EXPECT_EQ(fileBytes(file), page);
        EXPECT_EQ(fs::symlink_status(file).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(fs::symlink_status(fixture.pageFolder()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fileBytes(victim), "keep");
    // Writing and opening page text leaves the status, the clipboard and the message box
    // untouched.
    EXPECT_EQ(window().statusLabel()->text(), QStringLiteral("status before"));
    EXPECT_EQ(clipboard(), QStringLiteral("before"));
    EXPECT_TRUE(fixture.messages.informs.empty());

    // The files exist only while the window does; destroying it must remove both of them.
    fixture.destroyWindow();
    for (const fs::path& file : files) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
    }
}

TEST_F(ResultActions, PageFileThatCannotBeWrittenOpensNothing) {
    // A file where the folder should be stops root as well as anyone.
    std::ofstream(fixture.pageFolder()) << "not a folder";
    fillRows(window(), {{"-1", "<p>page</p>"}});
    selectRow(window(), 0);
    window().resultAction();
    EXPECT_TRUE(fixture.opener.opened.empty());
    ASSERT_EQ(fixture.messages.informs.size(), 1u);
    EXPECT_EQ(fixture.messages.informs[0].caption, QStringLiteral("Varnook"));
    // The message names the folder and gives the failure text from PageTextFiles after a
    // full-width colon.
    EXPECT_EQ(fixture.messages.informs[0].text,
              QStringLiteral("无法写入文件 ") +
                  QString::fromStdString(fixture.pageFolder().string()) +
                  QStringLiteral("：not a folder"));
    // There is no fallback to the current directory when the page folder cannot be used.
    EXPECT_FALSE(fs::exists(fixture.dir.path() / "index.html"));
}

TEST_F(ResultActions, RowsButNoSelectionSaysSo) {
    fillRows(window(), {{"0", "http://a.invalid/"}, {"1", "<p/>"}});
    // Rows exist but none is selected, so the action has no target.
    window().resultView()->clearSelection();
    window().resultAction();
    EXPECT_EQ(window().statusLabel()->text(),
              QStringLiteral("没有选中任何结果，请先单击选中一行再双击。"));
    EXPECT_TRUE(fixture.opener.opened.empty());
    EXPECT_EQ(clipboard(), QStringLiteral("before"));
    // As with an empty list, the page folder is not created.
    EXPECT_FALSE(std::filesystem::exists(fixture.pageFolder()));
}

}  // namespace
}  // namespace varnook
