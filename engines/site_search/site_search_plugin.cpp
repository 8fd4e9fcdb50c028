// One site-search plug-in. The build compiles this file once per target domain.
#include "engine_frame/engine_exports.h"
#include "engines/site_search/site_search_engine.h"

#ifndef VARNOOK_TARGET_DOMAIN
#error "VARNOOK_TARGET_DOMAIN names the domain this plug-in searches"
#endif

namespace {

// Host of the web search result page.
constexpr const char kSearchHost[] = "www.baidu.com";

std::int32_t searchTargetDomain(const std::string& keyword, varnook::frame::ResultStore& store) {
    const varnook::engines::SiteSearchEngine engine(kSearchHost, VARNOOK_TARGET_DOMAIN);
    return engine.search(keyword, store);
}

}  // namespace

VARNOOK_ENGINE_EXPORTS(0, &searchTargetDomain)
