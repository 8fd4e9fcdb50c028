#pragma once

#include <cstdint>
#include <functional>

#include "protocol/sendable_keyword.h"

namespace varnook::runner {

// The four calls of the plug-in contract (engine_frame/engine_exports.h) as a run makes them,
// whoever answers them: a plug-in's exports, or a definition engine (definition_call.h).
struct EngineCalls {
    std::function<std::int32_t()> isWeb;
    std::function<std::int32_t(const char* keyword)> search;
    std::function<std::int32_t()> getSize;
    // A text that stays valid until the next call; null for an empty one.
    std::function<const char*(std::int32_t index, std::int32_t which)> getData;
    // What Search takes, and what GetData gives: code page 936 for a plug-in, as the contract
    // fixes it; a definition takes the keyword in its own encoding and answers in UTF-8.
    KeywordEncoding keywordEncoding = KeywordEncoding::Cp936;
    bool textsInCp936 = true;
};

}  // namespace varnook::runner
