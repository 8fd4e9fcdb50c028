#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnook::engines {

// The encoding a definition's service speaks: of the keyword in its URLs and of its pages.
enum class PageEncoding { Utf8, Gbk };

// One engine as a definition file describes it (docs/engine-definitions.md). Texts are UTF-8,
// as the file holds them; a definition that passed parseDefinition can be run as it stands.
struct EngineDefinition {
    std::string site;       // shown beside the engine's name; empty when not given
    std::int32_t kind = 0;  // IsWeb of its rows: 0 an address, 1 page text
    PageEncoding encoding = PageEncoding::Utf8;

    // [request]
    std::string url;  // with {keyword}, {page} and {offset}
    std::int64_t firstPage = 1;
    std::int64_t offsetStep = 0;
    int maxPages = 1;
    std::optional<std::string> nextPage;

    // [results]
    std::string pattern;
    bool ignoreCase = false;
    std::optional<std::string> titleCut;
    // What becomes of each cut title and address (docs/engine-definitions.md, in this order):
    // the title cut, the title's markup removed, the character references of both decoded,
    // and a relative address resolved against `baseUrl`, or else the page's own address. An
    // address is touched only where rows are addresses (kind 0): page text stays as it is.
    bool stripTags = false;
    bool decodeEntities = false;
    std::optional<std::string> baseUrl;  // an absolute http or https URL
    // The numbers of the named groups `title` and `address` in `pattern`.
    int titleGroup = 0;
    int addressGroup = 0;
};

// Pages one search reads at most, whatever a definition asks: the plug-ins' limit.
inline constexpr int kMaxDefinitionPages = 100;

// One thing wrong with a definition file: the line it is on (from 1; 0 when it concerns the
// file as a whole) and what is wrong, in words.
struct DefinitionProblem {
    int line = 0;
    std::string text;
};

// "line 3: unknown key 'urll' in [request] (did you mean 'url'?)", or the text alone for a
// problem of no line.
std::string describeProblem(const DefinitionProblem& problem);

// A piece of the file as a problem quotes it: control characters written \xHH, so that
// nothing a definition holds can drive the terminal its problems are printed to.
std::string shownInProblem(std::string_view text);

// A definition that can run, or what is wrong with it (in line order; never empty then).
struct DefinitionParse {
    std::optional<EngineDefinition> definition;
    std::vector<DefinitionProblem> problems;
};

}  // namespace varnook::engines
