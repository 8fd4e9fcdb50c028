// The magnet engine's page cutting takes any page: no crash, every block is cut from its place
// between a ">" and the block end marker, the cursor only moves forward (so a page scan ends),
// the text between markers is a piece of its text right after the start marker, and every
// block of a scanned page adds one title and one address.
//
// Input: "page\0start marker\0end marker\0keyword".
#include <cstdlib>
#include <string>

#include "engine_frame/result_store.h"
#include "engines/magnet_search/block_cutter.h"
#include "engines/magnet_search/magnet_search_engine.h"
#include "engines/magnet_search/marker_text.h"
#include "tests/fuzz/fuzz_input.h"

using namespace varnook::engines;
using varnook::frame::TextPos;

namespace {

// "磁力链接" in code page 936.
constexpr std::string_view kBlockEndMarker = "\xB4\xC5\xC1\xA6\xC1\xB4\xBD\xD3";

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string foldAscii(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

// Cuts the page as the page scan does; the number of blocks.
std::size_t cutAll(const std::string& page) {
    BlockCutter cutter;
    check(cutter.cursor() == 0);
    TextPos from = 1;
    std::size_t blocks = 0;
    for (;;) {
        const std::string block = cutter.cut(page, from);
        const TextPos cursor = cutter.cursor();
        if (cursor == -1) {
            check(block.empty());
            return blocks;
        }
        check(cursor > from);
        const auto end = static_cast<std::size_t>(cursor - 1);
        check(end + kBlockEndMarker.size() <= page.size());
        check(page.compare(end, kBlockEndMarker.size(), kBlockEndMarker) == 0);
        check(block.size() + 1 <= end);
        check(page.compare(end - block.size(), block.size(), block) == 0);
        check(page[end - block.size() - 1] == '>');
        from = cursor;
        ++blocks;
    }
}

void checkBetween(const std::string& text, const std::string& start, const std::string& end) {
    const std::string piece = textBetweenMarkers(text, start, end);
    check(piece.size() <= text.size());
    if (!piece.empty()) {
        check(foldAscii(text).find(foldAscii(start) + foldAscii(piece)) != std::string::npos);
    }
    if (start.empty()) {
        // Found at once: the piece runs from the start of the text.
        check(text.starts_with(piece));
    }
}

void checkEncodeKeyword(const std::string& keyword) {
    const std::string encoded = MagnetSearchEngine::encodeKeyword(keyword);
    for (std::size_t k = 0; k < encoded.size(); ++k) {
        const char c = encoded[k];
        if (c == '%') {
            check(k + 2 < encoded.size());
            for (const char digit : encoded.substr(k + 1, 2)) {
                check((digit >= '0' && digit <= '9') || (digit >= 'A' && digit <= 'F'));
            }
            k += 2;
        } else {
            check((c >= 0x2C && c <= 0x39) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    varnook::fuzz::FuzzInput input(data, size);
    const std::string page(input.next());
    const std::string start(input.next());
    const std::string end(input.next());
    const std::string keyword(input.rest());

    const std::size_t blocks = cutAll(page);
    checkBetween(page, start, end);
    checkEncodeKeyword(keyword);

    // The whole page scan, with the page as the only page of the site.
    int requests = 0;
    const MagnetSearchEngine engine(
        "magnet.test", [&](const std::string&) { return ++requests == 1 ? page : std::string(); });
    varnook::frame::ResultStore store;
    engine.search(keyword, store);
    check(store.titles().size() == blocks && store.addresses().size() == blocks);
    return 0;
}
