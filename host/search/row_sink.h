#pragma once

#include <vector>

#include "host/results/result_row.h"
#include "host/search/insertion_ticket.h"

namespace varnook {

// Where the search coordinator puts rows: the result list of the window, or the command line's
// collection.
//
// Contract (the coordinator relies on it to keep rows of an ended search out of the list
// without ever waiting for a worker):
// - clearRows() is called by SearchCoordinator::find on the thread that calls find, after every
//   earlier worker's ticket has turned stale.
// - insertEngineRows() is called on a worker thread that holds the insertion lock, and must not
//   return before the rows are in the list (or dropped). It may hand the work to another thread
//   and wait for it (the window runs it on its UI thread through a blocking queued call).
// - The check of `ticket.isCurrent()` and the insertion must happen together, in one step
//   that clearRows() cannot interleave with: on the thread that also runs find (the window's UI
//   thread), or under a mutex that clearRows() takes too. A stale ticket means: drop the block,
//   insert nothing.
// - Neither call may call back into the coordinator.
class RowSink {
public:
    virtual ~RowSink() = default;

    // Deletes every row (find's "delete all rows").
    virtual void clearRows() = 0;

    // Inserts one engine's rows as one block. `rows` are in the engine's result order (index 0
    // first); each is inserted at the top in that order, so the engine's last result ends up on
    // top and the block stands above all rows already there.
    virtual void insertEngineRows(int engineIndex, std::vector<ResultRow> rows,
                                  const InsertionTicket& ticket) = 0;
};

}  // namespace varnook
