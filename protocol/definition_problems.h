#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varnook {

// A definition probe's answer (RunRequest::Kind::DefinitionProbe): the runner reads and checks
// the definition file, runs nothing of it, and writes on the run's result stream, instead of
// results, either
//
//   ok                      kProbeBound, exit status run_status::kDone: the definition is valid
//
// or its problems, one a line, in the file's line order, with exit status
// run_status::kLoadFailed:
//
//   <line> <problem>\n      <line> in decimal, from 1; 0 for the file as a whole (not a regular
//                           file, too large); <problem> the words, every control byte written
//                           \xHH so that a problem never spans two lines
//
// The answer is at most kMaxDefinitionAnswerBytes; problems past that are left out, whole. A
// probe that ends any other way (a signal, another status, the time limit) is its failure.
struct ReportedProblem {
    int line = 0;
    std::string text;
    bool operator==(const ReportedProblem&) const = default;
};

inline constexpr std::size_t kMaxDefinitionAnswerBytes = 64 * 1024;

std::string encodeDefinitionProblems(const std::vector<ReportedProblem>& problems);

// The problems of an answer; a line not of the form above is a problem of no line, as it
// stands. Empty for an empty answer.
std::vector<ReportedProblem> decodeDefinitionProblems(std::string_view answer);

// "line 3: unknown key 'urll' in [request]", or the text alone for a problem of no line.
std::string describeReportedProblem(const ReportedProblem& problem);

}  // namespace varnook
