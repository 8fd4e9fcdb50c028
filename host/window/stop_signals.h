#pragma once

#include <QObject>

#include <memory>

#include "host/process/blocked_signals.h"

class QSocketNotifier;

namespace varnook {

// SIGINT, SIGTERM and SIGHUP, taken off the default action (which would end Varnook at once and
// leave its runs behind) and delivered on the event loop instead, as stopRequested. Create it
// before Qt starts any thread (BlockedSignals).
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // Call once the event loop's application object exists.
    void listen();

signals:
    void stopRequested(int signal);

private:
    BlockedSignals m_signals{SIGINT, SIGTERM, SIGHUP};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace varnook
