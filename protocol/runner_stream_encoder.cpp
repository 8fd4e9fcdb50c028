/*
 * Builds the runner stream's records in m_buffer. Each record is a one-byte tag followed by 32-bit
 * little-endian numbers or length-prefixed fields, written through appendU32 and appendField.
 * Nothing leaves this object: the caller drains buffer().
 */
#include "protocol/runner_stream_encoder.h"

#include "protocol/runner_stream_format.h"

namespace varnook {

// Lowest byte first: 0x01020304 becomes the bytes 04 03 02 01.
void RunnerStreamEncoder::appendU32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        m_buffer.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void RunnerStreamEncoder::appendField(std::string_view text) {
    // Cutting before the prefix keeps the length equal to the bytes appended, and no field exceeds
    // the decoder's kMaxFieldBytes.
    if (text.size() > runner_stream::kMaxFieldBytes) {
        text = text.substr(0, runner_stream::kMaxFieldBytes);
    }
    appendU32(static_cast<std::uint32_t>(text.size()));
    m_buffer.append(text);
}

void RunnerStreamEncoder::appendMagic() {
    m_buffer.append(runner_stream::kMagic);
}

void RunnerStreamEncoder::appendKind(std::int32_t isWeb) {
    m_buffer.push_back(runner_stream::kKindTag);
    // A negative value goes out as its two's-complement bits, e.g. -1 as FF FF FF FF.
    appendU32(static_cast<std::uint32_t>(isWeb));
}

void RunnerStreamEncoder::appendSearchResult(std::int32_t result) {
    m_buffer.push_back(runner_stream::kSearchTag);
    appendU32(static_cast<std::uint32_t>(result));
}

void RunnerStreamEncoder::appendNote(std::string_view line) {
    m_buffer.push_back(runner_stream::kNoteTag);
    appendField(line.substr(0, runner_stream::kMaxNoteBytes));
}

void RunnerStreamEncoder::appendNote(const frame::RunNote& note) {
    appendNote(frame::noteLine(note));
}

void RunnerStreamEncoder::appendCount(std::int32_t count) {
    m_buffer.push_back(runner_stream::kCountTag);
    appendU32(static_cast<std::uint32_t>(count));
}

bool RunnerStreamEncoder::appendRow(std::string_view title, std::string_view address) {
    m_buffer.push_back(runner_stream::kRowTag);
    appendField(title);
    appendField(address);
    // Checks the sizes as given, not as cut, so false means appendField shortened at least one
    // field.
    return title.size() <= runner_stream::kMaxFieldBytes &&
           address.size() <= runner_stream::kMaxFieldBytes;
}

void RunnerStreamEncoder::appendEnd(std::uint32_t rowsSent) {
    m_buffer.push_back(runner_stream::kEndTag);
    appendU32(rowsSent);
}

}  // namespace varnook
