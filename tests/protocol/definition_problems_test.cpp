// A definition probe's answer: the problems cross from the runner one a line, and come back as
// they were sent, however the words look.
#include "protocol/definition_problems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnook {
namespace {

using Problems = std::vector<ReportedProblem>;

TEST(DefinitionProblems, EveryProblemComesBackWithItsLine) {
    const struct {
        const char* name;
        Problems sent;
        std::string answer;
        Problems received;
    } cases[] = {
        {"lines and the file as a whole",
         {{0, "larger than 256 KiB"}, {3, "unknown key 'urll' in [request]"}},
         "0 larger than 256 KiB\n3 unknown key 'urll' in [request]\n",
         {{0, "larger than 256 KiB"}, {3, "unknown key 'urll' in [request]"}}},
        {"control bytes stay on one line",
         {{7, "bad\nname\x1b[31m"}},
         "7 bad\\x0aname\\x1b[31m\n",
         {{7, "bad\\x0aname\\x1b[31m"}}},
        {"a negative line is the file's", {{-2, "x"}}, "0 x\n", {{0, "x"}}},
        {"none", {}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = encodeDefinitionProblems(c.sent);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(decodeDefinitionProblems(answer), c.received);
    }
}

TEST(DefinitionProblems, AnAnswerNotOfTheFormIsTakenAsItStands) {
    EXPECT_EQ(decodeDefinitionProblems("cannot be read\n12x y\n-1 z\n\n4 w"),
              (Problems{{0, "cannot be read"}, {0, "12x y"}, {0, "-1 z"}, {4, "w"}}));
}

// Problems past the bound are left out whole, so the host never reads half of one.
TEST(DefinitionProblems, AnswerStaysWithinItsBoundInWholeLines) {
    const Problems many(5000, ReportedProblem{123, std::string(40, 'p')});
    const std::string answer = encodeDefinitionProblems(many);
    EXPECT_LE(answer.size(), kMaxDefinitionAnswerBytes);
    EXPECT_GT(answer.size(), kMaxDefinitionAnswerBytes - 45);
    const Problems received = decodeDefinitionProblems(answer);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.size(), answer.size() / 45);
    EXPECT_EQ(received.back(), many.back());
}

TEST(DefinitionProblems, DescribedWithTheirLine) {
    EXPECT_EQ(describeReportedProblem({3, "unknown key"}), "line 3: unknown key");
    EXPECT_EQ(describeReportedProblem({0, "not a regular file"}), "not a regular file");
}

}  // namespace
}  // namespace varnook
