#pragma once

#include <string>
#include <vector>

namespace varnook {

// One result as the list holds it. The texts are the plug-in's code page 936 bytes, unchanged;
// the window and the command line convert them where they show them.
struct ResultRow {
    std::string title;    // column 0
    std::string kind;     // column 1: the engine's IsWeb result in decimal, "0" = plain address
    std::string address;  // column 2
};

// Where a finished engine's rows go. Called on a worker thread that holds the insertion lock;
// returns once the rows are in the list. `rows` are in the engine's result order (index 0
// first); every row is inserted at the top in that order, so the engine's last result ends
// up on top and the block stands above all rows already there.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void insertEngineRows(int engineIndex, std::vector<ResultRow> rows) = 0;
};

}  // namespace varnook
