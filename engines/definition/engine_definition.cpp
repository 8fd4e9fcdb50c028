/*
 * Formats problems for printing: a "line N: " prefix when the problem has a line, and control
 * bytes written as \xHH.
 */
#include "engines/definition/engine_definition.h"

namespace varnook::engines {

std::string describeProblem(const DefinitionProblem& problem) {
    if (problem.line <= 0) {
        return problem.text;
    }
    return "line " + std::to_string(problem.line) + ": " + problem.text;
}

std::string shownInProblem(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // A tab (0x09) is written \x09: the high four bits pick the first digit of kHex, the low
        // four the second.
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

}  // namespace varnook::engines
