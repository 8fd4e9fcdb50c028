/*
 * Tests RunnerStreamDecoder with streams built by RunnerStreamEncoder. A stream runs magic, kind
 * (K), search result (S), count (N), the rows (R) and an end record (E) giving the row count;
 * notes may come between the search result and the end. The decoder takes bytes in pieces through
 * feed and settles through finish on Reading, Complete or Malformed. Once Malformed, it stays
 * Malformed and keeps the rows decoded before the fault. Separate bounds apply to each field, to
 * the total size of the rows, to a smaller share the caller may pass, and to the number of notes.
 */
#include "protocol/runner_stream_decoder.h"

#include <gtest/gtest.h>

#include <functional>

#include "protocol/runner_stream_encoder.h"

namespace varnook {
namespace {

using State = RunnerStreamDecoder::State;

// Encodes an end record and drops its one-byte tag, leaving the bare four bytes the encoder writes
// for a 32-bit value. The tests use this to build lengths and counts by hand.
std::string u32(std::uint32_t value) {
    RunnerStreamEncoder e;
    e.appendEnd(value);
    return e.buffer().substr(1);
}

// Magic, IsWeb, Search 1, GetSize `count`.
std::string head(std::int32_t count, std::int32_t isWeb = 0) {
    RunnerStreamEncoder e;
    e.appendMagic();
    e.appendKind(isWeb);
    e.appendSearchResult(1);
    e.appendCount(count);
    return e.buffer();
}

// A row is R, then the title's length and bytes, then the address's length and bytes.
std::string row(std::string_view title, std::string_view address) {
    RunnerStreamEncoder e;
    e.appendRow(title, address);
    return e.buffer();
}

// The end record's number must equal the rows actually read.
std::string end(std::uint32_t rows) {
    return "E" + u32(rows);
}

// Tries every piece size from one byte up to the whole stream, so every record is split at every
// point.
TEST(RunnerStreamDecoder, WholeStreamInAnyPieces) {
    const std::string stream = head(2, -1) + row("t0", "a0") + row("", "a1") + end(2);
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        SCOPED_TRACE(piece);
        RunnerStreamDecoder decoder;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            // No split may make the stream Malformed before it is complete.
            EXPECT_NE(decoder.feed(std::string_view(stream).substr(at, piece)), State::Malformed);
        }
        ASSERT_EQ(decoder.finish(), State::Complete) << decoder.error();
        EXPECT_EQ(decoder.kind(), -1);
        EXPECT_EQ(decoder.searchResult(), 1);
        ASSERT_EQ(decoder.rows().size(), 2u);
        EXPECT_EQ(decoder.rows()[0].title, "t0");
        // Each row carries the stream's kind as text, here -1 from head.
        EXPECT_EQ(decoder.rows()[0].kind, "-1");
        EXPECT_EQ(decoder.rows()[0].address, "a0");
        EXPECT_EQ(decoder.rows()[1].title, "");
    }
}

// A failed search with result 0 and no count, a count of zero, and a negative count all complete
// with no rows.
TEST(RunnerStreamDecoder, ValidStreamsWithoutRows) {
    RunnerStreamEncoder failed;
    failed.appendMagic();
    failed.appendKind(0);
    failed.appendSearchResult(0);
    failed.appendEnd(0);
    const std::string cases[] = {failed.buffer(), head(0) + end(0), head(-5) + end(0)};
    for (const std::string& stream : cases) {
        RunnerStreamDecoder decoder;
        decoder.feed(stream);
        EXPECT_EQ(decoder.finish(), State::Complete) << decoder.error();
        EXPECT_TRUE(decoder.rows().empty());
    }
}

