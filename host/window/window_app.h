#pragma once

namespace varnook {

// Creates the QApplication, shows the main window and runs until it closes.
int runWindowApp(int argc, char** argv);

}  // namespace varnook
