#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engines/definition/engine_definition.h"

namespace varnook::engines {

// A definition's request URL: UTF-8 text with the placeholders {keyword}, {page} and {offset}.

// Which placeholders a template holds.
struct UrlPlaceholders {
    bool keyword = false;
    bool page = false;
    bool offset = false;
};

// What is wrong with `url` as a template, each problem in words; empty when it can be used:
// http or https with a literal host, only the three placeholders (each closed, none in the
// host), {keyword} at least once, no control character, and every other character one that
// `encoding` can write.
std::vector<std::string> checkUrlTemplate(std::string_view url, PageEncoding encoding);

// The placeholders of a template that passed checkUrlTemplate.
UrlPlaceholders placeholdersOf(std::string_view url);

// Every byte but the unreserved characters of a URL (A-Z a-z 0-9 - . _ ~) as %XX.
std::string percentEncode(std::string_view bytes);

// The request URL of a template that passed checkUrlTemplate: {keyword} becomes the keyword
// (UTF-8, one the definition can take: sendable_keyword.h) in `encoding`, percent-encoded; {page}
// and {offset} their decimal numbers. Literal characters that a URL cannot carry (the space, and
// the characters beyond ASCII, written in `encoding`) are percent-encoded too, so the URL is plain
// ASCII and goes on the wire as it stands.
std::string expandUrlTemplate(std::string_view url, std::string_view keyword, PageEncoding encoding,
                              std::int64_t page, std::int64_t offset);

}  // namespace varnook::engines
