#pragma once

#include <filesystem>
#include <thread>

#include "host/process/unique_fd.h"

namespace varnook::test {

// Where the fake plug-ins leave the files a test waits for (their process ids, their children's
// ids): a run may write no file outside its private folder, but it keeps the network, so each
// fake sends "<file name>\n<text>" to this listener on loopback, which writes the file into
// `gates` and closes the connection once it is there. Sets VARNOOK_FAKE_GATE_DIR and
// VARNOOK_FAKE_GATE_PORT for its life, before any fork server starts (runs inherit the
// server's environment).
class GateReporter {
public:
    explicit GateReporter(std::filesystem::path gates);
    ~GateReporter();
    GateReporter(const GateReporter&) = delete;
    GateReporter& operator=(const GateReporter&) = delete;

private:
    void serve();

    std::filesystem::path m_gates;
    UniqueFd m_listener;
    UniqueFd m_stop;  // an eventfd that ends serve()
    std::thread m_thread;
};

}  // namespace varnook::test