TEST(RunnerStreamDecoder, MalformedStreams) {
    const std::uint32_t cap = RunnerStreamDecoder::kMaxFieldBytes;
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t rowsKept;
    };
    // A stream written by hand that stops after a search result of 0, with no count.
    const std::string zeroSearch = std::string("VNR1K") + u32(0) + "S" + u32(0);
    // rowsKept counts the rows that stay after the fault. For example, a cut in the second row
    // keeps the first.
    const Case cases[] = {
        {"empty", "", 0},
        {"bad magic", "VNR2K" + u32(0), 0},
        {"magic cut short", "VN", 0},
        {"no search result", "VNR1K" + u32(0), 0},
        {"unknown tag", head(1) + "X", 0},
        {"kind twice", "VNR1K" + u32(0) + "K" + u32(0), 0},
        {"row before count", "VNR1K" + u32(0) + "S" + u32(1) + row("t", "a"), 0},
        {"count after a failed search", zeroSearch + "N" + u32(1), 0},
        {"end missing", head(2) + row("t0", "a0") + row("t1", "a1"), 2},
        {"cut inside a row", head(2) + row("t0", "a0") + row("t1", "a1").substr(0, 7), 1},
        {"cut inside a length", head(1) + "R" + u32(5).substr(0, 2), 0},
        {"cut inside the end record", head(0) + "E" + u32(0).substr(0, 3), 0},
        {"more rows than announced", head(1) + row("t0", "a0") + row("t1", "a1") + end(2), 1},
        {"end before all rows", head(3) + row("t0", "a0") + end(1), 1},
        {"end with the wrong count", head(1) + row("t0", "a0") + end(7), 1},
        {"row for a negative count", head(-1) + row("t", "a") + end(1), 0},
        {"title over the cap", head(1) + "R" + u32(cap + 1), 0},
        {"address over the cap", head(1) + "R" + u32(1) + "t" + u32(0xFFFFFFFFu), 0},
        {"bytes after the end", head(0) + end(0) + "E", 0},
        {"search result after the end", zeroSearch + end(0) + "S" + u32(0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerStreamDecoder decoder;
        decoder.feed(c.bytes);
        EXPECT_EQ(decoder.finish(), State::Malformed);
        EXPECT_FALSE(decoder.error().empty());
        EXPECT_EQ(decoder.rows().size(), c.rowsKept);
    }
}

// The length prefix alone is enough to refuse the row, so the decoder never waits for bytes it
// would refuse.
TEST(RunnerStreamDecoder, OverLongFieldIsRefusedBeforeItsBytesArrive) {
    RunnerStreamDecoder decoder;
    decoder.feed(head(1) + "R");
    EXPECT_EQ(decoder.state(), State::Reading);
    EXPECT_EQ(decoder.feed(u32(RunnerStreamDecoder::kMaxFieldBytes + 1)), State::Malformed);
}

TEST(RunnerStreamDecoder, FieldAtTheCapIsAccepted) {
    const std::string big(RunnerStreamDecoder::kMaxFieldBytes, 'x');
    RunnerStreamDecoder decoder;
    decoder.feed(head(1) + row(big, "a") + end(1));
    ASSERT_EQ(decoder.finish(), State::Complete) << decoder.error();
    EXPECT_EQ(decoder.rows()[0].title.size(), big.size());
}

TEST(RunnerStreamDecoder, EncoderCutsAnOverLongFieldToTheCap) {
    RunnerStreamEncoder e;
    // appendRow returns true when the field fits and false when it had to cut it.
    EXPECT_TRUE(e.appendRow(std::string(RunnerStreamDecoder::kMaxFieldBytes, 'x'), ""));
    // Drops the first row, so that only the cut row is decoded below.
    e.buffer().clear();
    EXPECT_FALSE(e.appendRow(std::string(RunnerStreamDecoder::kMaxFieldBytes + 10, 'y'), ""));
    RunnerStreamDecoder decoder;
    decoder.feed(head(1) + e.buffer() + end(1));
    ASSERT_EQ(decoder.finish(), State::Complete) << decoder.error();
    EXPECT_EQ(decoder.rows()[0].title.size(), RunnerStreamDecoder::kMaxFieldBytes);
}

TEST(RunnerStreamDecoder, RowsBeyondTheRunsBudgetAreRefusedAndTheEarlierOnesKept) {
    // Fifteen rows of two full fields fit in 256 MiB with their overhead; the sixteenth does not.
    const std::string field(RunnerStreamDecoder::kMaxFieldBytes / 2, 'x');
    // Each row costs two half fields, that is one full field's bytes, plus the fixed overhead per
    // row.
    constexpr std::uint64_t kCost =
        RunnerStreamDecoder::kMaxFieldBytes + RunnerStreamDecoder::kRowOverheadBytes;
    const auto fitting = static_cast<std::uint32_t>(RunnerStreamDecoder::kMaxResultBytes / kCost);
    RunnerStreamDecoder decoder;
    // A count of 1000 makes sure the budget, not the count, is what stops the rows.
    decoder.feed(head(1000));
    for (std::uint32_t i = 0; i < fitting; ++i) {
        ASSERT_EQ(decoder.feed(row(field, field)), State::Reading) << i;
    }
    EXPECT_EQ(decoder.feed(row(field, field)), State::Malformed);
    EXPECT_NE(decoder.error().find("256 MiB"), std::string::npos) << decoder.error();
    EXPECT_EQ(decoder.rows().size(), fitting);
}

// A run given a share below the cap fails at the row that would pass it, with a reason that
// names the share; the rows before it stay.
TEST(RunnerStreamDecoder, RowsBeyondTheRunsShareAreRefused) {
    // A row with a two-byte title and the two-byte address a0.
    constexpr std::uint64_t kSmallRow = 2 + 2 + RunnerStreamDecoder::kRowOverheadBytes;
    const struct {
        std::uint64_t share;
        std::size_t titleBytes;
        std::string error;
    } cases[] = {
        {3 * kSmallRow, 2, std::to_string(3 * kSmallRow) + " bytes"},
        {1536, 200, "1.5 KiB"},
        {(3u << 20) + (1u << 19), 1u << 20, "3.5 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string title(c.titleBytes, 't');
        // The number of whole rows that fit. For example a share of 1536 with 200-byte titles
        // allows 1536 / (204 + overhead) rows.
        const std::uint64_t fitting =
            c.share / (c.titleBytes + 2 + RunnerStreamDecoder::kRowOverheadBytes);
        RunnerStreamDecoder decoder(c.share);
        decoder.feed(head(100));
        for (std::uint64_t i = 0; i < fitting; ++i) {
            ASSERT_EQ(decoder.feed(row(title, "a0")), State::Reading);
        }
        EXPECT_EQ(decoder.feed(row(title, "a0")), State::Malformed);
        EXPECT_EQ(decoder.error(), "rows beyond the cap of " + c.error);
        EXPECT_EQ(decoder.rows().size(), fitting);
    }
}

// Notes come after Search's result, before the end, among the rows too; anywhere else, or too
// many, the stream is broken.
// The stream comes from a process that runs plug-in code: whatever it sends, the host keeps
// well-formed UTF-8, every row with it.
TEST(RunnerStreamDecoder, TextsAreKeptAsWellFormedUtf8) {
    RunnerStreamEncoder note;
    note.appendNote("info \xFF");
    RunnerStreamDecoder decoder;
    const std::string s = head(2);
    // The note goes just before the last five bytes, which are N and its count, so it arrives
    // right after the search result.
    decoder.feed(s.substr(0, s.size() - 5) + note.buffer() + s.substr(s.size() - 5) +
                 row("한국어 \xC3(", "http://x.invalid/\xFF") + row(std::string("a\0b", 3), "") +
                 end(2));
    ASSERT_EQ(decoder.finish(), State::Complete) << decoder.error();
    ASSERT_EQ(decoder.rows().size(), 2u);
    // A lead byte followed by a byte that cannot continue it becomes one U+FFFD, and the following
    // ( stays.
    EXPECT_EQ(decoder.rows()[0].title, "한국어 \uFFFD(");
    EXPECT_EQ(decoder.rows()[0].address, "http://x.invalid/\uFFFD");
    EXPECT_EQ(decoder.rows()[1].title, "a");  // an engine's text ends at its zero byte
    // The kind word is read first, and the invalid byte in the rest becomes U+FFFD.
    EXPECT_EQ(decoder.notes(), (std::vector<frame::RunNote>{{frame::NoteKind::Info, "\uFFFD"}}));
}

TEST(RunnerStreamDecoder, NotesBetweenSearchResultAndEnd) {
    RunnerStreamEncoder notes;
    notes.appendNote("fail connection refused");
    notes.appendNote("info HTTP 503");
    RunnerStreamDecoder decoder;
    decoder.feed(head(1).substr(0, head(1).size() - 5));  // up to S, without N
    // Notes between the search result and the count leave the stream readable.
    ASSERT_EQ(decoder.feed(notes.buffer()), State::Reading);
    decoder.feed(head(1).substr(head(1).size() - 5) + row("t", "a") + end(1));
    ASSERT_EQ(decoder.state(), State::Complete) << decoder.error();
    EXPECT_EQ(decoder.notes(),
              (std::vector<frame::RunNote>{{frame::NoteKind::Fail, "connection refused"},
                                           {frame::NoteKind::Info, "HTTP 503"}}));

    RunnerStreamEncoder cut;
    cut.appendNote(
        frame::RunNote{frame::NoteKind::Info, std::string(runner_stream::kFieldCutText)});
    RunnerStreamDecoder amongRows;
    amongRows.feed(head(2) + row("t0", "a0") + cut.buffer() + row("t1", "a1") + end(2));
    ASSERT_EQ(amongRows.finish(), State::Complete) << amongRows.error();
    EXPECT_EQ(amongRows.rows().size(), 2u);
    EXPECT_EQ(
        amongRows.notes(),
        (std::vector<frame::RunNote>{{frame::NoteKind::Info, "a field over 16 MiB was cut"}}));

    RunnerStreamDecoder afterEnd;
    // A note after the end breaks the stream.
    afterEnd.feed(head(0) + end(0) + cut.buffer());
    EXPECT_EQ(afterEnd.finish(), State::Malformed);

    RunnerStreamDecoder early;
    RunnerStreamEncoder magicAndKind;
    magicAndKind.appendMagic();
    magicAndKind.appendKind(0);
    // A note before the search result breaks the stream.
    early.feed(magicAndKind.buffer() + notes.buffer());
    EXPECT_EQ(early.state(), State::Malformed);

    RunnerStreamEncoder many;
    // One more note than kMaxNotes allows. The first kMaxNotes are kept and the last breaks the
    // stream.
    for (std::size_t i = 0; i <= RunnerStreamDecoder::kMaxNotes; ++i) {
        many.appendNote("info x");
    }
    RunnerStreamDecoder flooded;
    flooded.feed(head(1).substr(0, head(1).size() - 5) + many.buffer());
    EXPECT_EQ(flooded.state(), State::Malformed);
    EXPECT_EQ(flooded.notes().size(), RunnerStreamDecoder::kMaxNotes);
}

// Runners old and new send a note as its line: the runner's own notes keep their bytes, and a
// line of no known kind (a plug-in built elsewhere may send one) is no note, yet takes a slot.
TEST(RunnerStreamDecoder, NoteLinesKeepTheirBytesAndKinds) {
    RunnerStreamEncoder typed;
    typed.appendNote(frame::RunNote{frame::NoteKind::Skip, "U+D55C"});
    typed.appendNote(
        frame::RunNote{frame::NoteKind::Info, std::string(runner_stream::kFieldCutText)});
    RunnerStreamEncoder lines;
    lines.appendNote("skip U+D55C");
    lines.appendNote("info a field over 16 MiB was cut");
    // A note given as a kind and text is encoded to the same bytes as its line.
    EXPECT_EQ(typed.buffer(), lines.buffer());

    const std::string upToSearch = head(1).substr(0, head(1).size() - 5);
    RunnerStreamEncoder mixed;
    // odd has no known kind, and a bare fail has no text, so neither becomes a note.
    for (const char* line : {"site pan.test", "odd", "check url http://x.invalid/?q=1", "fail",
                             "fail connection reset"}) {
        mixed.appendNote(line);
    }
    RunnerStreamDecoder decoder;
    decoder.feed(upToSearch + mixed.buffer() + head(1).substr(head(1).size() - 5) + row("t", "a") +
                 end(1));
    ASSERT_EQ(decoder.finish(), State::Complete) << decoder.error();
    EXPECT_EQ(decoder.notes(),
              (std::vector<frame::RunNote>{{frame::NoteKind::Site, "pan.test"},
                                           {frame::NoteKind::Check, "url http://x.invalid/?q=1"},
                                           {frame::NoteKind::Fail, "connection reset"}}));

    RunnerStreamEncoder unknown;
    // Lines that become no note still take up slots, so one more than kMaxNotes of them breaks the
    // stream while no note is kept.
    for (std::size_t i = 0; i <= RunnerStreamDecoder::kMaxNotes; ++i) {
        unknown.appendNote("odd");
    }
    RunnerStreamDecoder flooded;
    EXPECT_EQ(flooded.feed(upToSearch + unknown.buffer()), State::Malformed);
    EXPECT_TRUE(flooded.notes().empty());
}

TEST(RunnerStreamDecoder, FeedingAfterAFaultChangesNothing) {
    RunnerStreamDecoder decoder;
    // Z is not a known tag, so the stream breaks after the first row.
    decoder.feed(head(2) + row("t0", "a0") + "Z");
    ASSERT_EQ(decoder.state(), State::Malformed);
    const std::string error = decoder.error();
    // Further bytes are ignored: the state, the error and the one row all stay as they were.
    decoder.feed(row("t1", "a1") + end(2));
    EXPECT_EQ(decoder.state(), State::Malformed);
    EXPECT_EQ(decoder.error(), error);
    EXPECT_EQ(decoder.rows().size(), 1u);
}

}  // namespace
}  // namespace varnook
