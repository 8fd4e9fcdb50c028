#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnook {

// Builds the runner's stream (format: runner_stream_decoder.h) into a byte buffer. The runner
// appends records and writes the buffer out whenever it grows; tests use it to make streams.
class RunnerStreamEncoder {
public:
    void appendMagic();
    void appendKind(std::int32_t isWeb);
    void appendSearchResult(std::int32_t result);
    // A note is cut to RunnerStreamDecoder::kMaxNoteBytes.
    void appendNote(std::string_view text);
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
