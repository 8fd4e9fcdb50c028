#include "engine_frame/pattern_dialect.h"

#include <cstddef>

namespace varnook::frame {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// PCRE2's own `$` and `^` keep the line feed, the very end and the very start; the
// look-arounds add the CR.
constexpr std::string_view kLineEnd = "(?:$|(?=\\r))";
constexpr std::string_view kLineStart = "(?:^|(?<=\\r))";
constexpr std::string_view kVerticalTab = "\\x0B";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isUpperName(char c) {
    return (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '=';
}

// A quantifier at `at`: *, +, ?, {n}, {n,} or {n,m} ({,n} is literal here).
bool quantifierAt(std::string_view p, std::size_t at) {
    if (at >= p.size()) {
        return false;
    }
    if (p[at] == '*' || p[at] == '+' || p[at] == '?') {
        return true;
    }
    if (p[at] != '{') {
        return false;
    }
    std::size_t k = at + 1;
    const std::size_t digits = k;
    while (k < p.size() && isDigit(p[k])) {
        ++k;
    }
    if (k == digits) {
        return false;
    }
    if (k < p.size() && p[k] == ',') {
        ++k;
        while (k < p.size() && isDigit(p[k])) {
            ++k;
        }
    }
    return k < p.size() && p[k] == '}';
}

// Just after the \E that ends a \Q run whose text starts at `at`; the end when there is none.
std::size_t quotedEnd(std::string_view p, std::size_t at) {
    const std::size_t e = p.find("\\E", at);
    return e == kNone ? p.size() : e + 2;
}

// Inside a class, `at` at a '[': just after a POSIX class ([:name:], [.x.], [=x=]) found as
// PCRE2's check_posix_syntax finds it, else kNone.
std::size_t posixClassEnd(std::string_view p, std::size_t at) {
    if (at + 3 >= p.size()) {
        return kNone;
    }
    const char terminator = p[at + 1];
    if (terminator != ':' && terminator != '.' && terminator != '=') {
        return kNone;
    }
    for (std::size_t k = at + 2; k + 1 < p.size(); ++k) {
        if (p[k] == '\\' && (p[k + 1] == ']' || p[k + 1] == '\\')) {
            ++k;
        } else if ((p[k] == '[' && p[k + 1] == terminator) || p[k] == ']') {
            return kNone;
        } else if (p[k] == terminator && p[k + 1] == ']') {
            return k + 2;
        }
    }
    return kNone;
}

// `at` at "(*": just after a backtracking verb whose argument is plain text, (*MARK:x) or
// (*:x), else `at` itself. Lower-case names open assertions ((*pla:...)) that hold a pattern.
std::size_t verbEnd(std::string_view p, std::size_t at) {
    std::size_t k = at + 2;
    while (k < p.size() && isUpperName(p[k])) {
        ++k;
    }
    if (k < p.size() && p[k] == ':') {
        const std::size_t close = p.find(')', k);
        return close == kNone ? p.size() : close + 1;
    }
    return at;
}

// `at` at "(?C": just after a callout whose argument is a delimited string ((?C$text$)),
// else `at` itself. A doubled closing delimiter stands for itself.
std::size_t calloutStringEnd(std::string_view p, std::size_t at) {
    const std::size_t open = at + 3;
    if (open >= p.size()) {
        return at;
    }
    const std::string_view delimiters = "`'\"^%#${";
    if (delimiters.find(p[open]) == kNone) {
        return at;
    }
    const char close = p[open] == '{' ? '}' : p[open];
    for (std::size_t k = open + 1; k < p.size(); ++k) {
        if (p[k] == close) {
            if (k + 1 < p.size() && p[k + 1] == close) {
                ++k;
                continue;
            }
            return k + 1;
        }
    }
    return p.size();
}

}  // namespace

DialectPattern::DialectPattern(std::string_view p, bool multiline) {
    m_text.reserve(p.size() + 16);
    bool inClass = false;
    std::size_t i = 0;
    const auto copyTo = [&](std::size_t end) {
        m_text.append(p, i, end - i);
        i = end;
    };
    while (i < p.size()) {
        const char c = p[i];
        if (c == '\\') {
            if (i + 1 >= p.size()) {
                copyTo(p.size());
            } else if (p[i + 1] == 'Q') {
                copyTo(quotedEnd(p, i + 2));
            } else if (p[i + 1] == 'v') {
                replace(i, 2, kVerticalTab);
                i += 2;
            } else if (p[i + 1] == 'c') {
                copyTo(std::min(p.size(), i + 3));  // \c and the character it controls
            } else {
                copyTo(i + 2);
            }
        } else if (inClass) {
            if (c == '[') {
                const std::size_t end = posixClassEnd(p, i);
                copyTo(end == kNone ? i + 1 : end);
            } else {
                inClass = c != ']';
                copyTo(i + 1);
            }
        } else if (c == '[') {
            // An opening ']' closes the class at once: the dialect's empty class, [] and [^].
            std::size_t k = i + 1;
            if (k < p.size() && p[k] == '^') {
                ++k;
            }
            if (k < p.size() && p[k] == ']') {
                copyTo(k + 1);
            } else {
                inClass = true;
                copyTo(k);
            }
        } else if (c == '(' && p.substr(i, 3) == "(?#") {
            const std::size_t close = p.find(')', i);
            copyTo(close == kNone ? p.size() : close + 1);
        } else if (c == '(' && p.substr(i, 2) == "(*") {
            copyTo(std::max(verbEnd(p, i), i + 2));
        } else if (c == '(' && p.substr(i, 3) == "(?C") {
            copyTo(std::max(calloutStringEnd(p, i), i + 3));
        } else if (multiline && (c == '$' || c == '^') && !quantifierAt(p, i + 1)) {
            replace(i, 1, c == '$' ? kLineEnd : kLineStart);
            ++i;
        } else {
            copyTo(i + 1);
        }
    }
}

void DialectPattern::replace(std::size_t originalAt, std::size_t originalLength,
                             std::string_view with) {
    m_edits.push_back({m_text.size(), originalAt, with.size(), originalLength});
    m_text.append(with);
}

std::size_t DialectPattern::originalOffset(std::size_t offset) const {
    std::ptrdiff_t shift = 0;
    for (const Edit& edit : m_edits) {
        if (offset < edit.at) {
            break;
        }
        if (offset < edit.at + edit.length) {
            return edit.original;
        }
        shift = static_cast<std::ptrdiff_t>(edit.original + edit.originalLength) -
                static_cast<std::ptrdiff_t>(edit.at + edit.length);
    }
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + shift);
}

}  // namespace varnook::frame
