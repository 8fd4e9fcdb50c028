/*
 * Decodes the runner's result stream a piece at a time. feed appends bytes to m_pending and calls
 * decodeOne until a record is incomplete or the state leaves Reading. m_expect tracks which record
 * may come next, and m_offset tracks how far the buffer has been consumed. fail freezes the
 * decoder with the first reason, and finish turns a stream that stopped early into Malformed.
 */
#include "host/protocol/runner_stream_decoder.h"

#include <algorithm>

#include "engine_frame/code_page.h"

namespace varnook {
namespace {

constexpr std::string_view kMagic = "VNR1";

// Builds the value from the highest byte down, so the bytes 01 00 00 00 read as 1.
std::uint32_t readU32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int k = 3; k >= 0; --k) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    }
    return value;
}

// Keeps the bit pattern: 0xFFFFFFFF becomes -1.
std::int32_t toI32(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}

// "256 MiB", "23.2 MiB", "512 KiB", "900 bytes": a cap as a failure reason names it.
std::string byteSizeText(std::uint64_t bytes) {
    const auto inUnit = [bytes](std::uint64_t unit, const char* name) {
        std::string text = std::to_string(bytes / unit);
        if (bytes % unit != 0) {
            // Shows one decimal digit, truncated: 1572864 bytes give "1.5 MiB", and 1 MiB plus one
            // byte gives "1.0 MiB".
            text += "." + std::to_string(bytes % unit * 10 / unit);
        }
        return text + " " + name;
    };
    if (bytes >= (1u << 20)) {
        return inUnit(1u << 20, "MiB");
    }
    if (bytes >= (1u << 10)) {
        return inUnit(1u << 10, "KiB");
    }
    return std::to_string(bytes) + " bytes";
}

}  // namespace

void RunnerStreamDecoder::fail(std::string reason) {
    // Only the first failure is recorded; later ones keep its reason.
    if (m_state == State::Malformed) {
        return;
    }
    m_state = State::Malformed;
    m_error = std::move(reason);
    // A malformed stream decodes nothing more, so the buffer is dropped; rows and notes decoded so
    // far stay.
    m_pending.clear();
    m_offset = 0;
}

RunnerStreamDecoder::State RunnerStreamDecoder::feed(std::string_view bytes) {
    if (bytes.empty() || m_state == State::Malformed) {
        return m_state;
    }
    if (m_state == State::Complete) {
        m_state = State::Reading;  // so that fail() records the reason
        fail("bytes after the end record");
        return m_state;
    }
    m_pending.append(bytes);
    // Stops when a record is incomplete, when fail() has run, or when E completes the stream.
    while (m_state == State::Reading && decodeOne()) {
    }
    // Bytes that followed E within the same feed also make the stream malformed.
    if (m_state == State::Complete && m_offset < m_pending.size()) {
        m_state = State::Reading;
        fail("bytes after the end record");
    }
    // Drop what was decoded so the buffer holds only the incomplete record.
    if (m_state != State::Malformed) {
        m_pending.erase(0, m_offset);
        m_offset = 0;
    }
    return m_state;
}

RunnerStreamDecoder::State RunnerStreamDecoder::finish() {
    if (m_state == State::Reading) {
        // An empty buffer means the stream stopped between records; otherwise it stopped in the
        // middle of one.
        fail(m_pending.empty() ? "stream ended before its end record"
                               : "stream ended inside a record");
    }
    return m_state;
}

