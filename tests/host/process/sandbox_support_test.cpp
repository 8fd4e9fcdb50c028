/*
 * Tests how sandbox settings are read and reported. sandboxPartsNamed turns a comma list of part
 * names into bits and collects the words it does not know. probeSandbox leaves out the parts that
 * are turned off and the cgroup when it is unavailable. reportSandbox stays silent for a complete
 * sandbox unless told otherwise.
 */
#include "host/process/sandbox_support.h"

#include <gtest/gtest.h>

#include <sstream>

#include "protocol/run_request.h"

namespace varnook {
namespace {

TEST(SandboxSupport, PartsNamedAndTheWordsThatNameNone) {
    const struct {
        const char* list;
        std::uint32_t parts;
        std::string unknown;
    } cases[] = {
        {nullptr, 0, ""},
        {"", 0, ""},
        {"namespaces", kSandboxNamespaces, ""},
        {"seccomp,landlock", kSandboxSeccomp | kSandboxLandlock, ""},
        {"namespaces,seccomp,landlock,cgroup", kSandboxAll, ""},
        {"cgroup,,cgroup,", kSandboxCgroup, ""},
        {"Landlock,net,seccomp", kSandboxSeccomp, "Landlock,net"},
        {" seccomp", 0, " seccomp"},
        {"bad\x1b[2J", 0, "bad?[2J"},
    };
    // The cases show the parsing rules. A null or empty list gives no parts, and empty items and
    // duplicates are skipped. Names match exactly and by case, so "Landlock" and " seccomp" are
    // unknown. Unknown words are joined by commas in order, and a control byte in them becomes
    // '?'.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list ? c.list : "(unset)");
        std::string unknown;
        EXPECT_EQ(sandboxPartsNamed(c.list, &unknown), c.parts);
        EXPECT_EQ(unknown, c.unknown);
        // Passing no place for unknown words must not change the bits.
        EXPECT_EQ(sandboxPartsNamed(c.list, nullptr), c.parts);
    }
}

TEST(SandboxSupport, PartsTurnedOffAreNeverGrantedAndTheCgroupNeedsItsSetUp) {
    // All four parts are named as turned off, so nothing is granted even though the cgroup is
    // available.
    const SandboxSupport none = probeSandbox("namespaces,seccomp,landlock,cgroup", true, "");
    EXPECT_EQ(none.granted, 0u);
    EXPECT_EQ(none.turnedOff, kSandboxAll);
    EXPECT_EQ(none.landlockVersion, 0);
    EXPECT_FALSE(none.complete());

    const SandboxSupport noCgroup = probeSandbox(nullptr, false, "not delegated");
    EXPECT_EQ(noCgroup.granted & kSandboxCgroup, 0u);
    EXPECT_EQ(noCgroup.cgroupWhy, "not delegated");
    EXPECT_EQ(noCgroup.turnedOff, 0u);
    // Whether Landlock is granted depends on the kernel, so the test only ties the bit to a
    // positive version.
    EXPECT_EQ((noCgroup.granted & kSandboxLandlock) != 0, noCgroup.landlockVersion > 0);

    const SandboxSupport withCgroup = probeSandbox(nullptr, true, "");
    EXPECT_NE(withCgroup.granted & kSandboxCgroup, 0u);
    EXPECT_TRUE(withCgroup.cgroupWhy.empty());
}

TEST(SandboxSupport, ReportSaysOneLineOnlyWhenAPartIsMissingOrAlways) {
    SandboxSupport complete;
    complete.granted = kSandboxAll;
    complete.landlockVersion = 6;
    std::ostringstream quiet;
    // With every part granted and no "always" flag, the report writes nothing.
    reportSandbox(complete, quiet);
    EXPECT_EQ(quiet.str(), "");

    std::ostringstream always;
    // The given name is used as the line's prefix.
    reportSandbox(complete, always, true, "varnook");
    EXPECT_TRUE(always.str().starts_with("varnook: ")) << always.str();

    SandboxSupport partial = complete;
    partial.granted &= ~kSandboxCgroup;
    partial.cgroupWhy = "why-not";
    std::ostringstream missing;
    reportSandbox(partial, missing);
    const std::string line = missing.str();
    EXPECT_TRUE(line.starts_with("Varnook: ")) << line;
    EXPECT_NE(line.find("why-not"), std::string::npos) << line;
    ASSERT_FALSE(line.empty());
    // Exactly one newline, at the very end: the report is a single line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
}

}  // namespace
}  // namespace varnook
