#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace varnook {

// What the window remembers between starts, in the user's configuration folder
// ($XDG_CONFIG_HOME/varnook/varnook.conf) unless a file is named (tests).
class WindowSettings {
public:
    static constexpr int kMaxTimeLimitSeconds = 86400;

    explicit WindowSettings(const QString& file = {});

    // Each engine's time limit in seconds; 0: none (the default). A stored value out of
    // range reads as none.
    int timeLimitSeconds() const;
    void setTimeLimitSeconds(int seconds);

private:
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace varnook
