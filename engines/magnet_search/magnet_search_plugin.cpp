// The magnet-link search plug-in, Quintor.
#include "engine_frame/engine_exports.h"
#include "engines/magnet_search/magnet_search_engine.h"

namespace {

// Host of the magnet-link search site.
constexpr const char kSiteHost[] = "www.cilisou.org";

std::int32_t searchMagnetSite(const std::string& keyword, varnook::frame::ResultStore& store) {
    const varnook::engines::MagnetSearchEngine engine(kSiteHost);
    return engine.search(keyword, store);
}

}  // namespace

VARNOOK_ENGINE_EXPORTS(0, &searchMagnetSite)
