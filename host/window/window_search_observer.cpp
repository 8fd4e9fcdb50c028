#include "host/window/window_search_observer.h"

#include <QPointer>
#include <QString>

#include "host/window/user_messages.h"

namespace varnook {

WindowSearchObserver::WindowSearchObserver(UserMessages& messages) : m_messages(messages) {}

void WindowSearchObserver::reportEngineFailure(const EngineFailureReport& report) {
    if (m_boxOpen) {
        return;  // the open box stands for this one too; the table names every failure
    }
    m_boxOpen = true;
    // The box may outlive this observer (it has no owner): its closing must not reach a
    // destroyed one.
    m_messages.report(QString::fromStdString(report.caption), QString::fromStdString(report.text),
                      [self = QPointer<WindowSearchObserver>(this)] {
                          if (self) {
                              self->m_boxOpen = false;
                          }
                      });
    emit failureShown(report.engineIndex);
}

void WindowSearchObserver::engineOutcome(const EngineOutcome& outcome) {
    emit outcomeArrived(outcome.engineIndex);
}

}  // namespace varnook
