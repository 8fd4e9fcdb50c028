/*
 * Checks a pattern by compiling it the matcher's way, without running it. The pattern is first
 * made UTF-8: either validated, or converted from code page 936. It is then compiled with
 * multiline always on, so that what passes here is what the matcher runs. A failure becomes
 * PCRE2's message and a 1-based character position. A success yields the named-group table, and
 * any exception is reported as out of memory.
 */
#include "engine_frame/pattern_check.h"

#include <cstdint>

#include "engine_frame/code_page.h"
#include "engine_frame/engine_pattern.h"

namespace varnook::frame {
namespace {

// Characters of UTF-8 `text` that start before byte `offset`.
std::size_t charactersBefore(std::string_view text, std::size_t offset) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so each character counts once: in "é(",
        // offset 2 gives 1.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

std::string errorMessage(int code) {
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    // A negative length means an unknown code or a short buffer, so the bare number is shown.
    if (length < 0) {
        return "error " + std::to_string(code);
    }
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

}  // namespace

PatternCheck checkPattern(std::string_view pattern, bool ignoreCase, TextForm form) {
    PatternCheck check;
    try {
        const std::string utf8 =
            form == TextForm::Utf8 ? toValidUtf8(pattern) : cp936ToUtf8(pattern);
        PatternCompileError error;
        const EnginePattern code = compileEnginePattern(utf8, ignoreCase, true, &error);
        if (!code) {
            check.error = errorMessage(error.code);
            // Counting from 1: an error noticed at byte 0 is character 1.
            check.errorCharacter = charactersBefore(utf8, error.offset) + 1;
            return check;
        }
        check.compiles = true;
        // The name table: entries of a fixed size, each the group number (two bytes, high
        // first) and the zero-terminated name.
        std::uint32_t count = 0;
        std::uint32_t entrySize = 0;
        PCRE2_SPTR table = nullptr;
        pcre2_pattern_info(code.get(), PCRE2_INFO_NAMECOUNT, &count);
        pcre2_pattern_info(code.get(), PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
        pcre2_pattern_info(code.get(), PCRE2_INFO_NAMETABLE, &table);
        for (std::uint32_t i = 0; table != nullptr && i < count; ++i) {
            PCRE2_SPTR entry = table + static_cast<std::size_t>(i) * entrySize;
            // Each entry's first two bytes hold the number, high byte first: 0x00 0x03 gives 3.
            // The name follows from byte 2, and a repeated name keeps the later entry's number.
            const int number = (entry[0] << 8) | entry[1];
            check.namedGroups[reinterpret_cast<const char*>(entry + 2)] = number;
        }
    } catch (...) {
        check.compiles = false;
        check.error = "out of memory";
    }
    return check;
}

}  // namespace varnook::frame
