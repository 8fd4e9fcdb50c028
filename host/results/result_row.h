#pragma once

#include <string>

namespace varnook {

// One result as the list holds it. The texts are well-formed UTF-8: the engine's run converted
// them from what its engine gave (runner_stream_decoder.h).
struct ResultRow {
    std::string title;    // TitleColumn
    std::string kind;     // KindColumn: the engine's IsWeb result in decimal, "0" = plain address
    std::string address;  // AddressColumn
    // EngineColumn: the engine that found it. Not part of the stream; the window's sink sets it.
    std::string engine{};
};

}  // namespace varnook
