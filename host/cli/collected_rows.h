#pragma once

#include <ostream>
#include <vector>

#include "host/registry/engine_registry.h"
#include "host/search/row_sink.h"

namespace varnook {

// The command line's RowSink: keeps each engine's block as it arrives and writes the rows in
// the order the window's list would hold them (the last block first, each block's last row
// first).
class CollectedRows : public RowSink {
public:
    void clearRows() override;
    void insertEngineRows(int engineIndex, std::vector<ResultRow> rows) override;

    // Writes every row, converted from code page 936 to UTF-8: plain (title, kind, address
    // separated by tabs, escaped) or, with `json`, one JSON object a line that also names the
    // engine.
    void write(std::ostream& out, const EngineRegistry& registry, bool json) const;

private:
    struct Block {
        int engineIndex;
        std::vector<ResultRow> rows;
    };
    std::vector<Block> m_blocks;
};

}  // namespace varnook
