#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine_frame/run_note.h"

// The stream that varnook-runner writes to the host on its file descriptor 3: the runner's
// encoder (runner_stream_encoder.h) and the host's decoder (runner_stream_decoder.h) both hold
// to what is written here, and old and new runners write the same bytes.
//
// Integers are 32 bits, little-endian; i32 signed, u32 unsigned.
//
//   magic    "VNR1"                      4 bytes, first, as soon as the plug-in has loaded
//   'K' i32  IsWeb's result              once, right after the magic
//   'S' i32  Search's result             once, after K
//   'T' u32 n, n bytes                   a note of the run (what went wrong on the way, a
//                                        limit reached) as its line (frame::noteLine): after S
//                                        and before E (among the rows too, for what only
//                                        reading them shows), at most kMaxNotes of at most
//                                        kMaxNoteBytes each
//   'N' i32  GetSize's result            once, after S, only when Search's result is not 0
//   'R' u32 n, n bytes, u32 m, m bytes   one result: title, then address (UTF-8, converted
//                                        by the runner from what GetData gave; a null text
//                                        is sent as empty); after N, in index order, exactly
//                                        max(count, 0) of them
//   'E' u32  number of R records sent    last: after S when Search returned 0, otherwise after
//                                        N and all its rows
namespace varnook::runner_stream {

inline constexpr std::string_view kMagic = "VNR1";

inline constexpr char kKindTag = 'K';
inline constexpr char kSearchTag = 'S';
inline constexpr char kNoteTag = 'T';
inline constexpr char kCountTag = 'N';
inline constexpr char kRowTag = 'R';
inline constexpr char kEndTag = 'E';

// One field (title or address) may hold at most 16 MiB. Real titles and addresses are far
// shorter; the cap keeps a broken or hostile runner from making the host allocate without
// bound.
inline constexpr std::uint32_t kMaxFieldBytes = 16u * 1024 * 1024;

inline constexpr std::size_t kMaxNotes = 16;
inline constexpr std::uint32_t kMaxNoteBytes = 1024;

// The runner's own Info note, among the rows, when it had to cut a field to kMaxFieldBytes:
// the row is kept, shorter than the plug-in gave it. The runner keeps the last of the
// kMaxNotes slots for it.
inline constexpr std::string_view kFieldCutText = "a field over 16 MiB was cut";

}  // namespace varnook::runner_stream
