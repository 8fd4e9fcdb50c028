/*
 * Forwards the coordinator's rows into the result model on the calling thread, after stamping each
 * row with its engine's name from the registry.
 */
#include "host/window/window_row_sink.h"

#include "host/registry/engine_registry.h"
#include "host/window/result_table_model.h"

namespace varnook {

WindowRowSink::WindowRowSink(ResultTableModel& model, const EngineRegistry& registry)
    : m_model(model), m_registry(registry) {}

void WindowRowSink::clearRows() {
    m_model.clearRows();
}

void WindowRowSink::insertEngineRows(int engineIndex, std::vector<ResultRow> rows) {
    // An index outside the registry gives an empty engine name instead of a failed lookup, and the
    // rows are still inserted.
    const std::string engine =
        engineIndex >= 0 && engineIndex < m_registry.count() ? m_registry.name(engineIndex) : "";
    for (ResultRow& row : rows) {
        row.engine = engine;
    }
    m_model.insertBlockAtTop(std::move(rows));
}

}  // namespace varnook
