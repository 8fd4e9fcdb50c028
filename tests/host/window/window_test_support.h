#pragma once

#include <QString>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/window/main_window.h"
#include "host/window/url_opener.h"
#include "host/window/user_messages.h"
#include "tests/support/temp_dir.h"

namespace varnook::test {

// Records every box instead of showing it. Reports stay "open" until closeReports().
class FakeMessages : public UserMessages {
public:
    struct Box {
        QWidget* owner;
        QString caption;
        QString text;
    };
    void inform(QWidget* owner, const QString& caption, const QString& text) override;
    void report(const QString& caption, const QString& text, std::function<void()> closed) override;
    void closeReports();

    std::vector<Box> informs;
    std::vector<Box> reports;

private:
    std::vector<std::function<void()>> m_openReports;
};

// Records what would have been opened.
class FakeOpener : public UrlOpener {
public:
    bool open(const QString& target) override;
    std::vector<QString> opened;
};

// An Engine folder holding links to some of the fake plug-ins, and a window over it.
class WindowFixture {
public:
    // `settingsFile` empty: a new one in the fixture's folder.
    explicit WindowFixture(const std::vector<std::string>& fakes, QString settingsFile = {});
    ~WindowFixture();

    MainWindow& window() { return *m_window; }
    // Ends the window before the fixture, which keeps its folder.
    void destroyWindow();
    // Runs the event loop until every run of the search has finished (or the time-out).
    bool waitForSearch(int timeoutMs = 10000);
    // Runs the event loop until every engine file has been probed (or the time-out).
    bool waitForEngines(int timeoutMs = 10000);
    // Rows' titles top first, as the window shows them.
    std::vector<std::string> titles() const;

    // Where the window keeps its settings: in the fixture's folder, never the user's.
    QString settingsFile() const { return m_settingsFile; }
    // Where it writes page-text results, made at the first: never the user's folder either.
    std::filesystem::path pageFolder() const { return dir.path() / "pages"; }

    FakeMessages messages;
    FakeOpener opener;
    TempDir dir;

private:
    QString m_settingsFile;
    std::unique_ptr<MainWindow> m_window;
};

// The text of column `column` of every row, UTF-8, top first.
std::vector<std::string> columnTexts(const MainWindow& window, int column);

}  // namespace varnook::test
