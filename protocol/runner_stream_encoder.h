#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine_frame/run_note.h"

namespace varnook {

// Builds the runner's stream (runner_stream_format.h) into a byte buffer. The runner
// appends records and writes the buffer out whenever it grows; tests use it to make streams.
class RunnerStreamEncoder {
public:
    void appendMagic();
    void appendKind(std::int32_t isWeb);
    void appendSearchResult(std::int32_t result);
    // A note's line is cut to runner_stream::kMaxNoteBytes. A plug-in's notes come as lines
    // already (varnook_runner_note) and go on as they came; the runner's own are typed.
    void appendNote(std::string_view line);
    void appendNote(const frame::RunNote& note);
    void appendCount(std::int32_t count);
    // A null text is sent as the empty text. A field over kMaxFieldBytes is cut to that length,
    // since the host would refuse the whole stream otherwise; false when that happened.
    bool appendRow(std::string_view title, std::string_view address);
    void appendEnd(std::uint32_t rowsSent);

    std::string& buffer() { return m_buffer; }
    const std::string& buffer() const { return m_buffer; }

private:
    void appendU32(std::uint32_t value);
    void appendField(std::string_view text);

    std::string m_buffer;
};

}  // namespace varnook
