#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine_frame/result_store.h"

namespace varnook::engines {

// Where the music search goes: host names (a ":port" may follow) without scheme or path.
struct MusicSearchEndpoints {
    std::string searchHost;    // the search service that answers the song list page
    std::string songPageHost;  // the site of the song pages the results point to
};

// The music plug-in's engine: one request to the search service, one result per song found
// in the answer's song list, cut out with fixed markers. Texts are code page 936.
class MusicSearchEngine {
public:
    explicit MusicSearchEngine(MusicSearchEndpoints endpoints);

    // Empties `store`, asks for the first page of songs for `keyword` and appends one title
    // and one address per song with an id. A failed request simply finds no song: always 1.
    std::int32_t search(const std::string& keyword, frame::ResultStore& store) const;

    // The keyword as the value of the query's `w` key: each double-byte character as the
    // percent-encoded bytes of its UTF-8 form, ASCII punctuation, tab, LF and CR as %XX,
    // everything else (letters, digits, space) unchanged.
    static std::string encodeKeyword(std::string_view keyword);

    // The text between two markers, neither included; "" when a marker is missing:
    //   end empty    everything after `start`
    //   start empty  everything before `end`
    //   otherwise    what lies between `start` and the first `end` after it
    // Both markers empty give `text` itself. Letter case counts.
    static std::string textBetween(std::string_view text, std::string_view start,
                                   std::string_view end);

private:
    MusicSearchEndpoints m_endpoints;
};

}  // namespace varnook::engines
