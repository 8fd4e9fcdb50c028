#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine_frame/match_scan.h"
#include "engine_frame/page_fetcher.h"
#include "engine_frame/result_store.h"
#include "engines/definition/engine_definition.h"

namespace varnook::frame {
class RegexMatcher;
}

namespace varnook::engines {

// Runs one engine definition as a plug-in's search routine would: builds the request URL of
// each page from the template, fetches it, cuts a title and an address out of every match of
// the pattern and fills the result store, page after page while a page holds the next-page
// text, up to the definition's max_pages (never more than kMaxDefinitionPages).
//
// What is cut out of a page becomes a row as a page shows it, as far as the definition asks:
// a title is cut at title_cut, then loses its markup (strip_tags), then has its character
// references decoded (decode_entities); an address has its references decoded as an
// attribute's value, then is resolved against base_url or else the address the page came
// from. title_cut is written against the page's text, as the pattern is, so it comes first.
// Where rows are page text (kind 1) the address field is left exactly as it was cut.
//
// Everything is UTF-8: the keyword (one the definition can take), the pattern and texts, the
// rows. A page is read in the definition's encoding and searched in UTF-8, so a definition
// finds any character its service writes; the keyword goes into the URL in that encoding.
class DefinitionEngine {
public:
    // Fetches one request URL; the page fetcher when left out.
    using PageSource = std::function<frame::PageFetcher::Response(const std::string& url)>;

    // How the first page of a check went.
    struct PageCheck {
        std::string url;  // the request URL as sent
        long status = 0;  // its HTTP status; 0 when no response came
        std::size_t bodyBytes = 0;
        int matches = 0;
        // Whether the page held the definition's next_page text; none when the definition has
        // no such text or no page came, so that nothing can be said about a second page.
        std::optional<bool> nextPageFound;
        // What the rows shown (checkFirstPage's `rowsShown`) hold as the pattern cut them out,
        // and the definition leaves them: markup in a title (no strip_tags), a character
        // reference in a title or, where rows are addresses, in an address (no
        // decode_entities), a relative address where rows are addresses (no base_url). Each is
        // a key the definition may be missing.
        bool markupInTitles = false;
        bool characterReferences = false;
        bool relativeAddresses = false;
    };

    // `definition` must have passed parseDefinition. `limits` bound the pattern's work on each
    // page (a page whose scan runs out of time keeps its rows so far, noted to the host).
    explicit DefinitionEngine(EngineDefinition definition, PageSource pageSource = nullptr,
                              frame::ScanLimits limits = {});

    std::int32_t isWeb() const { return m_definition.kind; }
    // The keyword goes into the URL in this encoding (so only a keyword it can hold can be
    // searched); pages are read in it.
    PageEncoding encoding() const { return m_definition.encoding; }

    // Empties `store`, then appends one row per match of every page read. 1 when the pages
    // were read to one without the next-page text, or to the page limit (noted to the host,
    // as the plug-ins do); 0 when the first page came back empty. A later page that comes back
    // empty ends the search with the rows found so far.
    std::int32_t search(const std::string& keyword, frame::ResultStore& store) const;

    // The first page only, as search reads it, and what became of it; the signs of its first
    // `rowsShown` rows, those the check shows.
    PageCheck checkFirstPage(const std::string& keyword, frame::ResultStore& store,
                             std::size_t rowsShown) const;

    // The definition's next_page text, when it has one.
    const std::optional<std::string>& nextPageText() const { return m_definition.nextPage; }

    // The request URL after `pagesBefore` pages (0 for the first).
    std::string requestUrl(const std::string& keyword, int pagesBefore) const;

    // A title up to the first occurrence of the definition's title_cut text.
    std::string cutTitle(const std::string& title) const;

    // A title as it was cut out of a page, made into the row's title.
    std::string rowTitle(const std::string& title) const;

    // An address as it was cut out of a page that came from `pageUrl`, made into the row's
    // address.
    std::string rowAddress(const std::string& address, const std::string& pageUrl) const;

private:
    std::int32_t run(const std::string& keyword, frame::ResultStore& store, int maxPages,
                     PageCheck* check, std::size_t rowsShown) const;
    // Appends a row to `store` for each match of the pattern in `page`, which came from
    // `pageUrl`; returns the number of matches. A scan cut short is noted to the host once a
    // search, when `cutShortNoted` is not yet set.
    int appendPageRows(frame::RegexMatcher& matcher, const std::string& page,
                       const std::string& pageUrl, frame::ResultStore& store,
                       bool& cutShortNoted) const;
    // A body as the page text that is searched: up to its first zero byte, in UTF-8.
    std::string pageText(const std::string& body) const;
    // Marks in `check` what the first `rowsShown` of the page's matches hold, before anything
    // the definition asks is done to them.
    void lookAtRows(const frame::RegexMatcher& matcher, std::size_t rowsShown,
                    PageCheck& check) const;

    EngineDefinition m_definition;
    PageSource m_pageSource;
    frame::ScanLimits m_limits;
};

}  // namespace varnook::engines
