// The runner's stream decoder takes any bytes in pieces of any size: no crash, the same outcome
// however the bytes are cut, never more rows than GetSize announced, and a well-formed stream
// from the encoder comes back whole, its texts as well-formed UTF-8.
//
// Input: a mode byte and a cut byte. Mode bit 0 clear: the rest is the raw stream. Set: the
// rest describes a stream for the encoder: "kind\0search\0count\0title\0address\0...", each
// number the first byte of its piece.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine_frame/code_page.h"
#include "protocol/runner_stream_decoder.h"
#include "protocol/runner_stream_encoder.h"
#include "tests/fuzz/fuzz_input.h"

using varnook::ResultRow;
using varnook::RunnerStreamDecoder;
using varnook::RunnerStreamEncoder;
using State = RunnerStreamDecoder::State;

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool sameRows(const std::vector<ResultRow>& a, const std::vector<ResultRow>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ResultRow& x, const ResultRow& y) {
                          return x.title == y.title && x.kind == y.kind && x.address == y.address;
                      });
}

void checkSame(const RunnerStreamDecoder& a, const RunnerStreamDecoder& b) {
    check(a.state() == b.state());
    check(a.error() == b.error());
    check(a.kind() == b.kind());
    check(a.searchResult() == b.searchResult());
    check(a.count() == b.count());
    check(sameRows(a.rows(), b.rows()));
}

void checkSane(const RunnerStreamDecoder& decoder) {
    check(decoder.state() != State::Reading);  // after finish()
    check((decoder.state() == State::Malformed) == !decoder.error().empty());
    const std::size_t announced =
        static_cast<std::size_t>(std::max(decoder.count().value_or(0), 0));
    check(decoder.rows().size() <= announced);
    if (decoder.state() == State::Complete) {
        check(decoder.kind() && decoder.searchResult());
        check(decoder.rows().size() == announced);
        check(*decoder.searchResult() != 0 || !decoder.count());
    }
}

// Feeds `bytes` whole, then in pieces whose sizes follow from `cut`, and one byte at a time;
// all three must agree.
void decodeEveryWay(std::string_view bytes, int cut, RunnerStreamDecoder& whole) {
    whole.feed(bytes);
    whole.finish();
    checkSane(whole);

    RunnerStreamDecoder pieces;
    std::size_t at = 0;
    for (std::size_t k = 1; at < bytes.size(); ++k) {
        const std::size_t length = 1 + (static_cast<std::size_t>(cut) * k) % 17;
        pieces.feed(bytes.substr(at, length));
        at += length;
    }
    pieces.finish();
    checkSame(whole, pieces);

    if (bytes.size() <= 4096) {
        RunnerStreamDecoder single;
        for (const char byte : bytes) {
            single.feed(std::string_view(&byte, 1));
        }
        single.finish();
        checkSame(whole, single);
    }
}

std::int32_t smallNumber(std::string_view piece) {
    return piece.empty() ? 0 : static_cast<signed char>(piece.front());
}

void roundTrip(varnook::fuzz::FuzzInput& input, int cut) {
    const std::int32_t kind = smallNumber(input.next());
    const std::int32_t search = smallNumber(input.next());
    const std::int32_t count = smallNumber(input.next()) % 9;

    RunnerStreamEncoder encoder;
    encoder.appendMagic();
    encoder.appendKind(kind);
    encoder.appendSearchResult(search);
    std::vector<std::pair<std::string, std::string>> rows;
    if (search != 0) {
        encoder.appendCount(count);
        for (std::int32_t i = 0; i < count; ++i) {
            std::string title(input.next());
            std::string address(input.next());
            encoder.appendRow(title, address);
            rows.emplace_back(std::move(title), std::move(address));
        }
    }
    encoder.appendEnd(static_cast<std::uint32_t>(rows.size()));

    RunnerStreamDecoder decoder;
    decodeEveryWay(encoder.buffer(), cut, decoder);
    check(decoder.state() == State::Complete);
    check(decoder.kind() == kind && decoder.searchResult() == search);
    check(decoder.rows().size() == rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The host keeps texts as well-formed UTF-8, whatever bytes the runner sent.
        check(decoder.rows()[i].title == varnook::frame::toValidUtf8(rows[i].first));
        check(decoder.rows()[i].address == varnook::frame::toValidUtf8(rows[i].second));
        check(varnook::frame::isValidUtf8(decoder.rows()[i].title));
        check(decoder.rows()[i].kind == std::to_string(kind));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    varnook::fuzz::FuzzInput input(data, size);
    const int mode = input.nextByte();
    const int cut = input.nextByte();
    if (mode & 1) {
        roundTrip(input, cut);
    } else {
        RunnerStreamDecoder decoder;
        decodeEveryWay(input.rest(), cut, decoder);
    }
    return 0;
}
