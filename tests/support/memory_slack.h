#pragma once

namespace varnook::test {

// How much more memory a process of this build may show than a plain build's: a sanitizer
// build's figures carry its shadow memory, red zones and the quarantine of freed blocks.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kMemoryFactor = 3;
#else
inline constexpr long kMemoryFactor = 1;
#endif

}  // namespace varnook::test
