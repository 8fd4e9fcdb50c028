#include "host/window/window_row_sink.h"

#include <QThread>

#include "host/window/result_table_model.h"

namespace varnook {

WindowRowSink::WindowRowSink(ResultTableModel& model) : m_model(model) {}

void WindowRowSink::clearRows() {
    m_model.clearRows();
}

void WindowRowSink::insertEngineRows(int /*engineIndex*/, std::vector<ResultRow> rows,
                                     const InsertionTicket& ticket) {
    auto insert = [this, &rows, &ticket] {
        if (ticket.isCurrent()) {
            m_model.insertBlockAtTop(std::move(rows));
        }
    };
    if (QThread::currentThread() == thread()) {
        insert();
        return;
    }
    QMetaObject::invokeMethod(this, insert, Qt::BlockingQueuedConnection);
}

}  // namespace varnook
