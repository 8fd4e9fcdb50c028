// Ulvane: the music search plug-in.
#include <cstdint>
#include <string>

#include "engine_frame/engine_exports.h"
#include "engines/music_search/music_search_engine.h"

namespace {

std::int32_t searchMusic(const std::string& keyword, varnook::frame::ResultStore& store) {
    // A new engine for each call, with the search service and song page hosts fixed here; nothing
    // is kept from one search to the next.
    const varnook::engines::MusicSearchEngine engine({
        .searchHost = "soso.music.qq.com",
        .songPageHost = "y.qq.com",
    });
    return engine.search(keyword, store);
}

}  // namespace

VARNOOK_ENGINE_EXPORTS(0, &searchMusic)
