#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/results/result_row.h"

namespace varnook {

// Reads the stream that varnook-runner writes to the host on its file descriptor 3.
//
// Wire format. Integers are 32 bits, little-endian; i32 signed, u32 unsigned.
//
//   magic    "VNR1"                      4 bytes, first, as soon as the plug-in has loaded
//   'K' i32  IsWeb's result              once, right after the magic
//   'S' i32  Search's result             once, after K
//   'T' u32 n, n bytes                   a note of the run (what went wrong on the way, a
//                                        limit reached): after S and before E (among the
//                                        rows too, for what only reading them shows), at most
//                                        kMaxNotes of at most kMaxNoteBytes each
//   'N' i32  GetSize's result            once, after S, only when Search's result is not 0
//   'R' u32 n, n bytes, u32 m, m bytes   one result: title, then address (UTF-8, converted
//                                        by the runner from what GetData gave; a null text
//                                        is sent as empty); after N, in index order, exactly
//                                        max(count, 0) of them
//   'E' u32  number of R records sent    last: after S when Search returned 0, otherwise after
//                                        N and all its rows
//
// Anything else is malformed: another tag, a record out of this order, a field longer than
// kMaxFieldBytes, rows beyond the run's row cap (kMaxResultBytes unless the host gives it a
// smaller share), more rows than GetSize announced, an E whose number is not the rows sent (or
// that comes before all announced rows), any byte after E. A stream that ends before E is
// truncated. Either way the engine counts as failed; the rows decoded before the fault stay.
//
// Texts (rows and notes) are kept as well-formed UTF-8: a byte sequence that is not becomes
// U+FFFD, and a text ends at a zero byte; a row's cost counts its texts as kept.
//
// Bytes may arrive in pieces of any size: a record that is not complete yet is kept for the
// next feed. The decoder touches no file and no process, so it can be fed any bytes.
class RunnerStreamDecoder {
public:
    // One field (title or address) may hold at most 16 MiB. Real titles and addresses are
    // far shorter; the cap keeps a broken or hostile runner from making the host allocate
    // without bound.
    static constexpr std::uint32_t kMaxFieldBytes = 16u * 1024 * 1024;
    // All rows of one run together may cost the host at most 256 MiB, each row counted as its
    // two fields plus kRowOverheadBytes. Real engines stay far below it (a thousand pages of
    // fifty results are some 10 MiB); without it a plug-in whose GetSize answers 2^31 - 1 grew
    // the host by some 130 MB a second until memory ran out. The rows within it are kept.
    static constexpr std::uint64_t kMaxResultBytes = 256u * 1024 * 1024;
    static constexpr std::uint64_t kRowOverheadBytes = sizeof(ResultRow);
    static constexpr std::size_t kMaxNotes = 16;
    // The runner's own note, among the rows, when it had to cut a field to kMaxFieldBytes: the
    // row is kept, shorter than the plug-in gave it.
    static constexpr std::string_view kFieldCutNote = "info a field over 16 MiB was cut";
    static constexpr std::uint32_t kMaxNoteBytes = 1024;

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
    const std::vector<std::string>& notes() const { return m_notes; }

private:
    enum class Expect { Magic, Kind, Search, CountOrEnd, RowOrEnd, Nothing };

    // Decodes one record at m_pending[m_offset]; false when it is not complete yet (or the
    // stream turned malformed).
    bool decodeOne();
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
    std::vector<std::string> m_notes;
};

}  // namespace varnook
