/*
 * Runs a search against one magnet-link site. search encodes the keyword once, then asks scanPage
 * for one page after another through requestUrl. This stops when a page is empty, names no next
 * page, or kMaxPages is passed. scanPage reads a page from m_pageSource, cuts it into blocks with
 * a new BlockCutter and appends an address and a title per block to the store. Host notes record
 * the site and a reached page limit.
 */
#include "engines/magnet_search/magnet_search_engine.h"

#include <utility>

#include "engine_frame/code_page.h"
#include "engine_frame/page_fetcher.h"
#include "engine_frame/run_notes.h"
#include "engine_frame/text_search.h"
#include "engines/magnet_search/block_cutter.h"
#include "engines/magnet_search/marker_text.h"

namespace varnook::engines {
namespace {

constexpr std::string_view kAddressStartMarker = R"(<a href=")";
constexpr std::string_view kAddressEndMarker = R"(" alt=)";
// "下载" in code page 936: the title follows the first one in a block.
constexpr std::string_view kTitleStartMarker = "\xCF\xC2\xD4\xD8";
constexpr std::string_view kTitleEndMarker = "\"";
// "下一页" in code page 936.
constexpr std::string_view kNextPageMarker = "\xCF\xC2\xD2\xBB\xD2\xB3";

// The default source, used when the constructor gets no page source.
std::string fetchWithPageFetcher(const std::string& url) {
    return frame::PageFetcher::fetchPageText(url);
}

bool keptInUrl(unsigned char c) {
    return (c >= 0x2C && c <= 0x39) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

MagnetSearchEngine::MagnetSearchEngine(std::string siteHost, PageSource pageSource)
    : m_siteHost(std::move(siteHost)),
      m_pageSource(pageSource ? std::move(pageSource) : PageSource(&fetchWithPageFetcher)) {}

std::int32_t MagnetSearchEngine::search(const std::string& keyword,
                                        frame::ResultStore& store) const {
    // Cleared first, so a store reused from an earlier search holds only this search's results.
    store.clear();
    frame::noteForHost(frame::NoteKind::Site, m_siteHost);
    const std::string encoded = encodeKeyword(keyword);
    int pageNumber = 1;
    // The limit is tested before scanPage, so page 101 is never fetched. If page 100 still names a
    // next page, pageNumber becomes 101 and the note follows. If page 100 ends the search,
    // pageNumber stays 100 and no note is written.
    while (pageNumber <= kMaxPages && scanPage(requestUrl(encoded, pageNumber), store)) {
        ++pageNumber;
    }
    if (pageNumber > kMaxPages) {
        frame::noteForHost(frame::NoteKind::Info, "page limit reached");
    }
    return 1;
}

bool MagnetSearchEngine::scanPage(const std::string& url, frame::ResultStore& store) const {
    const std::string page = m_pageSource(url);
    if (page.empty()) {
        return false;
    }
    BlockCutter cutter;
    // Positions are 1-based. Each cut's cursor becomes the next start, so the search resumes at
    // the previous end marker, and a cursor of -1 ends the loop.
    frame::TextPos from = 1;
    for (;;) {
        const std::string block = cutter.cut(page, from);
        from = cutter.cursor();
        if (from == -1) {
            break;
        }
        // Each block appends one address and one title together, so the nth address and the nth
        // title come from the same block.
        store.appendAddress(textBetweenMarkers(block, kAddressStartMarker, kAddressEndMarker));
        store.appendTitle(textBetweenMarkers(block, kTitleStartMarker, kTitleEndMarker));
    }
    // The whole page is searched for the next-page marker, even when it held no block.
    return frame::findText(page, kNextPageMarker) != frame::kNotFound;
}

std::string MagnetSearchEngine::requestUrl(std::string_view encodedKeyword, int pageNumber) const {
    std::string url = "http://";
    url += m_siteHost;
    url += "/?s=";
    url += encodedKeyword;
    url += "&p=";
    url += std::to_string(pageNumber);
    return url;
}

// The keyword is converted from code page 936 to UTF-8 first. A Chinese character of two GBK bytes
// thus becomes three UTF-8 bytes, each written as "%XX". The space (0x20) lies below 0x2C, so "a
// b" gives "a%20b".
std::string MagnetSearchEngine::encodeKeyword(std::string_view keyword) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    const std::string utf8 = frame::cp936ToUtf8(keyword);
    std::string encoded;
    encoded.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (keptInUrl(c)) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += kHexDigits[c >> 4];
            encoded += kHexDigits[c & 0x0F];
        }
    }
    return encoded;
}

}  // namespace varnook::engines
