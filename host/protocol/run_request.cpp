/*
 * Encodes and decodes the fork server's request message, and maps run kinds to and from the
 * runner's command-line options. The encoder writes the fixed header and then the path. The
 * decoder checks the magic, the kind and the path before it returns anything.
 */
#include "host/protocol/run_request.h"

#include <cstring>

namespace varnook {
namespace {

constexpr std::string_view kMagic = "VFR1";
// Magic, kind byte, u64 address-space limit and u32 process limit: 4 + 1 + 8 + 4 = 17 bytes.
constexpr std::size_t kHeaderBytes = kMagic.size() + 1 + 8 + 4;

template <typename Int>
void appendLittleEndian(std::string& out, Int value) {
    for (std::size_t i = 0; i < sizeof(Int); ++i) {
        // Low byte first: a process limit of 0x01020304 is appended as the bytes 04 03 02 01.
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

template <typename Int>
Int readLittleEndian(std::string_view bytes) {
    Int value = 0;
    for (std::size_t i = 0; i < sizeof(Int); ++i) {
        // Going through unsigned char keeps bytes of 0x80 and over from sign-extending into the
        // higher bits.
        value |= static_cast<Int>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return value;
}

}  // namespace

std::string encodeRunRequest(const RunRequest& request) {
    std::string out(kMagic);
    out.push_back(static_cast<char>(request.kind));
    appendLittleEndian(out, request.addressSpaceLimit);
    appendLittleEndian(out, request.processLimit);
    out += request.library;
    return out;
}

std::string_view runKindOption(RunRequest::Kind kind) {
    switch (kind) {
        case RunRequest::Kind::Search:
            break;
        case RunRequest::Kind::Probe:
            return "--probe";
        case RunRequest::Kind::Definition:
            return "--definition";
        case RunRequest::Kind::DefinitionCheck:
            return "--check-definition";
        case RunRequest::Kind::DefinitionProbe:
            return "--probe-definition";
    }
    // Search has no option of its own, so it, and any value outside the enum, gets an empty view.
    return {};
}

std::optional<RunRequest::Kind> runKindFromOption(std::string_view option) {
    // Search is left out of this list, so an empty option maps to no kind rather than to Search.
    for (const RunRequest::Kind kind :
         {RunRequest::Kind::Probe, RunRequest::Kind::Definition, RunRequest::Kind::DefinitionCheck,
          RunRequest::Kind::DefinitionProbe}) {
        if (option == runKindOption(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<RunRequest> decodeRunRequest(std::string_view message) {
    // Requiring more than the 17 header bytes rejects a request whose path is empty.
    if (message.size() <= kHeaderBytes || message.substr(0, kMagic.size()) != kMagic) {
        return std::nullopt;
    }
    RunRequest request;
    const char kind = message[kMagic.size()];
    // The kind byte is checked against the five known letters before it is stored; any other byte
    // rejects the message.
    switch (static_cast<RunRequest::Kind>(kind)) {
        case RunRequest::Kind::Search:
        case RunRequest::Kind::Probe:
        case RunRequest::Kind::Definition:
        case RunRequest::Kind::DefinitionCheck:
        case RunRequest::Kind::DefinitionProbe:
            break;
        default:
            return std::nullopt;
    }
    request.kind = static_cast<RunRequest::Kind>(kind);
    request.addressSpaceLimit = readLittleEndian<std::uint64_t>(message.substr(kMagic.size() + 1));
    request.processLimit = readLittleEndian<std::uint32_t>(message.substr(kMagic.size() + 9));
    request.library = std::string(message.substr(kHeaderBytes));
    // dlopen takes a C string: a path with a zero byte inside is no path.
    if (request.library.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return request;
}

}  // namespace varnook
