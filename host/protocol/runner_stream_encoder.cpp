/*
 * Serialises the runner's records into one growing byte string: a "VNR1" magic, then records that
 * each begin with one tag byte ('K', 'S', 'T', 'N', 'R', 'E') followed by low-byte-first 32-bit
 * integers or length-prefixed text fields. Text limits come from RunnerStreamDecoder's constants,
 * so the encoder and decoder share them.
 */
#include "host/protocol/runner_stream_encoder.h"

#include "host/protocol/runner_stream_decoder.h"

namespace varnook {

void RunnerStreamEncoder::appendU32(std::uint32_t value) {
    // Low byte first: 0x01020304 is written as the bytes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
        m_buffer.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void RunnerStreamEncoder::appendField(std::string_view text) {
    // Cut by bytes, so a length prefix never exceeds kMaxFieldBytes; a multi-byte character at the
    // cut may be split.
    if (text.size() > RunnerStreamDecoder::kMaxFieldBytes) {
        text = text.substr(0, RunnerStreamDecoder::kMaxFieldBytes);
    }
    appendU32(static_cast<std::uint32_t>(text.size()));
    m_buffer.append(text);
}

void RunnerStreamEncoder::appendMagic() {
    m_buffer.append("VNR1");
}

// A negative value wraps in the cast: -1 goes out as FF FF FF FF.
void RunnerStreamEncoder::appendKind(std::int32_t isWeb) {
    m_buffer.push_back('K');
    appendU32(static_cast<std::uint32_t>(isWeb));
}

void RunnerStreamEncoder::appendSearchResult(std::int32_t result) {
    m_buffer.push_back('S');
    appendU32(static_cast<std::uint32_t>(result));
}

void RunnerStreamEncoder::appendNote(std::string_view text) {
    m_buffer.push_back('T');
    // The note limit is applied before appendField's own field limit, so the smaller of the two
    // decides.
    appendField(text.substr(0, RunnerStreamDecoder::kMaxNoteBytes));
}

void RunnerStreamEncoder::appendCount(std::int32_t count) {
    m_buffer.push_back('N');
    appendU32(static_cast<std::uint32_t>(count));
}

bool RunnerStreamEncoder::appendRow(std::string_view title, std::string_view address) {
    m_buffer.push_back('R');
    appendField(title);
    appendField(address);
    // Tests the uncut lengths: false means the row was still written, with at least one field
    // shortened.
    return title.size() <= RunnerStreamDecoder::kMaxFieldBytes &&
           address.size() <= RunnerStreamDecoder::kMaxFieldBytes;
}

void RunnerStreamEncoder::appendEnd(std::uint32_t rowsSent) {
    m_buffer.push_back('E');
    appendU32(rowsSent);
}

}  // namespace varnook
