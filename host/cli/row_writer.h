#pragma once

#include <ostream>
#include <vector>

#include "host/registry/engine_registry.h"
#include "host/search/row_sink.h"

namespace varnook {

// The command line's RowSink: writes each engine's block the moment the engine completes, in
// the engine's order, and flushes it, so that a reader sees rows while slower engines still
// run, and a search ended early keeps everything written before. Blocks come in the order the
// engines complete. Rows are plain (title, kind, address separated by tabs, escaped) or, with
// `json`, one JSON object a line that also names the engine.
class RowWriter : public RowSink {
public:
    // `out` and `registry` must outlive the writer.
    RowWriter(std::ostream& out, const EngineRegistry& registry, bool json);

    // What is written stays written: a search starts with nothing to take back.
    void clearRows() override {}
    void insertEngineRows(int engineIndex, std::vector<ResultRow> rows) override;

    // From now on blocks are dropped: the reader is gone, and what is left of the search must
    // not try it again.
    void stopWriting() { m_writing = false; }
    // A write failed (a closed pipe, a full disk): nothing more is written.
    bool failed() const { return m_failed; }

private:
    std::ostream& m_out;
    const EngineRegistry& m_registry;
    bool m_json;
    bool m_writing = true;
    bool m_failed = false;
};

}  // namespace varnook
