#pragma once

#include <signal.h>

#include <QObject>

#include <memory>

#include "host/process/unique_fd.h"

class QSocketNotifier;

namespace varnook {

// SIGINT, SIGTERM and SIGHUP, taken off the default action (which would end Varnook at once and
// leave its runs behind) and delivered on the event loop instead, as stopRequested. Blocks them
// in the calling thread; create it before Qt starts any thread, so that every thread inherits
// the mask. The destructor restores the mask.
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
    sigset_t m_set;
    sigset_t m_previous;
    UniqueFd m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace varnook
