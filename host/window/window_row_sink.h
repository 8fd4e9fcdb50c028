#pragma once

#include <QObject>

#include "host/search/row_sink.h"

namespace varnook {

class ResultTableModel;

// The coordinator's RowSink for the window. A worker's block is inserted on the UI thread
// (the model's thread) while the worker waits in a blocking queued call; the ticket is checked
// there, in the same step as the insertion, so a block of a search that Find has ended (Find
// also runs on the UI thread) is dropped. Lives on the UI thread; must outlive the coordinator.
// If it is destroyed while a worker waits, the pending call is discarded and the worker
// returns with its block dropped.
class WindowRowSink : public QObject, public RowSink {
    Q_OBJECT
public:
    explicit WindowRowSink(ResultTableModel& model);

    void clearRows() override;
    void insertEngineRows(int engineIndex, std::vector<ResultRow> rows,
                          const InsertionTicket& ticket) override;

private:
    ResultTableModel& m_model;
};

}  // namespace varnook
