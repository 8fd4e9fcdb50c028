#pragma once

#include "host/search/row_sink.h"

namespace varnook {

class ResultTableModel;

// The coordinator's RowSink for the window: each engine's block goes straight into the model,
// on the UI thread, which is also the thread of the event loop that drives the search.
class WindowRowSink : public RowSink {
public:
    explicit WindowRowSink(ResultTableModel& model);

    void clearRows() override;
    void insertEngineRows(int engineIndex, std::vector<ResultRow> rows) override;

private:
    ResultTableModel& m_model;
};

}  // namespace varnook
