#include "host/window/window_app.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <vector>

#include "host/process/adopted_children.h"
#include "host/process/runner_process.h"
#include "host/registry/probe_cache.h"
#include "host/search/search_coordinator.h"
#include "host/window/main_window.h"
#include "host/window/stop_signals.h"

namespace varnook {
namespace {

// How often exited orphans that came to the window are reaped.
constexpr int kReapIntervalMs = 10000;

}  // namespace

int runWindowApp(int argc, char** argv) {
    // Before Qt starts any thread, so that every thread inherits the blocked signals.
    StopSignals stopSignals;
    QApplication app(argc, argv);
    // The caption of the window's own message boxes: the program file's name (Varnook).
    app.setApplicationName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    app.setQuitOnLastWindowClosed(false);  // an open engine report must not keep us alive

    MainWindowOptions options;
    options.runnerPath = defaultRunnerPath();
    options.probeCache = ProbeCache::defaultFile();
    MainWindow window(options);
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);

    // A stop signal closes the window as Escape does: every run ends, then the program.
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &window, &QDialog::reject);
    stopSignals.listen();

    QTimer reapTimer;
    QObject::connect(&reapTimer, &QTimer::timeout, &window, [&] {
        std::vector<pid_t> own;
        for (const int pid : window.coordinator().runnerPids()) {
            own.push_back(pid);
        }
        own.push_back(window.runnerService().forkServerPid());
        reapAdoptedChildren(own);
    });
    reapTimer.start(kReapIntervalMs);

    window.show();
    return app.exec();
}

}  // namespace varnook
