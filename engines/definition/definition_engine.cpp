#include "engines/definition/definition_engine.h"

#include <algorithm>
#include <utility>

#include "engine_frame/code_page.h"
#include "engine_frame/regex_matcher.h"
#include "engine_frame/run_notes.h"
#include "engine_frame/text_search.h"
#include "engines/definition/url_template.h"

namespace varnook::engines {
namespace {

frame::PageFetcher::Response fetchWithPageFetcher(const std::string& url) {
    return frame::PageFetcher::fetch(url);
}

std::optional<std::string> inCodePage936(const std::optional<std::string>& utf8) {
    if (!utf8) {
        return std::nullopt;
    }
    return frame::utf8ToCp936(*utf8);
}

}  // namespace

DefinitionEngine::DefinitionEngine(EngineDefinition definition, PageSource pageSource,
                                   frame::ScanLimits limits)
    : m_definition(std::move(definition)),
      m_pageSource(pageSource ? std::move(pageSource) : PageSource(&fetchWithPageFetcher)),
      m_limits(limits),
      m_pattern(frame::utf8ToCp936(m_definition.pattern)),
      m_nextPage(inCodePage936(m_definition.nextPage)),
      m_titleCut(inCodePage936(m_definition.titleCut)) {}

std::int32_t DefinitionEngine::search(const std::string& keyword, frame::ResultStore& store) const {
    return run(keyword, store, std::min(m_definition.maxPages, kMaxDefinitionPages), nullptr);
}

DefinitionEngine::PageCheck DefinitionEngine::checkFirstPage(const std::string& keyword,
                                                             frame::ResultStore& store) const {
    PageCheck check;
    run(keyword, store, 1, &check);
    return check;
}

std::int32_t DefinitionEngine::run(const std::string& keyword, frame::ResultStore& store,
                                   int maxPages, PageCheck* check) const {
    // One matcher serves every page of this search and ends with it.
    frame::RegexMatcher matcher(m_limits);
    bool cutShortNoted = false;
    store.clear();
    if (!m_definition.site.empty()) {
        frame::noteForHost("site " + m_definition.site);
    }
    for (int pagesBefore = 0; pagesBefore < maxPages; ++pagesBefore) {
        const std::string url = requestUrl(keyword, pagesBefore);
        const frame::PageFetcher::Response response = m_pageSource(url);
        const std::string page = pageText(response.body);
        int matches = 0;
        // Multi-line, every match, as the plug-ins run their patterns; letter case as the
        // definition says.
        if (!page.empty() && matcher.execute(m_pattern, page, m_definition.ignoreCase)) {
            matches = matcher.matchCount();
            for (int i = 1; i <= matches; ++i) {
                store.appendAddress(matcher.subMatch(i, m_definition.addressGroup));
                store.appendTitle(cutTitle(matcher.subMatch(i, m_definition.titleGroup)));
            }
            if (matcher.cutShort() && !std::exchange(cutShortNoted, true)) {
                frame::noteForHost(frame::kPatternTimeNote);
            }
        }
        if (check != nullptr) {
            *check = {url, response.status, response.body.size(), matches};
        }
        if (page.empty()) {
            return pagesBefore == 0 ? 0 : 1;
        }
        if (!m_nextPage || frame::findText(page, *m_nextPage) == frame::kNotFound) {
            return 1;
        }
    }
    if (check == nullptr) {
        frame::noteForHost("info page limit reached");
    }
    return 1;  // what the pages held is kept
}

std::string DefinitionEngine::requestUrl(const std::string& keyword, int pagesBefore) const {
    return expandUrlTemplate(m_definition.url, keyword, m_definition.encoding,
                             m_definition.firstPage + pagesBefore,
                             static_cast<std::int64_t>(pagesBefore) * m_definition.offsetStep);
}

std::string DefinitionEngine::pageText(const std::string& body) const {
    if (m_definition.encoding == PageEncoding::Utf8) {
        return frame::utf8ToCp936(body);  // reads up to the first zero byte
    }
    return body.substr(0, body.find('\0'));
}

std::string DefinitionEngine::cutTitle(const std::string& title) const {
    if (!m_titleCut) {
        return title;
    }
    const frame::TextPos cut = frame::findText(title, *m_titleCut);
    return cut == frame::kNotFound ? title : title.substr(0, static_cast<std::size_t>(cut - 1));
}

}  // namespace varnook::engines
