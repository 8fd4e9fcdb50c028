#pragma once

#include <string>

namespace varnook {

// One result as the list holds it. The texts are well-formed UTF-8: the engine's run converted
// them from what its engine gave (runner_stream_decoder.h).
struct ResultRow {
    std::string title;    // column 0
    std::string kind;     // column 1: the engine's IsWeb result in decimal, "0" = plain address
    std::string address;  // column 2
    // Column 3: the engine that found it. Not part of the stream; the window's sink sets it.
    std::string engine{};
};

}  // namespace varnook
