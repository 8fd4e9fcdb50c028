// The conversions take any bytes: no crash, and text that came out of a conversion into
// code page 936 survives a round trip through UTF-8 unchanged; toValidUtf8 gives well-formed
// UTF-8 and leaves well-formed UTF-8 as it was.
#include <cstdlib>
#include <string>

#include "engine_frame/code_page.h"

using namespace varnook::frame;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string cp936 = utf8ToCp936(bytes);
    const std::string utf8 = cp936ToUtf8(bytes);
    if (!isValidUtf8(utf8)) {
        std::abort();
    }
    if (cp936ToUtf8(cp936).empty() != cp936.empty()) {
        std::abort();
    }
    if (utf8ToCp936(cp936ToUtf8(cp936)) != cp936) {
        std::abort();
    }
    const std::string valid = toValidUtf8(bytes);
    if (!isValidUtf8(valid) || toValidUtf8(valid) != valid ||
        (isValidUtf8(bytes) && bytes.find('\0') == std::string::npos && valid != bytes)) {
        std::abort();
    }
    const std::u16string wide = toUtf16(bytes, kCodePage936, true);
    (void)fromUtf16(wide, kCodePageUtf8, true);
    return 0;
}
