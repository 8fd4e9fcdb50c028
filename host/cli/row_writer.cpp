#include "host/cli/row_writer.h"

#include "host/cli/search_output_format.h"

namespace varnook {

RowWriter::RowWriter(std::ostream& out, const EngineRegistry& registry, bool json)
    : m_out(out), m_registry(registry), m_json(json) {}

void RowWriter::insertEngineRows(int engineIndex, std::vector<ResultRow> rows) {
    if (!m_writing || m_failed) {
        return;
    }
    const std::string engine = m_json ? m_registry.name(engineIndex) : std::string();
    std::string block;
    for (const ResultRow& row : rows) {
        block += m_json ? jsonRow(engine, row.title, row.kind, row.address)
                        : plainRow(row.title, row.kind, row.address);
    }
    // One write and a flush per block: a reader never waits for rows that are already here.
    m_out << block << std::flush;
    m_failed = !m_out;
}

}  // namespace varnook
