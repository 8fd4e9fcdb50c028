#pragma once

#include <QObject>

#include "host/search/search_observer.h"

namespace varnook {

class UserMessages;

// The coordinator's SearchObserver for the window: an engine failure becomes an ownerless box
// (caption "提示") that leaves the window usable; nothing waits for the user to close it.
class WindowSearchObserver : public QObject, public SearchObserver {
    Q_OBJECT
public:
    explicit WindowSearchObserver(UserMessages& messages);

    void reportEngineFailure(const EngineFailureReport& report) override;

signals:
    // Emitted when a failure report has been handed to UserMessages.
    void failureShown(int engineIndex);

private:
    UserMessages& m_messages;
};

}  // namespace varnook
