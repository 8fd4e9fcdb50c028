#pragma once

#include <map>
#include <string>
#include <string_view>

namespace varnook::test {

// The query of a request target (after "?"), split at "&" and "=", each value decoded the way
// a web server reads a form query: "+" is a space, "%XX" the byte XX.
std::map<std::string, std::string> queryParameters(std::string_view target);

// The file's bytes; the empty text when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace varnook::test
