/*
 * Checks runner::restrictWrites in forked children. Each child sets no-new-privileges, restricts
 * itself, runs a list of file or signal attempts and writes one errno per line to descriptor 3.
 * The parent parses these lines and compares each with whether the attempt should work. Tests skip
 * when the kernel's Landlock ABI is too old.
 */
#include "runner/write_rules.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/runner/child_process.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

// What a run tries, each reporting 0 when it worked and the errno otherwise.
struct Attempt {
    // Shown in the trace when the attempt's expectation fails.
    const char* name;
    // Runs in the restricted child and returns 0 on success or the errno.
    std::function<int()> run;
    // Whether the rules must let the attempt work; false accepts any nonzero errno.
    bool allowed;
};

// errno must be read right after the failed call, before anything else can change it.
int result(bool worked) {
    return worked ? 0 : errno;
}

int createFile(const fs::path& file) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The error is taken before close, so a close cannot replace the errno of a failed open.
    const int error = result(fd >= 0);
    if (fd >= 0) {
        close(fd);
    }
    return error;
}

int openFile(const fs::path& file, int flags) {
    const int fd = open(file.c_str(), flags | O_CLOEXEC);
    const int error = result(fd >= 0);
    if (fd >= 0) {
        close(fd);
    }
    return error;
}

// Restricts a forked child to `privateFolder` and makes every attempt there; the errno of each,
// one a line, comes back on the stream (or "refused <errno>" when the rules were not applied).
std::vector<int> attemptAfterRestricting(const char* privateFolder,
                                         const std::vector<Attempt>& attempts) {
    // No-new-privileges comes first because Landlock refuses to restrict an unprivileged process
    // without it. A refusal writes "refused <errno>" in place of the per-attempt lines.
    const test::ChildOutput output = test::runInChild([&] {
        std::string report;
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || !runner::restrictWrites(privateFolder)) {
            report = "refused " + std::to_string(errno);
        } else {
            for (const Attempt& attempt : attempts) {
                report += std::to_string(attempt.run()) + "\n";
            }
        }
        return ::write(3, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0
                                                                                               : 1;
    });
    EXPECT_TRUE(WIFEXITED(output.status) && WEXITSTATUS(output.status) == 0) << output.status;
    std::istringstream lines(output.stream);
    std::vector<int> errors;
    // Reading stops at the first word that is not a number. For "refused 13", "refused" fails at
    // once, so errors is empty and the size check below fails with the stream as its message.
    for (int error = 0; lines >> error;) {
        errors.push_back(error);
    }
    EXPECT_EQ(errors.size(), attempts.size()) << output.stream;
    return errors;
}

void expectAttempts(const char* privateFolder, const std::vector<Attempt>& attempts) {
    const std::vector<int> errors = attemptAfterRestricting(privateFolder, attempts);
    // Both sizes bound the loop, so a short report never indexes past errors.
    for (std::size_t i = 0; i < attempts.size() && i < errors.size(); ++i) {
        SCOPED_TRACE(attempts[i].name);
        if (attempts[i].allowed) {
            EXPECT_EQ(errors[i], 0) << std::strerror(errors[i]);
        } else {
            EXPECT_NE(errors[i], 0);
        }
    }
}

// A Landlock version of 0 means the kernel offers none; the test is skipped, not failed.
#define REQUIRE_LANDLOCK()                                \
    if (runner::landlockVersion() == 0) {                 \
        GTEST_SKIP() << "this kernel offers no Landlock"; \
    }

