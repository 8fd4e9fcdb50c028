/*
 * Writes and reads the line-per-problem answer of a definition probe, and formats one problem for
 * people. The reader does not turn escaped control bytes back, so a tab reads back as the four
 * characters \x09.
 */
#include "protocol/definition_problems.h"

#include <charconv>

namespace varnook {

namespace {

// Bytes from 0x80 up pass unchanged, so UTF-8 letters are kept; only the C0 controls and DEL
// become lowercase \xHH.
void appendShown(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        } else {
            out.push_back(ch);
        }
    }
}

}  // namespace

std::string encodeDefinitionProblems(const std::vector<ReportedProblem>& problems) {
    std::string answer;
    for (const ReportedProblem& problem : problems) {
        std::string line = std::to_string(problem.line < 0 ? 0 : problem.line) + ' ';
        appendShown(line, problem.text);
        line += '\n';
        // A line that would pass the cap is dropped whole and the loop stops. The answer thus
        // keeps a leading run of problems, even when a later, shorter one would still fit.
        if (answer.size() + line.size() > kMaxDefinitionAnswerBytes) {
            break;
        }
        answer += line;
    }
    return answer;
}

std::vector<ReportedProblem> decodeDefinitionProblems(std::string_view answer) {
    std::vector<ReportedProblem> problems;
    while (!answer.empty()) {
        const std::size_t end = answer.find('\n');
        const std::string_view line = answer.substr(0, end);
        answer = end == std::string_view::npos ? std::string_view() : answer.substr(end + 1);
        if (line.empty()) {
            continue;
        }
        int number = 0;
        const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), number);
        if (error == std::errc() && number >= 0 && rest != line.data() + line.size() &&
            *rest == ' ') {
            problems.push_back({number, std::string(rest + 1, line.data() + line.size())});
        } else {
            problems.push_back({0, std::string(line)});
        }
    }
    return problems;
}

std::string describeReportedProblem(const ReportedProblem& problem) {
    if (problem.line <= 0) {
        return problem.text;
    }
    return "line " + std::to_string(problem.line) + ": " + problem.text;
}

}  // namespace varnook
