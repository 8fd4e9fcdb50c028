#include "host/cli/collected_rows.h"

#include "engine_frame/code_page.h"
#include "host/cli/search_output_format.h"

namespace varnook {
namespace {

// Code page 936 keeps ASCII as it is, so most addresses need no converter at all.
std::string toUtf8(const std::string& cp936) {
    for (const char c : cp936) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return frame::cp936ToUtf8(cp936);
        }
    }
    return cp936;
}

}  // namespace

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
            const std::string title = toUtf8(row->title);
            const std::string kind = toUtf8(row->kind);
            const std::string address = toUtf8(row->address);
            out << (json ? jsonRow(engine, title, kind, address) : plainRow(title, kind, address));
        }
    }
    out.flush();
}

}  // namespace varnook
