#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "protocol/definition_problems.h"
#include "protocol/sendable_keyword.h"
#include "host/registry/engine_registry.h"
#include "host/registry/probe_runs.h"

namespace varnook {

class RunnerService;

// What a definition probe (RunRequest::Kind::DefinitionProbe) found about one definition file.
// The host never reads a definition itself: a parser that recursed on a deeply nested file
// once took the host down at every start; in a runner that is one definition left out.
struct DefinitionVerdict {
    // Every problem of the file, in line order; empty when it is valid or the probe failed.
    std::vector<ReportedProblem> problems;
    // Why the definition is left out: InvalidDefinition with its first problem, NoRunner, or
    // how the probe ended (loadFailure: crashed, ended the process, timed out); nothing when
    // it is valid.
    std::optional<BindFailure> failure;
    // The encoding it takes its keyword in, when it is valid.
    std::optional<KeywordEncoding> keywordEncoding;
};

// The keyword encoding a valid definition's probe answered ("ok gbk"); nothing for any other
// answer.
std::optional<KeywordEncoding> boundKeywordEncoding(std::string_view answer);

// The verdict on the definition `name` at `path` from its probe's result.
DefinitionVerdict judgeDefinitionProbe(const std::string& name, const std::filesystem::path& path,
                                       const ProbeRuns::Result& result,
                                       std::chrono::milliseconds timeLimit);

// One definition probed alone, within `timeLimit` (Varnook --check-engine).
DefinitionVerdict probeDefinition(RunnerService& service, const std::string& name,
                                  const std::filesystem::path& path,
                                  std::chrono::milliseconds timeLimit);

}  // namespace varnook
