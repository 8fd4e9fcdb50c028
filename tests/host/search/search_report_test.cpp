#include "host/search/search_report.h"

#include <gtest/gtest.h>

namespace varnook {
namespace {

using std::chrono::milliseconds;

EngineOutcome failedWith(int index, const std::string& note) {
    return makeEngineOutcome({.engineIndex = index,
                              .engineName = "E" + std::to_string(index),
                              .notes = {{frame::NoteKind::Fail, note}},
                              .time = milliseconds(5)});
}

// The reason counted is the untranslated one, over failed and left-out engines only; the most
// shared wins, and of equal counts the one of the engine chosen first.
TEST(SearchReport, CommonReasonIsTheMostSharedOfTheFailedEngines) {
    SearchReport report;
    report.begin({{0, "E0"}, {1, "E1"}, {2, "E2"}, {3, "E3"}, {4, "E4"}, {5, "E5"}},
                 SearchReport::Clock::now());
    EXPECT_EQ(report.tally().commonReason, "");

    report.finish(failedWith(0, "connection refused"));
    report.finish(
        makeEngineOutcome({.engineIndex = 1,
                           .engineName = "E1",
                           .rows = 4,
                           .notes = {{frame::NoteKind::Fail, "host name not resolved"}},
                           .time = milliseconds(5)}));  // rows: no failure, its note no reason
    report.finish(failedWith(2, "host name not resolved"));
    EXPECT_EQ(report.tally().commonReason, "connection refused");  // the first of equals

    report.leaveOut(3, "left out engine E3 (/x/E3.so): gone", "host name not resolved");
    EXPECT_EQ(report.tally().failed, 3);
    EXPECT_EQ(report.tally().commonReason, "host name not resolved");
    EXPECT_EQ(report.rows()[2].reason, "host name not resolved");
    EXPECT_EQ(report.rows()[1].reason, "");
}

}  // namespace
}  // namespace varnook
