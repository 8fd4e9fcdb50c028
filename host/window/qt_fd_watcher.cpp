#include "host/window/qt_fd_watcher.h"

#include <QSocketNotifier>

namespace varnook {

QtFdWatcher::QtFdWatcher(QObject* parent) : QObject(parent) {}

QtFdWatcher::~QtFdWatcher() = default;

void QtFdWatcher::watch(int fd, std::function<void()> onReady) {
    unwatch(fd);
    auto callback = std::make_shared<std::function<void()>>(std::move(onReady));
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // The callback is held by the connection too, so unwatching from inside it is safe.
    connect(notifier.get(), &QSocketNotifier::activated, this, [callback] { (*callback)(); });
    m_watched[fd] = {std::move(notifier), std::move(callback)};
}

void QtFdWatcher::unwatch(int fd) {
    const auto found = m_watched.find(fd);
    if (found == m_watched.end()) {
        return;
    }
    // The notifier may be the one whose signal is being delivered: disabled at once, deleted
    // when control is back in the event loop.
    QSocketNotifier* notifier = found->second.notifier.release();
    notifier->setEnabled(false);
    notifier->deleteLater();
    m_watched.erase(found);
}

}  // namespace varnook
