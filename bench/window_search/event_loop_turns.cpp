#include "bench/window_search/event_loop_turns.h"

#include <QEventLoop>
#include <QTimer>

namespace varnook::bench {

bool turnEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    // Not QTest::qWaitFor: it sleeps 10 ms between turns, which would hold back the window's
    // own events and show in every figure.
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start(1);
    deadline.start(limit);
    loop.exec();
    return done();
}

void turnEventLoopFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace varnook::bench
