#pragma once

// A runner read to its end by a test that drives it without a loop.

#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <string>

#include "host/process/runner_process.h"
#include "tests/support/run_stream.h"
#include "tests/support/search_fixture.h"

namespace varnook::test {

// tests/fakes/<name>.so, a fake plug-in of the build.
inline std::filesystem::path fakeEngine(const std::string& name) {
    return kFakes / (name + ".so");
}

struct RunOutput {
    std::string bytes;
    int status = -1;  // as RunnerProcess::reap reads it
};

// Reads the stream to its end, waits for the keeper's exit and reaps it. reap() ends what is
// left of the run's group, the keeper too: the owner calls it once the keeper has exited (its
// exit descriptor readable), as the search does.
inline RunOutput finishRun(RunnerProcess& run) {
    RunOutput output;
    output.bytes = readToEnd(run.streamFd());
    pollfd exited{run.exitFd(), POLLIN, 0};
    EXPECT_EQ(poll(&exited, 1, 30000), 1);
    output.status = run.reap();
    return output;
}

}  // namespace varnook::test
