#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

namespace varnook {

// What the window remembers between starts, in the user's configuration folder unless a file
// is named (tests).
class WindowSettings {
public:
    static constexpr int kMaxTimeLimitSeconds = 86400;

    // An empty `file`: kept for this start only.
    explicit WindowSettings(const QString& file = userFile());

    // $XDG_CONFIG_HOME/varnook/varnook.ini, or ~/.config/varnook/varnook.ini (user_folders.h;
    // never Qt's own choice, which would take a relative one from the current directory);
    // empty when no configuration folder is known.
    static QString userFile();

    // Each engine's time limit in seconds; 0: none (the default). A stored value out of
    // range reads as none.
    int timeLimitSeconds() const;
    void setTimeLimitSeconds(int seconds);

    // The result list's columns as the user left them (QHeaderView::saveState); empty at first.
    QByteArray columnState() const;
    void setColumnState(const QByteArray& state);

    // Whether rows of one address are merged into one (off by default).
    bool mergeAddresses() const;
    void setMergeAddresses(bool merge);

    // The keywords searched last, the latest first, at most kMaxRecentKeywords.
    static constexpr int kMaxRecentKeywords = 50;
    QStringList recentKeywords() const;
    void setRecentKeywords(const QStringList& keywords);

private:
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace varnook
