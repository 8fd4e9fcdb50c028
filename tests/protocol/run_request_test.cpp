/*
 * Tests the binary encoding of a run request and the reading of a keeper's exit status. Every
 * field must survive encodeRunRequest followed by decodeRunRequest. A cut, overlong, wrong-magic
 * or zero-containing message decodes to nothing. runWaitStatus turns an exit code above the signal
 * base into a status reported as that signal and passes other statuses through unchanged.
 */
#include "protocol/run_request.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace varnook {
namespace {

TEST(RunRequest, RoundTripsEveryField) {
    RunRequest request;
    request.kind = RunRequest::Kind::Definition;
    // All eight bytes differ, so a reordered or cut byte changes the decoded value.
    request.addressSpaceLimit = 0x0102030405060708ULL;
    request.processLimit = 64;
    request.sandbox = kSandboxNamespaces | kSandboxLandlock;
    request.privateFolder = "/run/user/1000/varnook-run-abc";
    request.library = "/usr/lib/varnook/Engine/Avrel.so";
    const std::optional<RunRequest> decoded = decodeRunRequest(encodeRunRequest(request));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->kind, request.kind);
    EXPECT_EQ(decoded->addressSpaceLimit, request.addressSpaceLimit);
    EXPECT_EQ(decoded->processLimit, request.processLimit);
    EXPECT_EQ(decoded->sandbox, request.sandbox);
    EXPECT_EQ(decoded->privateFolder, request.privateFolder);
    EXPECT_EQ(decoded->library, request.library);
}

TEST(RunRequest, MalformedMessagesAreRefused) {
    RunRequest request;
    request.privateFolder = "/tmp/f";
    request.library = "/e/A.so";
    const std::string good = encodeRunRequest(request);
    std::string folderTooLong = good;
    folderTooLong[24] = '\x7f';  // the folder length's high byte: past the message's end
    std::string zeroInFolder = good;
    // A zero byte inside the folder text makes the message invalid.
    zeroInFolder[good.find("/tmp/f") + 2] = '\0';
    // The cases are: empty, cut after 20 bytes, a length that runs past the end, a zero byte
    // inside the folder, and wrong first four bytes.
    for (const std::string& message : {std::string(), good.substr(0, 20), folderTooLong,
                                       zeroInFolder, std::string("VFR1") + good.substr(4)}) {
        EXPECT_FALSE(decodeRunRequest(message));
    }
}

TEST(RunRequest, KeeperThatSaysItsSignalByItsStatusReadsAsThatSignal) {
    // An exit code of the signal base plus 11 reads as death by signal 11.
    EXPECT_TRUE(WIFSIGNALED(runWaitStatus(W_EXITCODE(run_status::kSignalBase + 11, 0))));
    EXPECT_EQ(WTERMSIG(runWaitStatus(W_EXITCODE(run_status::kSignalBase + 11, 0))), 11);
    // Any other exit code keeps its status unchanged.
    EXPECT_EQ(runWaitStatus(W_EXITCODE(run_status::kMemoryLimit, 0)),
              W_EXITCODE(run_status::kMemoryLimit, 0));
    EXPECT_EQ(runWaitStatus(9), 9);  // killed by SIGKILL from outside
}

}  // namespace
}  // namespace varnook
