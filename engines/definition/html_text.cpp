#include "engines/definition/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine_frame/code_page.h"
#include "engines/definition/html_entity_table.h"

namespace varnook::engines {
namespace {

constexpr std::size_t kNone = std::string_view::npos;
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// What HTML5 reads a numeric reference to 0x80..0x9F as: windows-1252's character there, or 0
// where it has none (the number then stands for itself).
constexpr std::array<char32_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAsciiAlphanumeric(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c);
}

bool isHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The value of `c` as a digit of the given base; -1 when it is none.
int digitValue(char c, bool hex) {
    if (isAsciiDigit(c)) {
        return c - '0';
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Just after the first `c` at or after `from`; kNone when there is none.
std::size_t afterNext(std::string_view s, char c, std::size_t from) {
    const std::size_t found = s.find(c, from);
    return found == kNone ? kNone : found + 1;
}

// Just after a comment whose text starts at `from` (after "<!--"); kNone when it never ends.
std::size_t commentEnd(std::string_view s, std::size_t from) {
    if (s.substr(from, 1) == ">") {
        return from + 1;
    }
    if (s.substr(from, 2) == "->") {
        return from + 2;
    }
    const std::size_t plain = s.find("-->", from);
    const std::size_t bang = s.find("--!>", from);
    if (plain == kNone && bang == kNone) {
        return kNone;
    }
    return plain <= bang ? plain + 3 : bang + 4;
}

// Just after the '>' of a start or end tag whose name starts at `from`. A quoted attribute
// value may hold a '>'; a quote that never closes is taken for a stray one, and the first '>'
// after it ends the tag.
std::size_t tagEnd(std::string_view s, std::size_t from) {
    for (std::size_t k = from; k < s.size(); ++k) {
        if (s[k] == '>') {
            return k + 1;
        }
        if (s[k] != '=') {
            continue;
        }
        std::size_t value = k + 1;
        while (value < s.size() && isHtmlSpace(s[value])) {
            ++value;
        }
        if (value < s.size() && (s[value] == '"' || s[value] == '\'')) {
            const std::size_t close = s.find(s[value], value + 1);
            if (close == kNone) {
                return afterNext(s, '>', value);
            }
            k = close;
        }
    }
    return kNone;
}

// Just after the tag or comment that the '<' at `at` starts; kNone when it starts none or
// never ends.
std::size_t markupEnd(std::string_view s, std::size_t at) {
    if (at + 1 >= s.size()) {
        return kNone;
    }
    const char next = s[at + 1];
    if (s.substr(at, 4) == "<!--") {
        return commentEnd(s, at + 4);
    }
    if (isAsciiLetter(next) || (next == '/' && at + 2 < s.size() && isAsciiLetter(s[at + 2]))) {
        return tagEnd(s, at + 1);
    }
    if (next == '/' || next == '!' || next == '?') {
        // "</>", a declaration such as <!DOCTYPE ...>, a processing instruction: HTML5 reads
        // them to their first '>'.
        return afterNext(s, '>', at + 2);
    }
    return kNone;
}

std::optional<std::string_view> entityText(std::string_view name) {
    const auto entities = htmlEntities();
    const auto found = std::lower_bound(
        entities.begin(), entities.end(), name,
        [](const HtmlEntity& entity, std::string_view n) { return entity.name < n; });
    if (found == entities.end() || found->name != name) {
        return std::nullopt;
    }
    return found->text;
}

// The character a numeric reference to `number` stands for.
char32_t referencedCharacter(std::uint32_t number) {
    if (number == 0 || number > kLastCodePoint || (number >= 0xD800 && number <= 0xDFFF)) {
        return kReplacementCharacter;
    }
    if (number >= 0x80 && number <= 0x9F && kWindows1252[number - 0x80] != 0) {
        return kWindows1252[number - 0x80];
    }
    return number;
}

// A reference starting at the '&' at `at`, decoded: what it stands for and where the text
// after it starts.
struct Decoded {
    std::string text;
    std::size_t end = 0;
};

std::optional<Decoded> numericReference(std::string_view s, std::size_t at) {
    std::size_t k = at + 2;  // after "&#"
    const bool hex = k < s.size() && (s[k] == 'x' || s[k] == 'X');
    if (hex) {
        ++k;
    }
    const std::size_t digits = k;
    std::uint32_t number = 0;
    while (k < s.size() && digitValue(s[k], hex) >= 0) {
        // Held just above the last code point: however many digits follow, it stays beyond.
        const auto digit = static_cast<std::uint32_t>(digitValue(s[k], hex));
        number = std::min<std::uint32_t>(number * (hex ? 16 : 10) + digit, kLastCodePoint + 1);
        ++k;
    }
    if (k == digits) {
        return std::nullopt;
    }
    if (k < s.size() && s[k] == ';') {
        ++k;
    }
    Decoded decoded;
    appendUtf8(decoded.text, referencedCharacter(number));
    decoded.end = k;
    return decoded;
}

std::optional<Decoded> namedReference(std::string_view s, std::size_t at,
                                      ReferenceContext context) {
    const std::size_t start = at + 1;
    std::size_t runEnd = start;
    while (runEnd < s.size() && isAsciiAlphanumeric(s[runEnd])) {
        ++runEnd;
    }
    const std::string_view run = s.substr(start, runEnd - start);
    if (runEnd < s.size() && s[runEnd] == ';') {
        if (const auto text = entityText(s.substr(start, run.size() + 1))) {
            return Decoded{std::string(*text), runEnd + 1};
        }
    }
    // Without its ';' only a legacy name is in the table: the longest that the run begins with.
    for (std::size_t length = std::min(run.size(), kLongestHtmlEntityName); length > 0; --length) {
        const auto text = entityText(run.substr(0, length));
        if (!text) {
            continue;
        }
        const std::size_t end = start + length;
        const bool followedByNamePart =
            end < s.size() && (isAsciiAlphanumeric(s[end]) || s[end] == '=');
        if (context == ReferenceContext::Attribute && followedByNamePart) {
            return std::nullopt;
        }
        return Decoded{std::string(*text), end};
    }
    return std::nullopt;
}

}  // namespace

std::string stripTags(std::string_view html) {
    const std::string text = frame::toValidUtf8(html);
    std::string out;
    out.reserve(text.size());
    bool spaceBefore = false;  // white space since the last character kept
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            if (const std::size_t end = markupEnd(text, i); end != kNone) {
                i = end;
                continue;
            }
        }
        if (isHtmlSpace(text[i])) {
            spaceBefore = true;
            ++i;
            continue;
        }
        if (std::exchange(spaceBefore, false) && !out.empty()) {
            out.push_back(' ');
        }
        out.push_back(text[i++]);
    }
    return out;
}

std::string decodeReferences(std::string_view html, ReferenceContext context) {
    const std::string text = frame::toValidUtf8(html);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == kNone) {
            out.append(text, i);
            break;
        }
        out.append(text, i, amp - i);
        std::optional<Decoded> decoded;
        if (amp + 1 < text.size() && text[amp + 1] == '#') {
            decoded = numericReference(text, amp);
        } else if (amp + 1 < text.size() && isAsciiAlphanumeric(text[amp + 1])) {
            decoded = namedReference(text, amp, context);
        }
        if (decoded) {
            out += decoded->text;
            i = decoded->end;
        } else {
            out.push_back('&');
            i = amp + 1;
        }
    }
    return out;
}

}  // namespace varnook::engines
