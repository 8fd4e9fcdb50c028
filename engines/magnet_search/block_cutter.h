#pragma once

#include <string>
#include <string_view>

#include "engine_frame/text_search.h"

namespace varnook::engines {

// Cuts the result blocks out of one magnet-site result page, one after the other.
//
// A block is the text between the ">" that closes a block's opening tag and the block end
// marker "磁力链接". The cursor is the 1-based position of the end marker of the last block cut,
// so that the next cut starts there; -1 once a cut has failed; 0 before the first cut.
class BlockCutter {
public:
    // The next block of `page` at or after the 1-based position `from`; the empty text, and a
    // cursor of -1, when there is no complete block left.
    std::string cut(std::string_view page, frame::TextPos from);

    frame::TextPos cursor() const { return m_cursor; }

private:
    frame::TextPos m_cursor = 0;
};

}  // namespace varnook::engines