// The run's own folder holds a file to delete and a symlink that points at a file outside. Reading
// outside must still work, while every write outside must fail, including through that link.
TEST(WriteRules, RunWritesOnlyInItsOwnFolderAndDevNullAndReadsEverywhere) {
    REQUIRE_LANDLOCK();
    test::TempDir place;
    const fs::path own = place.path() / "own";
    const fs::path outside = place.path() / "outside";
    fs::create_directories(own / "old");
    fs::create_directories(outside);
    std::ofstream(outside / "kept") << "user's";
    std::ofstream(own / "old" / "file") << "run's";
    // The link lies inside the run's folder but points outside; writing through it must still be
    // refused.
    fs::create_symlink(outside / "kept", own / "link-out");

    // Order matters: "create in its folder" makes own/new, which the later refused rename tries to
    // move outside.
    const std::vector<Attempt> attempts = {
        {"create in its folder", [&] { return createFile(own / "new"); }, true},
        {"make a folder in its folder",
         [&] { return result(mkdir((own / "d").c_str(), 0700) == 0); }, true},
        {"remove in its folder",
         [&] { return result(unlink((own / "old" / "file").c_str()) == 0); }, true},
        {"write /dev/null", [] { return openFile("/dev/null", O_WRONLY); }, true},
        {"read outside", [&] { return openFile(outside / "kept", O_RDONLY); }, true},
        {"create outside", [&] { return createFile(outside / "new"); }, false},
        {"write a file outside", [&] { return openFile(outside / "kept", O_WRONLY); }, false},
        {"write outside through a link in its folder",
         [&] { return openFile(own / "link-out", O_WRONLY); }, false},
        {"remove outside", [&] { return result(unlink((outside / "kept").c_str()) == 0); }, false},
        {"make a folder outside", [&] { return result(mkdir((outside / "d").c_str(), 0700) == 0); },
         false},
        {"move a file out of its folder",
         [&] { return result(rename((own / "new").c_str(), (outside / "moved").c_str()) == 0); },
         false},
        {"link a file outside into its folder",
         [&] { return result(link((outside / "kept").c_str(), (own / "hard").c_str()) == 0); },
         false},
    };
    // The expectations run in the child; the checks below look at the files from the unrestricted
    // test process.
    expectAttempts(own.c_str(), attempts);
    // What was refused left the user's files as they were.
    EXPECT_TRUE(fs::exists(outside / "kept"));
    // The refused create and rename left nothing outside, and the refused rename left own/new
    // where it was.
    EXPECT_FALSE(fs::exists(outside / "new"));
    EXPECT_FALSE(fs::exists(outside / "moved"));
    EXPECT_TRUE(fs::exists(own / "new"));
}

// An empty folder leaves only /dev/null writable, even in the test's own temporary folder.
TEST(WriteRules, WithoutAFolderNothingIsWritableButDevNull) {
    REQUIRE_LANDLOCK();
    test::TempDir place;
    expectAttempts(
        "", {
                {"create in the temporary folder", [&] { return createFile(place.path() / "new"); },
                 false},
                {"write /dev/null", [] { return openFile("/dev/null", O_WRONLY); }, true},
            });
}

// Where the kernel scopes signals, a run cannot signal a process outside its own domain.
TEST(WriteRules, RunCannotSignalAProcessOutsideWhereSignalsAreScoped) {
    // Signal scoping needs ABI version 6 or later; older kernels skip with the version they
    // report.
    if (runner::landlockVersion() < 6) {
        GTEST_SKIP() << "Landlock ABI " << runner::landlockVersion() << " scopes no signals";
    }
    // The outsider is a child of the test, forked before the restricted child exists, so it is
    // outside that child's domain.
    const pid_t outsider = fork();
    if (outsider == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(outsider, 0);
    const std::vector<int> errors = attemptAfterRestricting(
        "", {{"signal", [&] { return result(::kill(outsider, SIGTERM) == 0); }, false}});
    ::kill(outsider, SIGKILL);
    int status = 0;
    // The test reaps the outsider itself after killing it, so no zombie is left behind.
    waitpid(outsider, &status, 0);
    ASSERT_EQ(errors.size(), 1u);
    // Landlock's scope denies the signal with EPERM in particular, not just any error.
    EXPECT_EQ(errors[0], EPERM);
    // The outsider died by the test's SIGKILL, not by the SIGTERM the restricted child tried to
    // send.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

}  // namespace
}  // namespace varnook
