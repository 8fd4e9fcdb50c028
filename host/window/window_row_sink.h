#pragma once

#include "host/search/row_sink.h"

namespace varnook {

class EngineRegistry;
class ResultTableModel;

// The coordinator's RowSink for the window: each engine's block goes straight into the model,
// on the UI thread, which is also the thread of the event loop that drives the search. Each row
// is marked with the name of its engine, for the engine column.
class WindowRowSink : public RowSink {
public:
    WindowRowSink(ResultTableModel& model, const EngineRegistry& registry);

    void clearRows() override;
    void insertEngineRows(int engineIndex, std::vector<ResultRow> rows) override;

private:
    ResultTableModel& m_model;
    const EngineRegistry& m_registry;
};

}  // namespace varnook
