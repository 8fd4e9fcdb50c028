#include "engines/definition/definition_engine.h"

#include <algorithm>
#include <utility>

#include "engine_frame/code_page.h"
#include "engine_frame/regex_matcher.h"
#include "engine_frame/run_notes.h"
#include "engines/definition/address_resolution.h"
#include "engines/definition/html_text.h"
#include "engines/definition/page_text_signs.h"
#include "engines/definition/url_template.h"

namespace varnook::engines {
namespace {

frame::PageFetcher::Response fetchWithPageFetcher(const std::string& url) {
    return frame::PageFetcher::fetch(url);
}

}  // namespace

DefinitionEngine::DefinitionEngine(EngineDefinition definition, PageSource pageSource,
                                   frame::ScanLimits limits)
    : m_definition(std::move(definition)),
      m_pageSource(pageSource ? std::move(pageSource) : PageSource(&fetchWithPageFetcher)),
      m_limits(limits) {}

std::int32_t DefinitionEngine::search(const std::string& keyword, frame::ResultStore& store) const {
    return run(keyword, store, std::min(m_definition.maxPages, kMaxDefinitionPages), nullptr, 0);
}

DefinitionEngine::PageCheck DefinitionEngine::checkFirstPage(const std::string& keyword,
                                                             frame::ResultStore& store,
                                                             std::size_t rowsShown) const {
    PageCheck check;
    run(keyword, store, 1, &check, rowsShown);
    return check;
}

std::int32_t DefinitionEngine::run(const std::string& keyword, frame::ResultStore& store,
                                   int maxPages, PageCheck* check, std::size_t rowsShown) const {
    // One matcher serves every page of this search and ends with it.
    frame::RegexMatcher matcher(m_limits, frame::TextForm::Utf8);
    bool cutShortNoted = false;
    store.clear();
    if (!m_definition.site.empty()) {
        frame::noteForHost(frame::NoteKind::Site, m_definition.site);
    }
    for (int pagesBefore = 0; pagesBefore < maxPages; ++pagesBefore) {
        const std::string url = requestUrl(keyword, pagesBefore);
        const frame::PageFetcher::Response response = m_pageSource(url);
        const std::string page = pageText(response.body);
        // A source that cannot tell where the body came from fetched it from `url`.
        const std::string& pageUrl = response.url.empty() ? url : response.url;
        const int matches = appendPageRows(matcher, page, pageUrl, store, cutShortNoted);
        // UTF-8 finds a whole character only where one starts: a plain search will do.
        const bool nextPageNamed =
            m_definition.nextPage && page.find(*m_definition.nextPage) != std::string::npos;
        if (check != nullptr) {
            check->url = url;
            check->status = response.status;
            check->bodyBytes = response.body.size();
            check->matches = matches;
            if (m_definition.nextPage && !page.empty()) {
                check->nextPageFound = nextPageNamed;
            }
            lookAtRows(matcher, std::min<std::size_t>(rowsShown, matches), *check);
        }
        if (page.empty()) {
            return pagesBefore == 0 ? 0 : 1;
        }
        if (!nextPageNamed) {
            return 1;
        }
    }
    if (check == nullptr) {
        frame::noteForHost(frame::NoteKind::Info, "page limit reached");
    }
    return 1;  // what the pages held is kept
}

int DefinitionEngine::appendPageRows(frame::RegexMatcher& matcher, const std::string& page,
                                     const std::string& pageUrl, frame::ResultStore& store,
                                     bool& cutShortNoted) const {
    // Multi-line, every match, as the plug-ins run their patterns; letter case as the
    // definition says.
    if (page.empty() || !matcher.execute(m_definition.pattern, page, m_definition.ignoreCase)) {
        return 0;
    }
    const int matches = matcher.matchCount();
    for (int i = 1; i <= matches; ++i) {
        store.appendAddress(rowAddress(matcher.subMatch(i, m_definition.addressGroup), pageUrl));
        store.appendTitle(rowTitle(matcher.subMatch(i, m_definition.titleGroup)));
    }
    if (matcher.cutShort() && !std::exchange(cutShortNoted, true)) {
        frame::noteForHost(frame::NoteKind::Info, frame::kPatternTimeNote);
    }
    return matches;
}

std::string DefinitionEngine::requestUrl(const std::string& keyword, int pagesBefore) const {
    return expandUrlTemplate(m_definition.url, keyword, m_definition.encoding,
                             m_definition.firstPage + pagesBefore,
                             static_cast<std::int64_t>(pagesBefore) * m_definition.offsetStep);
}

std::string DefinitionEngine::pageText(const std::string& body) const {
    // Both read up to the first zero byte; what is not well formed becomes U+FFFD, so a page
    // with a stray byte keeps every row.
    return m_definition.encoding == PageEncoding::Gbk ? frame::cp936ToUtf8(body)
                                                      : frame::toValidUtf8(body);
}

void DefinitionEngine::lookAtRows(const frame::RegexMatcher& matcher, std::size_t rowsShown,
                                  PageCheck& check) const {
    for (std::size_t i = 1; i <= rowsShown; ++i) {
        const int match = static_cast<int>(i);
        const std::string title = cutTitle(matcher.subMatch(match, m_definition.titleGroup));
        const std::string address = matcher.subMatch(match, m_definition.addressGroup);
        check.markupInTitles |= holdsMarkup(title);
        // Page text (kind 1) in the address field stays as it was cut, whatever the keys say.
        const bool rowsAreAddresses = m_definition.kind == 0;
        check.characterReferences |= holdsCharacterReference(title) ||
                                     (rowsAreAddresses && holdsCharacterReference(address));
        check.relativeAddresses |= rowsAreAddresses && isRelativeAddress(address);
    }
    // What the definition already repairs is no sign of a missing key.
    check.markupInTitles &= !m_definition.stripTags;
    check.characterReferences &= !m_definition.decodeEntities;
    check.relativeAddresses &= !m_definition.baseUrl.has_value();
}

std::string DefinitionEngine::cutTitle(const std::string& title) const {
    if (!m_definition.titleCut) {
        return title;
    }
    return title.substr(0, title.find(*m_definition.titleCut));
}

std::string DefinitionEngine::rowTitle(const std::string& title) const {
    std::string text = cutTitle(title);
    if (m_definition.stripTags) {
        text = stripTags(text);
    }
    if (m_definition.decodeEntities) {
        text = decodeReferences(text, ReferenceContext::Text);
    }
    return text;
}

std::string DefinitionEngine::rowAddress(const std::string& address,
                                         const std::string& pageUrl) const {
    if (m_definition.kind != 0) {
        return address;
    }
    // Addresses stand in attribute values (href="..."), where a raw '&' of a query string
    // must not be taken for a reference.
    const std::string decoded = m_definition.decodeEntities
                                    ? decodeReferences(address, ReferenceContext::Attribute)
                                    : address;
    return resolveAddress(decoded, m_definition.baseUrl.value_or(pageUrl));
}

}  // namespace varnook::engines
