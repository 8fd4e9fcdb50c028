#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine_frame/result_store.h"

namespace varnook::engines {

// Asks a web search service for its result pages restricted to one domain with `site:`, and
// cuts a title and an address out of every result record with one regular expression.
//
// Texts are code page 936 throughout: the keyword as the host passed it, the page text as the
// fetcher converted it, and the titles and addresses as they stand in the page.
class SiteSearchEngine {
public:
    // Gives the page text (code page 936) for a request URL; the empty text when nothing came.
    using PageSource = std::function<std::string(const std::string& url)>;

    // Results asked for per page; also the step of `pn`.
    static constexpr int kResultsPerPage = 50;
    // Pages one search reads at most: a site whose every page names a next page would
    // otherwise be read for ever. The search then ends as if the last page had no next page.
    static constexpr int kMaxPages = 100;

    // `searchHost`: host (and port) of the result page, e.g. "www.baidu.com".
    // `targetDomain`: the domain that `site:` restricts the search to.
    // `pageSource`: how pages are read; the page fetcher when left out.
    SiteSearchEngine(std::string searchHost, std::string targetDomain,
                     PageSource pageSource = nullptr);

    // Reads page after page while a page holds the next-page marker; every record found is
    // appended to `store`, which is emptied first. 1 when the last page read had no next-page
    // marker, 0 when a page came back empty (what was appended before stays in the store).
    std::int32_t search(const std::string& keyword, frame::ResultStore& store) const;

    // The request URL of page `pageIndex` (0 for the first page). The URL keeps the space and
    // the code page 936 bytes of the keyword raw: the fetcher encodes them on the wire.
    std::string requestUrl(const std::string& keyword, int pageIndex) const;

    // The keyword with the four characters that would change the query (`%`, `&`, `#`, `+`)
    // percent-encoded, so that "C#", "C++", "AT&T" and "100%" are searched as typed.
    static std::string escapeQueryText(std::string_view keyword);

    // A title up to the first "_免费" (a page-title suffix of the services, not part of the
    // file's name).
    static std::string cutTitle(std::string_view title);

private:
    std::string m_searchHost;
    std::string m_targetDomain;
    PageSource m_pageSource;
};

}  // namespace varnook::engines
