#include "host/window/window_row_sink.h"

#include "engine_frame/code_page.h"
#include "host/registry/engine_registry.h"
#include "host/window/result_table_model.h"

namespace varnook {

WindowRowSink::WindowRowSink(ResultTableModel& model, const EngineRegistry& registry)
    : m_model(model), m_registry(registry) {}

void WindowRowSink::clearRows() {
    m_model.clearRows();
}

void WindowRowSink::insertEngineRows(int engineIndex, std::vector<ResultRow> rows) {
    // The list holds code page 936 texts; the registry's names are UTF-8 file names.
    const std::string engine = engineIndex >= 0 && engineIndex < m_registry.count()
                                   ? frame::utf8ToCp936(m_registry.name(engineIndex))
                                   : std::string();
    for (ResultRow& row : rows) {
        row.engine = engine;
    }
    m_model.insertBlockAtTop(std::move(rows));
}

}  // namespace varnook
