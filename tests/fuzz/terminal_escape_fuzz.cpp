// What the command line prints of a result goes to a terminal: whatever a field holds, its
// escaped form holds no control character (C0, DEL, C1) and no byte that is not UTF-8, and the
// plain form reads back as the field byte for byte.
//
// Input: any bytes, one field.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine_frame/code_page.h"
#include "host/cli/search_output_format.h"
#include "host/text/terminal_text.h"

using namespace varnook;

namespace {

// Names the failed check's line before the abort, for the crash report.
void checkAt(bool condition, int line) {
    if (!condition) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define check(condition) checkAt((condition), __LINE__)

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    check(c >= 'a' && c <= 'f');
    return c - 'a' + 10;
}

// Nothing a terminal obeys: no C0 control, DEL or C1 control, and well-formed UTF-8 only.
void checkInert(std::string_view out, bool allowTab) {
    check(frame::isValidUtf8(out));
    for (std::size_t k = 0; k < out.size(); ++k) {
        const auto c = static_cast<unsigned char>(out[k]);
        check(c >= 0x20 || (allowTab && c == '\t'));
        check(c != 0x7F);
        check(!(c == 0xC2 && k + 1 < out.size() && static_cast<unsigned char>(out[k + 1]) <= 0x9F));
    }
}

// The field back from its escaped form.
std::string unescape(std::string_view out) {
    std::string field;
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (out[k] != '\\') {
            field += out[k];
            continue;
        }
        check(k + 1 < out.size());
        const char kind = out[++k];
        if (kind == '\\') {
            field += '\\';
        } else if (kind == 't') {
            field += '\t';
        } else if (kind == 'r') {
            field += '\r';
        } else if (kind == 'n') {
            field += '\n';
        } else if (kind == 'x') {
            check(k + 2 < out.size());
            field += static_cast<char>(hexValue(out[k + 1]) * 16 + hexValue(out[k + 2]));
            k += 2;
        } else {
            check(kind == 'u' && k + 4 < out.size() && out[k + 1] == '{' && out[k + 4] == '}');
            const int c1 = hexValue(out[k + 2]) * 16 + hexValue(out[k + 3]);
            check(c1 >= 0x80 && c1 <= 0x9F);
            field += '\xC2';
            field += static_cast<char>(c1);
            k += 4;
        }
    }
    return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string field(reinterpret_cast<const char*>(data), size);

    const std::string plain = escapePlainField(field);
    checkInert(plain, false);
    check(unescape(plain) == field);

    const std::string terminal = escapeTerminalText(field);
    checkInert(terminal, false);
    check(unescape(terminal) == field);

    const std::string row = plainRow(field, "0", field);
    checkInert(row.substr(0, row.size() - 1), true);
    check(row.back() == '\n');

    const std::string json = jsonString(field);
    checkInert(json, false);
    check(json.size() >= 2 && json.front() == '"' && json.back() == '"');
    return 0;
}
