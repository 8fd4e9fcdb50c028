/*
 * Splits a request target's query into a map of form-decoded keys and values, and reads a whole
 * file into a string.
 */
#include "tests/support/query_text.h"

#include <fstream>
#include <sstream>

namespace varnook::test {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    // -1 lets formDecode copy a malformed escape unchanged.
    return -1;
}

// "+" becomes a space and "%41" the byte 4*16+1 = 65, 'A'; a "%" without two hex digits after it,
// as in "%zz" or "%4", stays as written.
std::string formDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::map<std::string, std::string> queryParameters(std::string_view target) {
    std::map<std::string, std::string> parameters;
    const std::size_t question = target.find('?');
    if (question == std::string_view::npos) {
        return parameters;
    }
    std::string_view query = target.substr(question + 1);
    // For "a=1&b&a=2", b maps to the empty text and a to "2": a later duplicate overwrites the
    // earlier one, and a trailing "&" ends the loop with no extra entry.
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        const std::string key = formDecode(pair.substr(0, eq));
        parameters[key] = eq == std::string_view::npos ? "" : formDecode(pair.substr(eq + 1));
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return parameters;
}

std::string readFile(const std::string& path) {
    // Binary mode keeps every byte; a file that cannot be opened leaves the stream empty, so the
    // result is the empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace varnook::test
