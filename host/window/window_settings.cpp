/*
 * Keeps the window's remembered choices in an INI file through QSettings. Each getter reads one
 * key and clamps or defaults what it finds. Each setter writes its key and syncs at once, so a
 * choice already made survives a crash. Out-of-range or empty values are removed rather than
 * stored, so the file holds only what a getter would accept.
 */
#include "host/window/window_settings.h"

#include <filesystem>

#include "host/registry/user_folders.h"

namespace varnook {
namespace {

const QString kTimeLimitKey = QStringLiteral("search/timeLimitSeconds");
const QString kColumnStateKey = QStringLiteral("list/columns");
const QString kMergeKey = QStringLiteral("list/mergeAddresses");
const QString kRecentKey = QStringLiteral("search/recentKeywords");

}  // namespace

WindowSettings::WindowSettings(const QString& file)
    : m_settings(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

QString WindowSettings::userFile() {
    const std::filesystem::path configHome = userFolders().configHome;
    if (configHome.empty()) {
        return {};
    }
    // The file Qt's user scope named for this program and organisation, so nothing is lost.
    return QString::fromStdString((configHome / "varnook" / "varnook.ini").string());
}

int WindowSettings::timeLimitSeconds() const {
    bool ok = false;
    const int seconds = m_settings->value(kTimeLimitKey, 0).toInt(&ok);
    // A non-number, zero, a negative value or one over a day reads as 0. For example, 90000 reads
    // as 0 and 120 reads as 120.
    return ok && seconds > 0 && seconds <= kMaxTimeLimitSeconds ? seconds : 0;
}

void WindowSettings::setTimeLimitSeconds(int seconds) {
    if (seconds > 0 && seconds <= kMaxTimeLimitSeconds) {
        m_settings->setValue(kTimeLimitKey, seconds);
    } else {
        m_settings->remove(kTimeLimitKey);
    }
    m_settings->sync();
}

QByteArray WindowSettings::columnState() const {
    return m_settings->value(kColumnStateKey).toByteArray();
}

void WindowSettings::setColumnState(const QByteArray& state) {
    m_settings->setValue(kColumnStateKey, state);
    m_settings->sync();
}

bool WindowSettings::mergeAddresses() const {
    return m_settings->value(kMergeKey, false).toBool();
}

void WindowSettings::setMergeAddresses(bool merge) {
    m_settings->setValue(kMergeKey, merge);
    m_settings->sync();
}

QStringList WindowSettings::recentKeywords() const {
    // Truncated on reading too, so a file edited by hand to hold more entries still yields at most
    // kMaxRecentKeywords.
    return m_settings->value(kRecentKey).toStringList().mid(0, kMaxRecentKeywords);
}

void WindowSettings::setRecentKeywords(const QStringList& keywords) {
    if (keywords.isEmpty()) {
        m_settings->remove(kRecentKey);
    } else {
        m_settings->setValue(kRecentKey, keywords.mid(0, kMaxRecentKeywords));
    }
    m_settings->sync();
}

}  // namespace varnook
