#include "host/window/window_app.h"

#include <QApplication>
#include <QTimer>

#include <iostream>
#include <vector>

#include "host/process/runner_process.h"
#include "host/process/sandbox_support.h"
#include "host/registry/probe_cache.h"
#include "host/search/search_coordinator.h"
#include "host/translation/program_translations.h"
#include "host/window/main_window.h"
#include "host/window/stop_signals.h"

namespace varnook {
namespace {

// How often whatever escaped a run and came to the window is ended, besides at every run's end.
constexpr int kReapIntervalMs = 10000;

}  // namespace

int runWindowApp(int argc, char** argv, const std::string& program,
                 const std::vector<std::filesystem::path>& engineFolders,
                 ProgramTranslations& translations) {
    // Before Qt starts any thread, so that every thread inherits the blocked signals.
    StopSignals stopSignals;
    QApplication app(argc, argv);
    translations.installInto(app);
    // The caption of the window's own message boxes: the program's name, Varnook, also when
    // its installed file is bin/varnook.
    app.setApplicationName(QStringLiteral("Varnook"));
    // Wayland matches the window to its desktop entry (and so its icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("varnook"));
    app.setQuitOnLastWindowClosed(false);  // an open engine report must not keep us alive

    MainWindowOptions options;
    options.engineFolders = engineFolders;
    options.runnerPath = defaultRunnerPath();
    options.probeCache = ProbeCache::defaultFile();
    options.program = program;
    MainWindow window(options);
    reportSandbox(window.runnerService().sandbox(), std::cerr, false, program);
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);

    // A stop signal closes the window as Ctrl+Q does: every run ends, then the program.
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &window, &QDialog::reject);
    stopSignals.listen();

    QTimer reapTimer;
    QObject::connect(&reapTimer, &QTimer::timeout, &window,
                     [&] { window.runnerService().endAdoptedChildren(); });
    reapTimer.start(kReapIntervalMs);

    window.show();
    return app.exec();
}

}  // namespace varnook