bool RunnerStreamDecoder::decodeOne() {
    const std::size_t available = m_pending.size() - m_offset;
    if (m_expect == Expect::Magic) {
        // Only the bytes received so far are compared, so a wrong first byte fails at once, while
        // "VN" waits for the rest.
        const std::size_t have = std::min(available, kMagic.size());
        if (std::string_view(m_pending).substr(m_offset, have) != kMagic.substr(0, have)) {
            fail("bad magic");
            return false;
        }
        if (have < kMagic.size()) {
            return false;
        }
        m_offset += kMagic.size();
        m_expect = Expect::Kind;
        return true;
    }
    if (available < 1) {
        return false;
    }
    const char tag = m_pending[m_offset];
    const std::size_t body = m_offset + 1;
    // Counts the bytes after the tag. While a record is short, m_offset stays at its tag, and the
    // next feed decodes the whole record again from there.
    auto need = [&](std::size_t bytes) { return m_pending.size() - body >= bytes; };

    switch (tag) {
        case 'K':
        case 'S':
        case 'N':
        case 'E': {
            // N is allowed only when Search returned nonzero, and E directly after S only when
            // Search returned 0; otherwise E follows N and its rows.
            const bool allowed =
                (tag == 'K' && m_expect == Expect::Kind) ||
                (tag == 'S' && m_expect == Expect::Search) ||
                (tag == 'N' && m_expect == Expect::CountOrEnd && m_searchResult.value_or(0) != 0) ||
                (tag == 'E' && m_expect == Expect::CountOrEnd && m_searchResult.value_or(0) == 0) ||
                (tag == 'E' && m_expect == Expect::RowOrEnd);
            if (!allowed) {
                fail(std::string("record '") + tag + "' out of order");
                return false;
            }
            if (!need(4)) {
                return false;
            }
            const std::uint32_t value = readU32(m_pending, body);
            m_offset = body + 4;
            if (tag == 'K') {
                m_kind = toI32(value);
                m_kindText = std::to_string(*m_kind);
                m_expect = Expect::Search;
            } else if (tag == 'S') {
                m_searchResult = toI32(value);
                m_expect = Expect::CountOrEnd;
            } else if (tag == 'N') {
                m_count = toI32(value);
                m_expect = Expect::RowOrEnd;
            } else {
                // A negative GetSize result announces no rows.
                const std::uint32_t announced =
                    static_cast<std::uint32_t>(std::max<std::int32_t>(m_count.value_or(0), 0));
                // E must count exactly the rows decoded, and those must be all the rows announced.
                // With N 3, two R records and E 2, the stream fails.
                if (value != m_rowsDecoded || m_rowsDecoded != announced) {
                    fail("end record counts " + std::to_string(value) + " rows, " +
                         std::to_string(m_rowsDecoded) + " sent of " + std::to_string(announced));
                    return false;
                }
                m_expect = Expect::Nothing;
                m_state = State::Complete;
                // Returning false also stops feed's loop once the stream is complete.
                return false;
            }
            return true;
        }
        case 'T': {
            // Notes may come anywhere after S until E, so also between rows.
            if (m_expect != Expect::CountOrEnd && m_expect != Expect::RowOrEnd) {
                fail("record 'T' out of order");
                return false;
            }
            if (m_notes.size() >= kMaxNotes) {
                fail("more notes than " + std::to_string(kMaxNotes));
                return false;
            }
            if (!need(4)) {
                return false;
            }
            const std::uint32_t length = readU32(m_pending, body);
            // The length is checked before its bytes are awaited, so a note that announces a huge
            // length fails without being buffered.
            if (length > kMaxNoteBytes) {
                fail("note longer than its cap");
                return false;
            }
            if (!need(4 + std::size_t{length})) {
                return false;
            }
            m_notes.push_back(
                frame::toValidUtf8(std::string_view(m_pending).substr(body + 4, length)));
            m_offset = body + 4 + length;
            return true;
        }
        case 'R': {
            if (m_expect != Expect::RowOrEnd) {
                fail("record 'R' out of order");
                return false;
            }
            // A row beyond max(count, 0) fails; with a zero or negative count, every R record
            // fails.
            if (static_cast<std::int64_t>(m_rowsDecoded) >= m_count.value_or(0)) {
                fail("more rows than GetSize announced");
                return false;
            }
            if (!need(4)) {
                return false;
            }
            const std::uint32_t titleLength = readU32(m_pending, body);
            if (titleLength > kMaxFieldBytes) {
                fail("title longer than the field cap");
                return false;
            }
            const std::size_t addressAt = body + 4 + titleLength;
            // The title and the address's length word must both have arrived before the address
            // length can be read.
            if (!need(4 + std::size_t{titleLength} + 4)) {
                return false;
            }
            const std::uint32_t addressLength = readU32(m_pending, addressAt);
            if (addressLength > kMaxFieldBytes) {
                fail("address longer than the field cap");
                return false;
            }
            if (!need(4 + std::size_t{titleLength} + 4 + addressLength)) {
                return false;
            }
            // The host's texts are well-formed UTF-8 whatever a runner sends: what is not
            // becomes U+FFFD (and a text ends at a zero byte, as the engine's own did).
            ResultRow row{
                frame::toValidUtf8(std::string_view(m_pending).substr(body + 4, titleLength)),
                m_kindText,
                frame::toValidUtf8(
                    std::string_view(m_pending).substr(addressAt + 4, addressLength))};
            // The cost uses the texts as converted, so it can differ from their size on the wire.
            const std::uint64_t cost = row.title.size() + row.address.size() + kRowOverheadBytes;
            // The row that would pass the cap is dropped, and the rows kept before it stay.
            if (m_resultBytes + cost > m_rowCap) {
                fail("rows beyond the cap of " + byteSizeText(m_rowCap));
                return false;
            }
            m_resultBytes += cost;
            m_rows.push_back(std::move(row));
            ++m_rowsDecoded;
            m_offset = addressAt + 4 + addressLength;
            return true;
        }
        default:
            // The tag is shown as a number, so a control byte in it never reaches the message as
            // text.
            fail("unknown record tag " + std::to_string(static_cast<unsigned char>(tag)));
            return false;
    }
}

}  // namespace varnook
