#include "host/window/window_search_observer.h"

#include <QString>

#include "host/window/user_messages.h"

namespace varnook {

WindowSearchObserver::WindowSearchObserver(UserMessages& messages) : m_messages(messages) {}

void WindowSearchObserver::reportEngineFailure(const EngineFailureReport& report) {
    m_messages.report(QString::fromStdString(report.caption), QString::fromStdString(report.text),
                      [] {});
    emit failureShown(report.engineIndex);
}

}  // namespace varnook
