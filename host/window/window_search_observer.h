#pragma once

#include <QObject>

#include "host/search/search_observer.h"

namespace varnook {

class UserMessages;

// The coordinator's SearchObserver for the window. A plug-in that failed gets the ownerless
// box (caption "提示") that leaves the window usable; nothing waits for the user to close it.
// Never more than one such box is open: while one is, further failures show only in the
// status field and the per-engine table, so a search of many failing engines opens no pile
// of boxes. Fetch failures never open one.
class WindowSearchObserver : public QObject, public SearchObserver {
    Q_OBJECT
public:
    explicit WindowSearchObserver(UserMessages& messages);

    void reportEngineFailure(const EngineFailureReport& report) override;
    void engineOutcome(const EngineOutcome& outcome) override;

    bool boxOpen() const { return m_boxOpen; }

signals:
    // Emitted when a failure report has been handed to UserMessages.
    void failureShown(int engineIndex);
    // An engine's run has ended; the coordinator's report already holds its outcome.
    void outcomeArrived(int engineIndex);

private:
    UserMessages& m_messages;
    bool m_boxOpen = false;
};

}  // namespace varnook
