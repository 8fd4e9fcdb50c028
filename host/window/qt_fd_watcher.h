#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>

#include "host/process/fd_watcher.h"

class QSocketNotifier;

namespace varnook {

// The FdWatcher of the window: one QSocketNotifier (read) per watched descriptor, on the UI
// thread's event loop.
class QtFdWatcher : public QObject, public FdWatcher {
public:
    explicit QtFdWatcher(QObject* parent = nullptr);
    ~QtFdWatcher() override;

    void watch(int fd, std::function<void()> onReady) override;
    void unwatch(int fd) override;

private:
    struct Entry {
        std::unique_ptr<QSocketNotifier> notifier;
        std::shared_ptr<std::function<void()>> callback;
    };
    std::map<int, Entry> m_watched;
};

}  // namespace varnook
