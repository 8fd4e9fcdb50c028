#pragma once

#include <vector>

#include "host/results/result_row.h"

namespace varnook {

// Where the search coordinator puts rows: the result list of the window, or the command line's
// collection. Both calls come on the event loop's thread, from the coordinator; neither may
// call back into it.
class RowSink {
public:
    virtual ~RowSink() = default;

    // Deletes every row (find's "delete all rows").
    virtual void clearRows() = 0;

    // Inserts one engine's rows as one block. `rows` are in the engine's result order (index 0
    // first, its most relevant) and keep it: the block stands above all rows already there,
    // the engine's first result on top.
    virtual void insertEngineRows(int engineIndex, std::vector<ResultRow> rows) = 0;
};

}  // namespace varnook
