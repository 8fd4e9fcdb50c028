/*
 * Tests how the host finds its own cgroup folder from /proc text, and how RunCgroups divides a
 * delegated cgroup into per-run children with process and memory limits. Temporary folders stand
 * in for real cgroups, and the tests write and read their files. So setUp and make are judged only
 * by the files they create and fill. setUp must succeed before make can be called on its result.
 */
#include "host/process/run_cgroups.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each case pairs a /proc/self/cgroup text with a mountinfo text. Only the 0:: line and a cgroup2
// mount count. The mount's root field is cut off the cgroup path, so /user.slice/app.scope under a
// mount rooted at /user.slice becomes /sys/fs/cgroup/app.scope. With no 0:: line or no cgroup2
// mount the result is empty.
TEST(RunCgroups, OwnFolderFromProcFiles) {
    const std::string unified =
        "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
    const std::string hybrid =
        "25 24 0:22 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
        "26 25 0:23 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"
        "27 25 0:24 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";
    const std::string namespaced =
        "40 30 0:26 /user.slice /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
    const struct {
        const char* name;
        std::string cgroup;
        std::string mountinfo;
        fs::path folder;
    } cases[] = {
        {"unified", "0::/user.slice/app.scope\n", unified, "/sys/fs/cgroup/user.slice/app.scope"},
        {"hybrid", "4:memory:/x\n0::/app.scope\n", hybrid, "/sys/fs/cgroup/unified/app.scope"},
        {"a cgroup namespace's root", "0::/user.slice/app.scope\n", namespaced,
         "/sys/fs/cgroup/app.scope"},
        {"the root cgroup", "0::/\n", unified, "/sys/fs/cgroup"},
        {"v1 only", "4:memory:/x\n", hybrid, ""},
        {"no cgroup2 mount", "0::/app.scope\n", "27 25 0:24 / /m rw - cgroup cgroup rw\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ownCgroupFolder(c.cgroup, c.mountinfo), c.folder);
    }
}

// A folder in place of a delegated cgroup: the set-up and each run's limits are files there.
class FakeCgroup {
public:
    // Writes the files the set-up looks at: the controllers offered, the processes in the cgroup,
    // and an empty subtree_control for it to fill.
    explicit FakeCgroup(const std::string& controllers, const std::string& procs) {
        std::ofstream(root() / "cgroup.controllers") << controllers;
        std::ofstream(root() / "cgroup.procs") << procs;
        std::ofstream(root() / "cgroup.subtree_control");
    }
    fs::path root() const { return m_dir.path(); }

private:
    test::TempDir m_dir;
};

TEST(RunCgroups, DelegatedCgroupOfTheHostAloneGivesEachRunItsLimits) {
    const std::string self = std::to_string(getpid());
    FakeCgroup cgroup("cpuset cpu io memory pids\n", self + "\n");
    std::string why;
    std::optional<RunCgroups> cgroups = RunCgroups::setUp(why, cgroup.root());
    ASSERT_TRUE(cgroups) << why;
    // The host's process is moved into a child folder named host, since a cgroup still holding
    // processes cannot hand controllers to its children. Only then does subtree_control get
    // exactly +pids +memory.
    EXPECT_EQ(readFile(cgroup.root() / "host" / "cgroup.procs"), self);
    EXPECT_EQ(readFile(cgroup.root() / "cgroup.subtree_control"), "+pids +memory");

    // 1 << 30 bytes is a 1 GiB memory limit, written out as 1073741824. The swap limit beside it
    // is written as 0.
    RunCgroup run = cgroups->make(64, std::uint64_t{1} << 30);
    ASSERT_GE(run.fd(), 0);
    EXPECT_EQ(run.folder().parent_path(), cgroup.root());
    EXPECT_EQ(readFile(run.folder() / "pids.max"), "64");
    EXPECT_EQ(readFile(run.folder() / "memory.max"), "1073741824");
    EXPECT_EQ(readFile(run.folder() / "memory.swap.max"), "0");
    EXPECT_FALSE(run.wentOverMemory());
    // Before memory.events exists, wentOverMemory reports false. Once the file records limit hits
    // and an OOM kill, it reports true.
    std::ofstream(run.folder() / "memory.events") << "low 0\nhigh 0\nmax 4\noom 1\noom_kill 1\n";
    EXPECT_TRUE(run.wentOverMemory());
    EXPECT_NE(cgroups->make(64, 0).folder(), run.folder());

    // A second service of the same process finds itself in the leaf and takes its parent.
    std::ofstream(cgroup.root() / "cgroup.subtree_control") << "pids memory\n";
    std::optional<RunCgroups> again = RunCgroups::setUp(why, cgroup.root() / "host");
    ASSERT_TRUE(again) << why;
    EXPECT_EQ(again->make(64, 0).folder().parent_path(), cgroup.root());
}

// Each refusal must name its cause in the reason text and must leave no host folder behind.
TEST(RunCgroups, CgroupThatIsNotOursToDivideIsLeftAlone) {
    const std::string self = std::to_string(getpid());
    const struct {
        const char* name;
        std::string controllers;
        std::string procs;
        const char* why;
    } cases[] = {
        {"no memory controller", "cpu io pids\n", self + "\n", "pids and memory controllers"},
        {"the shell's processes too", "memory pids\n", "1\n" + self + "\n",
         "holds other processes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCgroup cgroup(c.controllers, c.procs);
        std::string why;
        EXPECT_FALSE(RunCgroups::setUp(why, cgroup.root()));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_FALSE(fs::exists(cgroup.root() / "host"));
    }
}

}  // namespace
}  // namespace varnook
