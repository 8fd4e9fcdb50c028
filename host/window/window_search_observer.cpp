#include "host/window/window_search_observer.h"

#include <QString>
#include <QThread>

#include <algorithm>

#include "host/window/user_messages.h"

namespace varnook {

void WindowSearchObserver::Waiter::release() {
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
}

void WindowSearchObserver::Waiter::wait() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return released; });
}

WindowSearchObserver::WindowSearchObserver(UserMessages& messages) : m_messages(messages) {}

WindowSearchObserver::~WindowSearchObserver() {
    std::vector<std::shared_ptr<Waiter>> waiting;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closing = true;
        waiting.swap(m_state->waiting);
    }
    for (const auto& waiter : waiting) {
        waiter->release();
    }
}

void WindowSearchObserver::reportEngineFailure(const EngineFailureReport& report) {
    const std::shared_ptr<State> state = m_state;
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(state->mutex);
        if (state->closing) {
            return;
        }
        state->waiting.push_back(waiter);
    }
    // Queued, not blocking: the UI thread only shows the box; the worker waits here. (Never
    // called on the UI thread: the coordinator reports from its workers.)
    Q_ASSERT(QThread::currentThread() != thread());
    QMetaObject::invokeMethod(
        this, [this, report, waiter] { show(report, waiter); }, Qt::QueuedConnection);
    waiter->wait();
    // Only the shared state from here on: this object may be gone.
    std::lock_guard lock(state->mutex);
    std::erase(state->waiting, waiter);
}

void WindowSearchObserver::show(const EngineFailureReport& report,
                                const std::shared_ptr<Waiter>& waiter) {
    m_messages.report(QString::fromStdString(report.caption), QString::fromStdString(report.text),
                      [waiter] { waiter->release(); });
    emit failureShown(report.engineIndex);
}

}  // namespace varnook
