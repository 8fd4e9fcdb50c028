// What a definition cuts out of a page is whatever the page's author wrote: markup, references
// and addresses of any shape must come back as well-formed UTF-8, never a crash or a hang.
// A stripped title is one line without white space at its ends or doubled inside; text
// without a '&' decodes to itself; an address with a scheme is never changed, and one
// resolved against a page's address gets that address's scheme.
//
// Input: "text\0base".
#include <cstdlib>
#include <string>

#include "engine_frame/code_page.h"
#include "engines/definition/address_resolution.h"
#include "engines/definition/html_text.h"
#include "tests/fuzz/fuzz_input.h"

using namespace varnook::engines;
using varnook::frame::isValidUtf8;
using varnook::frame::toValidUtf8;

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool isHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    varnook::fuzz::FuzzInput input(data, size);
    const std::string text(input.next());
    const std::string base(input.next());

    const std::string stripped = stripTags(text);
    check(isValidUtf8(stripped));
    check(stripped.empty() || (stripped.front() != ' ' && stripped.back() != ' '));
    check(stripped.find("  ") == std::string::npos);
    for (const char c : stripped) {
        check(c == ' ' || !isHtmlSpace(c));
    }

    for (const ReferenceContext context : {ReferenceContext::Text, ReferenceContext::Attribute}) {
        const std::string decoded = decodeReferences(text, context);
        check(isValidUtf8(decoded));
        // No reference is longer than three times what it stands for, nor a stray byte.
        check(decoded.size() <= 3 * text.size());
        if (text.find('&') == std::string::npos) {
            check(decoded == toValidUtf8(text));
        }
    }

    const std::string resolved = resolveAddress(text, base);
    const bool hasScheme = resolveAddress(text, "x:") == text;
    if (hasScheme || text.empty()) {
        check(resolved == text);
    } else if (isWebBase(base)) {
        check(resolved.substr(0, resolved.find(':')) == base.substr(0, base.find(':')));
    }
    return 0;
}
