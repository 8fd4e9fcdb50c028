#pragma once

#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "host/search/search_observer.h"

namespace varnook {

class UserMessages;

// The coordinator's SearchObserver for the window: an engine failure becomes an ownerless box
// (caption "提示") shown on the UI thread, and the worker waits until the user closes it. The
// window stays usable meanwhile. When this object goes (the window closes), every worker still
// waiting is let go. Lives on the UI thread; must outlive the coordinator.
class WindowSearchObserver : public QObject, public SearchObserver {
    Q_OBJECT
public:
    explicit WindowSearchObserver(UserMessages& messages);
    ~WindowSearchObserver() override;

    void reportEngineFailure(const EngineFailureReport& report) override;

signals:
    // Emitted on the UI thread when a failure report has been handed to UserMessages.
    void failureShown(int engineIndex);

private:
    struct Waiter {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        void release();
        void wait();
    };
    void show(const EngineFailureReport& report, const std::shared_ptr<Waiter>& waiter);

    // Shared with the workers inside reportEngineFailure, which may still be returning when
    // this object is gone.
    struct State {
        std::mutex mutex;
        bool closing = false;
        std::vector<std::shared_ptr<Waiter>> waiting;
    };

    UserMessages& m_messages;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace varnook
