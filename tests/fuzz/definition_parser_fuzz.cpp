// An engine definition file is whatever a user or a download put in the engine folder, and the
// host reads it: any text must come back as a definition or as problems, never a crash or a
// hang. A definition that passed must give request URLs that go on the wire as they stand.
//
// Input: "definition\0keyword" (the keyword in code page 936, as the host passes it).
#include <cstdlib>
#include <string>

#include "engines/definition/definition_parser.h"
#include "engines/definition/url_template.h"
#include "tests/fuzz/fuzz_input.h"

using namespace varnook::engines;

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    varnook::fuzz::FuzzInput input(data, size);
    const std::string text(input.next());
    const std::string keyword(input.next());
    const DefinitionParse parse = parseDefinition(text);
    check(parse.definition.has_value() == parse.problems.empty());
    for (const DefinitionProblem& problem : parse.problems) {
        check(problem.line >= 0 && !problem.text.empty());
        for (const char c : problem.text) {
            // Nothing of the file reaches a terminal as a control character.
            check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        }
    }
    if (!parse.definition) {
        return 0;
    }
    const EngineDefinition& definition = *parse.definition;
    check(definition.maxPages >= 1 && definition.maxPages <= kMaxDefinitionPages);
    check(definition.titleGroup > 0 && definition.addressGroup > 0);
    const std::string url = expandUrlTemplate(definition.url, keyword, definition.encoding,
                                              definition.firstPage, definition.offsetStep);
    std::string scheme = url.substr(0, url.find(':'));
    for (char& c : scheme) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    check(scheme == "http" || scheme == "https");
    for (const char c : url) {
        check(static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F);
    }
    return 0;
}
