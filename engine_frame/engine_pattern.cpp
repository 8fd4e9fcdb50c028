#include "engine_frame/engine_pattern.h"

#include <algorithm>
#include <cstdint>

#include "engine_frame/pattern_dialect.h"

namespace varnook::frame {
namespace {

// The ECMAScript dialect as PCRE2 options:
// - UTF mode without UCP: matching is on characters and case folding covers all of Unicode
//   (as ECMAScript's does), while \d, \w and \b stay ASCII as ECMAScript defines them; \s is
//   ASCII white space, [ \f\n\r\t\v] (ECMAScript would add the Unicode spaces).
// - ALT_BSUX: \uhhhh and \xhh as ECMAScript writes them, and a lone \u or \x is a letter.
// - MATCH_UNSET_BACKREF: a back-reference to a group that has not matched matches nothing.
// - ALLOW_EMPTY_CLASS: [] never matches and [^] matches any character.
// - DOLLAR_ENDONLY: outside multiline mode $ matches only at the very end.
// - NEVER_BACKSLASH_C: \C could end a match inside a character; ECMAScript has no such thing.
// - USE_OFFSET_LIMIT: the matcher scans a page a stretch of start positions at a time
//   (match_scan.h); it changes no match.
// A '}' that closes no quantifier and an escaped '{' are literal in PCRE2 as in ECMAScript.
// The newline is LF alone: '.' matches every character but a line feed, CR included. What
// PCRE2 reads otherwise (a CR ends a line for ^ and $ in multiline mode, \v) is rewritten
// first (pattern_dialect.h).
constexpr std::uint32_t kDialect = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF |
                                   PCRE2_ALLOW_EMPTY_CLASS | PCRE2_DOLLAR_ENDONLY |
                                   PCRE2_NEVER_BACKSLASH_C | PCRE2_USE_OFFSET_LIMIT;

struct CompileContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

}  // namespace

EnginePattern compileEnginePattern(std::string_view utf8Pattern, bool ignoreCase, bool multiline,
                                   PatternCompileError* error) {
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(
        pcre2_compile_context_create(nullptr));
    if (!context || pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF) != 0) {
        if (error != nullptr) {
            *error = {PCRE2_ERROR_NOMEMORY, 0};
        }
        return nullptr;
    }
    const std::uint32_t options =
        kDialect | (ignoreCase ? PCRE2_CASELESS : 0) | (multiline ? PCRE2_MULTILINE : 0);
    const DialectPattern dialect(utf8Pattern, multiline);
    int code = 0;
    PCRE2_SIZE offset = 0;
    EnginePattern pattern(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(dialect.text().data()),
                                        dialect.text().size(), options, &code, &offset,
                                        context.get()));
    if (!pattern && error != nullptr) {
        // PCRE2 (10.42 at least) can name the byte after the end, for a start-of-pattern
        // setting left unclosed such as "(*LIMIT_MATCH=1": the end is where it noticed.
        const std::size_t at = std::min(static_cast<std::size_t>(offset), dialect.text().size());
        *error = {code, dialect.originalOffset(at)};
    }
    return pattern;
}

}  // namespace varnook::frame
