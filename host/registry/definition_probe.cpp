/*
 * Turns the outcome of one definition probe into a verdict, checking in order: a runner that could
 * not start, a done exit whose answer names an encoding, any other exit left to loadFailure, and
 * finally kLoadFailed, whose answer carries the file's problems. probeDefinition runs the probe
 * and judges it in one call.
 */
#include "host/registry/definition_probe.h"

#include <sys/wait.h>

namespace varnook {

std::optional<KeywordEncoding> boundKeywordEncoding(std::string_view answer) {
    // The answer must be kProbeBound, one space, then a name: "ok gbk" yields
    // keywordEncodingNamed("gbk"), while a bare kProbeBound or one followed by another character
    // yields nothing.
    if (!answer.starts_with(kProbeBound) || answer.size() <= kProbeBound.size() ||
        answer[kProbeBound.size()] != ' ') {
        return std::nullopt;
    }
    return keywordEncodingNamed(answer.substr(kProbeBound.size() + 1));
}

DefinitionVerdict judgeDefinitionProbe(const std::string& name, const std::filesystem::path& path,
                                       const ProbeRuns::Result& result,
                                       std::chrono::milliseconds timeLimit) {
    DefinitionVerdict verdict;
    if (!result.startError.empty()) {
        verdict.failure = BindFailure{name, path, BindFailure::Reason::NoRunner, result.startError};
        return verdict;
    }
    // With no status, or an end by signal, -1 takes the place of an exit code.
    const int exitStatus =
        result.status && WIFEXITED(*result.status) ? WEXITSTATUS(*result.status) : -1;
    verdict.keywordEncoding = boundKeywordEncoding(result.answer);
    if (exitStatus == run_status::kDone && verdict.keywordEncoding) {
        return verdict;
    }
    // An encoding parsed from the answer of a run that did not end done is dropped, so only a
    // valid definition carries one.
    verdict.keywordEncoding.reset();
    if (exitStatus != run_status::kLoadFailed) {
        verdict.failure = loadFailure(name, path, result.status, result.answer, timeLimit);
        return verdict;
    }
    verdict.problems = decodeDefinitionProblems(result.answer);
    // When no problem could be decoded from the answer, the file is still refused as invalid, with
    // a generic detail.
    verdict.failure =
        BindFailure{name, path, BindFailure::Reason::InvalidDefinition,
                    verdict.problems.empty() ? "cannot be read"
                                             : describeReportedProblem(verdict.problems.front())};
    return verdict;
}

DefinitionVerdict probeDefinition(RunnerService& service, const std::string& name,
                                  const std::filesystem::path& path,
                                  std::chrono::milliseconds timeLimit) {
    return judgeDefinitionProbe(
        name, path, probeOnce(service, RunRequest::Kind::DefinitionProbe, path, timeLimit),
        timeLimit);
}

}  // namespace varnook
