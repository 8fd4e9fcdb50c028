#include "runner/definition_call.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine_frame/run_notes.h"
#include "engines/definition/definition_file.h"
#include "protocol/check_notes.h"
#include "protocol/definition_problems.h"
#include "protocol/run_request.h"

namespace varnook::runner {
namespace {

// What a plug-in's GetData answers for a field other than 0 and 1 ("错误"), in UTF-8 as the
// definition's other texts.
constexpr const char kWrongField[] = "错误";

// The encoding a definition takes its keyword in: the one its service reads.
KeywordEncoding keywordEncodingOf(engines::PageEncoding encoding) {
    return encoding == engines::PageEncoding::Gbk ? KeywordEncoding::Cp936 : KeywordEncoding::Utf8;
}

}  // namespace

std::unique_ptr<DefinitionCall> DefinitionCall::load(const char* path, bool checkOnly,
                                                     std::string& error) {
    engines::DefinitionParse parse = engines::readDefinitionFile(path);
    if (!parse.definition) {
        error = parse.problems.empty() ? "cannot be read"
                                       : engines::describeProblem(parse.problems.front());
        return nullptr;
    }
    return std::unique_ptr<DefinitionCall>(
        new DefinitionCall(std::move(*parse.definition), checkOnly));
}

std::string DefinitionCall::probe(const char* path, bool& valid) {
    const engines::DefinitionParse parse = engines::readDefinitionFile(path);
    valid = parse.definition.has_value();
    if (valid) {
        // The host learns which keywords it can send: "ok gbk", "ok utf-8".
        return std::string(kProbeBound) + ' ' +
               std::string(keywordEncodingName(keywordEncodingOf(parse.definition->encoding)));
    }
    std::vector<ReportedProblem> problems;
    for (const engines::DefinitionProblem& problem : parse.problems) {
        problems.push_back({problem.line, problem.text});
    }
    if (problems.empty()) {
        problems.push_back({0, "cannot be read"});
    }
    return encodeDefinitionProblems(problems);
}

DefinitionCall::DefinitionCall(engines::EngineDefinition definition, bool checkOnly)
    : m_engine(std::move(definition)), m_checkOnly(checkOnly) {}

EngineCalls DefinitionCall::calls() {
    return {
        [this] { return m_engine.isWeb(); },
        [this](const char* keyword) { return search(keyword); },
        [this] {
            return static_cast<std::int32_t>(
                std::min<std::size_t>(m_store.size(), std::numeric_limits<std::int32_t>::max()));
        },
        [this](std::int32_t index, std::int32_t which) { return text(index, which); },
        keywordEncodingOf(m_engine.encoding()),
        false,
    };
}

std::int32_t DefinitionCall::search(const char* keyword) {
    // As a plug-in's Search: nothing is thrown out of it, a failure is the result 0.
    try {
        const std::string copy = keyword ? keyword : "";
        if (!m_checkOnly) {
            return m_engine.search(copy, m_store);
        }
        const engines::DefinitionEngine::PageCheck check =
            m_engine.checkFirstPage(copy, m_store, kCheckRowsShown);
        PageCheckReport report;
        report.url = check.url;
        report.status = check.status;
        report.bodyBytes = check.bodyBytes;
        report.matches = check.matches;
        if (check.nextPageFound) {
            report.nextPage = {m_engine.nextPageText().value_or(""), *check.nextPageFound};
        }
        report.rowsWithTags = check.markupInTitles;
        report.rowsWithEntities = check.characterReferences;
        report.rowsWithRelativeAddresses = check.relativeAddresses;
        for (const frame::RunNote& note : checkNotes(report)) {
            frame::noteForHost(note);
        }
        // A check shows the rows of its page, whatever the page's end.
        return 1;
    } catch (...) {
        return 0;
    }
}

const char* DefinitionCall::text(std::int32_t index, std::int32_t which) const {
    return m_store.fieldText(index, which, kWrongField);
}

}  // namespace varnook::runner
