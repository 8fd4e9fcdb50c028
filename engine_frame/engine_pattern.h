#pragma once

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace varnook::frame {

struct Pcre2CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using EnginePattern = std::unique_ptr<pcre2_code, Pcre2CodeDeleter>;

// Why a pattern did not compile: PCRE2's error code and the offset (bytes of the UTF-8
// pattern) where it noticed.
struct PatternCompileError {
    int code = 0;
    std::size_t offset = 0;
};

// A UTF-8 pattern compiled in the engines' dialect (regex_matcher.h describes it). Null when it
// does not compile; `error`, when given, says why. The matcher and the checks of engine
// definitions compile through this one function, so that a pattern a check accepts is the
// pattern the matcher runs. Not JIT-compiled: a check (in the host) never makes code of a
// pattern; the matcher does that itself before it runs one.
EnginePattern compileEnginePattern(std::string_view utf8Pattern, bool ignoreCase, bool multiline,
                                   PatternCompileError* error = nullptr);

}  // namespace varnook::frame
