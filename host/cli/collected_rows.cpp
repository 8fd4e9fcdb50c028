/*
 * Keeps each engine's rows as one block in arrival order and drops them all on clearRows. On write
 * it walks both levels backwards, last block and last row first, formats each row as a plain or
 * JSON line, and flushes at the end.
 */
#include "host/cli/collected_rows.h"

#include "host/cli/search_output_format.h"

namespace varnook {

void CollectedRows::clearRows() {
    m_blocks.clear();
}

void CollectedRows::insertEngineRows(int engineIndex, std::vector<ResultRow> rows) {
    m_blocks.push_back({engineIndex, std::move(rows)});
}

void CollectedRows::write(std::ostream& out, const EngineRegistry& registry, bool json) const {
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block) {
        const std::string engine = registry.name(block->engineIndex);
        for (auto row = block->rows.rbegin(); row != block->rows.rend(); ++row) {
            out << (json ? jsonRow(engine, row->title, row->kind, row->address)
                         : plainRow(row->title, row->kind, row->address));
        }
    }
    out.flush();
}

}  // namespace varnook
