#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnook::engines {

// What a definition's author most likely meant when TOML refused line `line` (from 1) of
// `text` at character `column` (from 1, counted in characters as the TOML reader counts
// them), for the two mistakes that are made most: a text written without quotes
// (site = pan.example.com), and a pattern in double quotes, where TOML reads each backslash
// as the start of an escape ("\d+"). Empty when the refusal looks like neither.
std::string syntaxHint(std::string_view text, std::size_t line, std::size_t column);

}  // namespace varnook::engines
