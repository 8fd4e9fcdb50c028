#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine_frame/result_store.h"

namespace varnook::engines {

// Reads the result pages of a magnet-link search site one after the other and takes a title
// and a link out of every result block with fixed text markers; no regular expression.
//
// Texts are code page 936: the keyword as the host passed it, the page text as the fetcher
// converted it, and the titles and addresses as they stand in the page.
class MagnetSearchEngine {
public:
    // Pages one search reads at most: a site whose every page names a next page would
    // otherwise be read for ever. The search then ends as if the last page had no next page.
    static constexpr int kMaxPages = 100;

    // Gives the page text (code page 936) for a request URL; the empty text when nothing came.
    using PageSource = std::function<std::string(const std::string& url)>;

    // `siteHost`: host (and port) of the search site, e.g. "www.cilisou.org".
    // `pageSource`: how pages are read; the page fetcher when left out.
    explicit MagnetSearchEngine(std::string siteHost, PageSource pageSource = nullptr);

    // Empties `store`, then reads pages from p = 1 while a page holds "下一页", appending one
    // address and one title per block. Always 1: an empty page only ends the search.
    std::int32_t search(const std::string& keyword, frame::ResultStore& store) const;

    // Appends the results of the page at `url`; true when the page asks for a further page.
    bool scanPage(const std::string& url, frame::ResultStore& store) const;

    // The request URL of page `pageNumber` (1 for the first) for an already encoded keyword.
    std::string requestUrl(std::string_view encodedKeyword, int pageNumber) const;

    // The keyword as UTF-8 with every byte percent-encoded (upper-case hex digits) except
    // 0x2C-0x39 (, - . / and the digits), A-Z and a-z.
    static std::string encodeKeyword(std::string_view keyword);

private:
    std::string m_siteHost;
    PageSource m_pageSource;
};

}  // namespace varnook::engines
