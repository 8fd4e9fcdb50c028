/*
 * Decodes a runner's result stream bit by bit. feed appends bytes and decodes whole records in a
 * loop, keeping any partial record for the next call, and finish tells a stream that stopped early
 * from a complete one. m_expect enforces the record order: the magic, K with the kind, S with
 * Search's result, then N with the row count and that many R rows only when the result is nonzero,
 * with T notes allowed after S, and last E. Any breach, oversized field or excess makes the state
 * Malformed for good, with its reason in m_error.
 */
#include "protocol/runner_stream_decoder.h"

#include <algorithm>

#include "engine_frame/code_page.h"

namespace varnook {
namespace {

// Reads a little-endian u32 at `at`: the bytes 01 02 00 00 give 0x0201, which is 513.
std::uint32_t readU32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int k = 3; k >= 0; --k) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    }
    return value;
}

// Reinterprets the wire value as signed: 0xFFFFFFFF gives -1.
std::int32_t toI32(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}

// "256 MiB", "23.2 MiB", "512 KiB", "900 bytes": a cap as a failure reason names it.
std::string byteSizeText(std::uint64_t bytes) {
    const auto inUnit = [bytes](std::uint64_t unit, const char* name) {
        std::string text = std::to_string(bytes / unit);
        // The one decimal is truncated, not rounded. 1572865 bytes still gives "1.5 MiB", and
        // exactly 256 MiB gives "256 MiB" with no decimal.
        if (bytes % unit != 0) {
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
    // Only the first failure's reason is kept. The buffer is emptied because nothing more will be
    // decoded.
    if (m_state == State::Malformed) {
        return;
    }
    m_state = State::Malformed;
    m_error = std::move(reason);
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
    // decodeOne returns false both when a record is incomplete and when the end record completes
    // the stream, so the loop stops on either; the state tells the two apart.
    while (m_state == State::Reading && decodeOne()) {
    }
    // Bytes that arrive in the same chunk after the end record are as wrong as bytes in a later
    // call.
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
        // An empty buffer means every record so far was whole, so the stream stopped between
        // records.
        fail(m_pending.empty() ? "stream ended before its end record"
                               : "stream ended inside a record");
    }
    return m_state;
}

bool RunnerStreamDecoder::decodeOne() {
    if (m_expect == Expect::Magic) {
        return decodeMagic();
    }
    if (m_offset >= m_pending.size()) {
        return false;
    }
    switch (const char tag = m_pending[m_offset]) {
        case runner_stream::kKindTag:
            return decodeKind();
        case runner_stream::kSearchTag:
            return decodeSearchResult();
        case runner_stream::kCountTag:
            return decodeCount();
        case runner_stream::kEndTag:
            return decodeEnd();
        case runner_stream::kNoteTag:
            return decodeNote();
        case runner_stream::kRowTag:
            return decodeRow();
        default:
            fail("unknown record tag " + std::to_string(static_cast<unsigned char>(tag)));
            return false;
    }
}

bool RunnerStreamDecoder::decodeMagic() {
    const std::size_t available = m_pending.size() - m_offset;
    const std::size_t have = std::min(available, runner_stream::kMagic.size());
    // Compares only the bytes that have arrived, so a wrong first byte fails at once instead of
    // waiting for the whole magic.
    if (std::string_view(m_pending).substr(m_offset, have) !=
        runner_stream::kMagic.substr(0, have)) {
        fail("bad magic");
        return false;
    }
    if (have < runner_stream::kMagic.size()) {
        return false;
    }
    m_offset += runner_stream::kMagic.size();
    m_expect = Expect::Kind;
    return true;
}

std::optional<std::uint32_t> RunnerStreamDecoder::takeNumberRecord(char tag, bool allowed) {
    // Order is checked before length, so a misplaced record fails even when only its tag has
    // arrived.
    if (!allowed) {
        fail(std::string("record '") + tag + "' out of order");
        return std::nullopt;
    }
    // An incomplete body is no failure: the offset stays on the tag, and the record is decoded
    // again once more bytes are fed.
    if (!bodyHas(4)) {
        return std::nullopt;
    }
    const std::uint32_t value = readU32(m_pending, m_offset + 1);
    m_offset += 1 + 4;
    return value;
}

bool RunnerStreamDecoder::decodeKind() {
    const std::optional<std::uint32_t> value =
        takeNumberRecord(runner_stream::kKindTag, m_expect == Expect::Kind);
    if (!value) {
        return false;
    }
    m_kind = toI32(*value);
    // The kind's decimal text is built once and copied into each row's second field.
    m_kindText = std::to_string(*m_kind);
    m_expect = Expect::Search;
    return true;
}

bool RunnerStreamDecoder::decodeSearchResult() {
    const std::optional<std::uint32_t> value =
        takeNumberRecord(runner_stream::kSearchTag, m_expect == Expect::Search);
    if (!value) {
        return false;
    }
    m_searchResult = toI32(*value);
    m_expect = Expect::CountOrEnd;
    return true;
}

bool RunnerStreamDecoder::decodeCount() {
    const std::optional<std::uint32_t> value =
        takeNumberRecord(runner_stream::kCountTag,
                         m_expect == Expect::CountOrEnd && m_searchResult.value_or(0) != 0);
    if (!value) {
        return false;
    }
    m_count = toI32(*value);
    m_expect = Expect::RowOrEnd;
    return true;
}

bool RunnerStreamDecoder::decodeEnd() {
    // Straight after S only when Search found nothing; otherwise after N and its rows.
    const bool allowed = (m_expect == Expect::CountOrEnd && m_searchResult.value_or(0) == 0) ||
                         m_expect == Expect::RowOrEnd;
    const std::optional<std::uint32_t> value = takeNumberRecord(runner_stream::kEndTag, allowed);
    if (!value) {
        return false;
    }
    // A negative announced count counts as zero. So K, S 5, N -1, E 0 completes with no rows,
    // while any R record after N -1 fails.
    const std::uint32_t announced =
        static_cast<std::uint32_t>(std::max<std::int32_t>(m_count.value_or(0), 0));
    if (*value != m_rowsDecoded || m_rowsDecoded != announced) {
        fail("end record counts " + std::to_string(*value) + " rows, " +
             std::to_string(m_rowsDecoded) + " sent of " + std::to_string(announced));
        return false;
    }
    m_expect = Expect::Nothing;
    m_state = State::Complete;
    // Returns false although the record was taken, because the Complete state must stop the loop
    // in feed.
    return false;
}

bool RunnerStreamDecoder::decodeNote() {
    if (m_expect != Expect::CountOrEnd && m_expect != Expect::RowOrEnd) {
        fail("record 'T' out of order");
        return false;
    }
    // The limit counts note records, including those readNoteLine rejects, and is checked before
    // the body arrives.
    if (m_noteRecords >= kMaxNotes) {
        fail("more notes than " + std::to_string(kMaxNotes));
        return false;
    }
    if (!bodyHas(4)) {
        return false;
    }
    const std::size_t body = m_offset + 1;
    const std::uint32_t length = readU32(m_pending, body);
    // The announced length is checked before waiting for its bytes, so a huge length fails at once
    // instead of being buffered.
    if (length > kMaxNoteBytes) {
        fail("note longer than its cap");
        return false;
    }
    if (!bodyHas(4 + std::size_t{length})) {
        return false;
    }
    const std::string line =
        frame::toValidUtf8(std::string_view(m_pending).substr(body + 4, length));
    if (std::optional<frame::RunNote> note = frame::readNoteLine(line)) {
        m_notes.push_back(std::move(*note));
    }
    ++m_noteRecords;
    m_offset = body + 4 + length;
    return true;
}

bool RunnerStreamDecoder::decodeRow() {
    if (m_expect != Expect::RowOrEnd) {
        fail("record 'R' out of order");
        return false;
    }
    if (static_cast<std::int64_t>(m_rowsDecoded) >= m_count.value_or(0)) {
        fail("more rows than GetSize announced");
        return false;
    }
    if (!bodyHas(4)) {
        return false;
    }
    const std::size_t body = m_offset + 1;
    const std::uint32_t titleLength = readU32(m_pending, body);
    // Each length is checked as soon as it is read; the title's is checked before the address
    // length has even arrived.
    if (titleLength > kMaxFieldBytes) {
        fail("title longer than the field cap");
        return false;
    }
    const std::size_t addressAt = body + 4 + titleLength;
    // Waits for the title and the address's length field, so the address length is read only once
    // it is present.
    if (!bodyHas(4 + std::size_t{titleLength} + 4)) {
        return false;
    }
    const std::uint32_t addressLength = readU32(m_pending, addressAt);
    if (addressLength > kMaxFieldBytes) {
        fail("address longer than the field cap");
        return false;
    }
    if (!bodyHas(4 + std::size_t{titleLength} + 4 + addressLength)) {
        return false;
    }
    // The host's texts are well-formed UTF-8 whatever a runner sends: what is not becomes
    // U+FFFD (and a text ends at a zero byte, as the engine's own did).
    ResultRow row{
        frame::toValidUtf8(std::string_view(m_pending).substr(body + 4, titleLength)), m_kindText,
        frame::toValidUtf8(std::string_view(m_pending).substr(addressAt + 4, addressLength))};
    // The cost uses the texts after repair plus a fixed amount per row: a 10-byte title and a
    // 20-byte address cost 30 + kRowOverheadBytes.
    const std::uint64_t cost = row.title.size() + row.address.size() + kRowOverheadBytes;
    // A row that would pass m_rowCap fails the whole stream instead of being dropped.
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

}  // namespace varnook
