#include "engines/site_search/site_search_engine.h"

#include <utility>

#include "engine_frame/page_fetcher.h"
#include "engine_frame/regex_matcher.h"
#include "engine_frame/run_notes.h"
#include "engine_frame/text_search.h"

namespace varnook::engines {
namespace {

using frame::findText;
using frame::kNotFound;

// One result record of the page's embedded data. The closing single quote belongs to the
// pattern: records of other shapes that happen to end in "} are not results.
constexpr std::string_view kResultPattern = R"re(\{"title":"(.*?)","url":"(.*?)"}')re";

// "_免费" in code page 936.
constexpr std::string_view kTitleCutMarker = "_\xC3\xE2\xB7\xD1";

// ">下一页" in code page 936: the link to the next result page.
constexpr std::string_view kNextPageMarker = ">\xCF\xC2\xD2\xBB\xD2\xB3";

std::string fetchWithPageFetcher(const std::string& url) {
    return frame::PageFetcher::fetchPageText(url);
}

}  // namespace

SiteSearchEngine::SiteSearchEngine(std::string searchHost, std::string targetDomain,
                                   PageSource pageSource)
    : m_searchHost(std::move(searchHost)),
      m_targetDomain(std::move(targetDomain)),
      m_pageSource(pageSource ? std::move(pageSource) : PageSource(&fetchWithPageFetcher)) {}

std::int32_t SiteSearchEngine::search(const std::string& keyword, frame::ResultStore& store) const {
    // One matcher serves every page of this search and ends with it.
    frame::RegexMatcher matcher;
    bool cutShortNoted = false;
    store.clear();
    frame::noteForHost(frame::NoteKind::Site, m_targetDomain);
    for (int pageIndex = 0; pageIndex < kMaxPages; ++pageIndex) {
        const std::string page = m_pageSource(requestUrl(keyword, pageIndex));
        if (page.empty()) {
            return 0;
        }
        // Flags left out: letter case ignored, multi-line, every match.
        if (matcher.execute(kResultPattern, page)) {
            const int count = matcher.matchCount();
            for (int i = 1; i <= count; ++i) {
                store.appendAddress(matcher.subMatch(i, 2));
                store.appendTitle(cutTitle(matcher.subMatch(i, 1)));
            }
            if (matcher.cutShort() && !std::exchange(cutShortNoted, true)) {
                frame::noteForHost(frame::NoteKind::Info, frame::kPatternTimeNote);
            }
        }
        if (findText(page, kNextPageMarker) == kNotFound) {
            return 1;
        }
    }
    frame::noteForHost(frame::NoteKind::Info, "page limit reached");
    return 1;  // what the pages held is kept
}

std::string SiteSearchEngine::requestUrl(const std::string& keyword, int pageIndex) const {
    std::string url = "http://";
    url += m_searchHost;
    url += "/s?wd=site:";
    url += m_targetDomain;
    url += ' ';
    url += escapeQueryText(keyword);
    url += "&pn=";
    url += std::to_string(static_cast<long long>(pageIndex) * kResultsPerPage);
    url += "&rn=";
    url += std::to_string(kResultsPerPage);
    return url;
}

std::string SiteSearchEngine::escapeQueryText(std::string_view keyword) {
    std::string escaped;
    escaped.reserve(keyword.size());
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(keyword[i]);
        if (c >= 0x80) {
            // A double-byte character travels whole; its second byte is never looked at.
            escaped += keyword[i];
            if (i + 1 < keyword.size()) {
                escaped += keyword[++i];
            }
            continue;
        }
        switch (c) {
            case '%':
                escaped += "%25";
                break;
            case '&':
                escaped += "%26";
                break;
            case '#':
                escaped += "%23";
                break;
            case '+':
                escaped += "%2B";
                break;
            default:
                escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

std::string SiteSearchEngine::cutTitle(std::string_view title) {
    const frame::TextPos cut = findText(title, kTitleCutMarker);
    if (cut == kNotFound) {
        return std::string(title);
    }
    return std::string(title.substr(0, static_cast<std::size_t>(cut - 1)));
}

}  // namespace varnook::engines
