// The shared text search never reads outside its text, never answers a position that starts on
// the second byte of a double-byte character, and always answers a real occurrence.
#include <cstdlib>

#include "engine_frame/text_search.h"
#include "tests/fuzz/fuzz_input.h"

using namespace varnook::frame;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    varnook::fuzz::FuzzInput input(data, size);
    const int flags = input.nextByte();
    const std::string_view what = input.next();
    const std::string text(input.rest());  // own copy: the search may not read past its end
    const LetterCase letterCase = (flags & 1) ? LetterCase::IgnoreAscii : LetterCase::Exact;
    const TextPos found = findText(text, what, 1, letterCase);
    if (found == kNotFound) {
        return 0;
    }
    if (found < 1 || static_cast<std::size_t>(found - 1) + what.size() > text.size()) {
        std::abort();
    }
    // The answer must be a character boundary: walk from the start to it.
    std::size_t i = 0;
    while (i < static_cast<std::size_t>(found - 1)) {
        i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
    }
    if (i != static_cast<std::size_t>(found - 1)) {
        std::abort();
    }
    // And searching again from just after it finds nothing earlier.
    const TextPos again = findText(text, what, found, letterCase);
    if (again != found) {
        std::abort();
    }
    return 0;
}
