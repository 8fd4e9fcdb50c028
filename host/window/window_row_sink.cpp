#include "host/window/window_row_sink.h"

#include "host/window/result_table_model.h"

namespace varnook {

WindowRowSink::WindowRowSink(ResultTableModel& model) : m_model(model) {}

void WindowRowSink::clearRows() {
    m_model.clearRows();
}

void WindowRowSink::insertEngineRows(int /*engineIndex*/, std::vector<ResultRow> rows) {
    m_model.insertBlockAtTop(std::move(rows));
}

}  // namespace varnook
