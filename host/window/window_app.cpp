#include "host/window/window_app.h"

#include <QApplication>
#include <QFileInfo>

#include "host/process/runner_process.h"
#include "host/window/main_window.h"

namespace varnook {

int runWindowApp(int argc, char** argv) {
    QApplication app(argc, argv);
    // The caption of the window's own message boxes: the program file's name (Varnook).
    app.setApplicationName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    app.setQuitOnLastWindowClosed(false);  // an open engine report must not keep us alive

    MainWindowOptions options;
    options.runnerPath = defaultRunnerPath();
    MainWindow window(options);
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);
    window.show();
    return app.exec();
}

}  // namespace varnook
