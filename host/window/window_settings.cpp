#include "host/window/window_settings.h"

namespace varnook {
namespace {

const QString kTimeLimitKey = QStringLiteral("search/timeLimitSeconds");

}  // namespace

WindowSettings::WindowSettings(const QString& file)
    : m_settings(file.isEmpty() ? std::make_unique<QSettings>(
                                      QSettings::IniFormat, QSettings::UserScope,
                                      QStringLiteral("varnook"), QStringLiteral("varnook"))
                                : std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

int WindowSettings::timeLimitSeconds() const {
    bool ok = false;
    const int seconds = m_settings->value(kTimeLimitKey, 0).toInt(&ok);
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

}  // namespace varnook
