#include "engines/definition/syntax_hint.h"

#include <optional>

#include "engines/definition/ascii_case.h"

namespace varnook::engines {
namespace {

constexpr std::string_view kQuoteHint = "put text values in quotes";
constexpr std::string_view kEscapeHint =
    "write patterns in single quotes, '...' or '''...''', where backslashes stay as written";

// Line `line` (from 1) of `text`, without its line end; none when the text is shorter.
std::optional<std::string_view> lineOf(std::string_view text, std::size_t line) {
    std::size_t start = 0;
    for (std::size_t n = 1; n < line; ++n) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            return std::nullopt;
        }
        start = newline + 1;
    }
    std::string_view found = text.substr(start, text.find('\n', start) - start);
    if (found.ends_with('\r')) {
        found.remove_suffix(1);
    }
    return found;
}

// The character at `column` (from 1) of a UTF-8 line: its first byte, or 0 past the end.
char characterAt(std::string_view line, std::size_t column) {
    std::size_t characters = 0;
    for (const char c : line) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters == column) {
            return c;
        }
    }
    return 0;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

bool isBareKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// True for "key = value" whose value starts as no TOML value does but a text would: with a
// letter, or with a character beyond ASCII. A misspelt true or false is not a text.
bool isUnquotedText(std::string_view line) {
    line = trimmed(line);
    std::size_t k = 0;
    while (k < line.size() && (isBareKeyCharacter(line[k]) || line[k] == '.')) {
        ++k;
    }
    if (k == 0) {
        return false;
    }
    const std::string_view rest = trimmed(line.substr(k));
    if (!rest.starts_with('=')) {
        return false;
    }
    std::string_view value = trimmed(rest.substr(1));
    if (const std::size_t comment = value.find('#'); comment != std::string_view::npos) {
        value = trimmed(value.substr(0, comment));
    }
    if (value.empty()) {
        return false;
    }
    const auto first = static_cast<unsigned char>(value.front());
    const bool textLike =
        (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first >= 0x80;
    return textLike && !equalsIgnoringAsciiCase(value, "true") &&
           !equalsIgnoringAsciiCase(value, "false");
}

}  // namespace

std::string syntaxHint(std::string_view text, std::size_t line, std::size_t column) {
    const std::optional<std::string_view> where = lineOf(text, line);
    if (!where) {
        return {};
    }
    // The reader stops at the character after a backslash that starts no TOML escape (or, in
    // other versions, at the backslash itself).
    if (characterAt(*where, column) == '\\' ||
        (column > 1 && characterAt(*where, column - 1) == '\\')) {
        return std::string(kEscapeHint);
    }
    if (isUnquotedText(*where)) {
        return std::string(kQuoteHint);
    }
    return {};
}

}  // namespace varnook::engines
