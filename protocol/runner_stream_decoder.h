#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine_frame/run_note.h"
#include "protocol/runner_stream_format.h"
#include "host/results/result_row.h"

namespace varnook {

// Reads the stream that varnook-runner writes to the host (runner_stream_format.h).
//
// Anything the format does not allow is malformed: another tag, a record out of this order, a field
// longer than kMaxFieldBytes, rows beyond the run's row cap (kMaxResultBytes unless the host gives
// it a smaller share), more rows than GetSize announced, an E whose number is not the rows sent (or
// that comes before all announced rows), any byte after E. A stream that ends before E is
// truncated. Either way the engine counts as failed; the rows decoded before the fault stay.
//
// A note whose line names no kind (frame::readNoteLine) is passed over, though it counts
// towards kMaxNotes.
//
// Texts (rows and notes) are kept as well-formed UTF-8: a byte sequence that is not becomes
// U+FFFD, and a text ends at a zero byte; a row's cost counts its texts as kept.
//
// Bytes may arrive in pieces of any size: a record that is not complete yet is kept for the
// next feed. The decoder touches no file and no process, so it can be fed any bytes.
class RunnerStreamDecoder {
public:
    static constexpr std::uint32_t kMaxFieldBytes = runner_stream::kMaxFieldBytes;
    // All rows of one run together may cost the host at most 256 MiB, each row counted as its
    // two fields plus kRowOverheadBytes. Real engines stay far below it (a thousand pages of
    // fifty results are some 10 MiB); without it a plug-in whose GetSize answers 2^31 - 1 grew
    // the host by some 130 MB a second until memory ran out. The rows within it are kept.
    static constexpr std::uint64_t kMaxResultBytes = 256u * 1024 * 1024;
    static constexpr std::uint64_t kRowOverheadBytes = sizeof(ResultRow);
    static constexpr std::size_t kMaxNotes = runner_stream::kMaxNotes;
    static constexpr std::uint32_t kMaxNoteBytes = runner_stream::kMaxNoteBytes;

    enum class State { Reading, Complete, Malformed };

    // The rows may cost at most `rowCapBytes` (counted as in kMaxResultBytes, and never more
    // than it): a row beyond it makes the stream malformed, and the rows before it stay.
    explicit RunnerStreamDecoder(std::uint64_t rowCapBytes = kMaxResultBytes)
        : m_rowCap(std::min(rowCapBytes, kMaxResultBytes)) {}

    // Decodes every whole record in the bytes so far; returns the state afterwards. Bytes fed
    // after the stream became Complete or Malformed make it (or keep it) Malformed.
    State feed(std::string_view bytes);
    // The stream has ended (the pipe reached end of file): Reading becomes Malformed
    // ("truncated").
    State finish();

    State state() const { return m_state; }
    // The magic has arrived: the runner loaded its plug-in (it sends the magic right after).
    bool sawMagic() const { return m_expect != Expect::Magic; }
    // Why the stream is malformed; empty otherwise.
    const std::string& error() const { return m_error; }

    std::optional<std::int32_t> kind() const { return m_kind; }
    std::optional<std::int32_t> searchResult() const { return m_searchResult; }
    std::optional<std::int32_t> count() const { return m_count; }

    // Rows decoded so far, in index order; each row's kind is the K value in decimal.
    const std::vector<ResultRow>& rows() const { return m_rows; }
    std::vector<ResultRow> takeRows() { return std::move(m_rows); }
    // Notes decoded so far, in the order sent.
    const std::vector<frame::RunNote>& notes() const { return m_notes; }

private:
    enum class Expect { Magic, Kind, Search, CountOrEnd, RowOrEnd, Nothing };

    // Decodes one record at m_pending[m_offset]; false when it is not complete yet (or the
    // stream turned malformed, or ended).
    bool decodeOne();
    // One function a record kind, called with m_offset at its first byte; each returns as
    // decodeOne does.
    bool decodeMagic();
    bool decodeKind();
    bool decodeSearchResult();
    bool decodeCount();
    bool decodeEnd();
    bool decodeNote();
    bool decodeRow();
    // The value of a record of one i32 or u32 (K, S, N, E), m_offset past it; none when it is
    // not complete yet, or when `allowed` is false (the stream is then malformed).
    std::optional<std::uint32_t> takeNumberRecord(char tag, bool allowed);
    // Whether `bytes` have arrived after the record's tag.
    bool bodyHas(std::size_t bytes) const { return m_pending.size() - m_offset - 1 >= bytes; }
    void fail(std::string reason);

    State m_state = State::Reading;
    Expect m_expect = Expect::Magic;
    std::string m_error;
    std::string m_pending;
    std::size_t m_offset = 0;
    std::optional<std::int32_t> m_kind;
    std::string m_kindText;
    std::optional<std::int32_t> m_searchResult;
    std::optional<std::int32_t> m_count;
    std::uint32_t m_rowsDecoded = 0;
    std::uint64_t m_resultBytes = 0;
    std::uint64_t m_rowCap;
    std::vector<ResultRow> m_rows;
    std::size_t m_noteRecords = 0;
    std::vector<frame::RunNote> m_notes;
};

}  // namespace varnook
