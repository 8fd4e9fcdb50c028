/*
 * Packs a RunRequest into the fork server's message and unpacks it, checking the magic, the kind
 * and the lengths. It also turns a keeper's exit status into the wait status the host reads.
 */
#include "protocol/run_request.h"

#include <sys/wait.h>

#include <cstring>

namespace varnook {
namespace {

constexpr std::string_view kMagic = "VFR2";
// 25 bytes: the 4-byte magic, the kind byte, the u64 address-space limit, and then the process
// limit, sandbox bits and folder length, each a u32.
constexpr std::size_t kHeaderBytes = kMagic.size() + 1 + 8 + 4 + 4 + 4;

template <typename Int>
void appendLittleEndian(std::string& out, Int value) {
    for (std::size_t i = 0; i < sizeof(Int); ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

template <typename Int>
Int readLittleEndian(std::string_view bytes) {
    Int value = 0;
    for (std::size_t i = 0; i < sizeof(Int); ++i) {
        // The byte is cast to Int before the shift, so for a u64 the shifts of 32 to 56 bits act
        // on a 64-bit value.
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
    appendLittleEndian(out, request.sandbox);
    appendLittleEndian(out, static_cast<std::uint32_t>(request.privateFolder.size()));
    out += request.privateFolder;
    out += request.library;
    return out;
}

std::optional<RunRequest> decodeRunRequest(std::string_view message) {
    // This keeps message.size() - kHeaderBytes above zero, so the length check below subtracts
    // without wrapping.
    if (message.size() <= kHeaderBytes || message.substr(0, kMagic.size()) != kMagic) {
        return std::nullopt;
    }
    RunRequest request;
    const char kind = message[kMagic.size()];
    // An unknown kind byte makes the whole message no request, before any other field is read.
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
    request.sandbox = readLittleEndian<std::uint32_t>(message.substr(kMagic.size() + 13));
    const auto folderBytes = readLittleEndian<std::uint32_t>(message.substr(kMagic.size() + 17));
    // At least one byte must follow the folder, so the library path is never empty. With a 3-byte
    // folder the message must be at least 25 + 3 + 1 = 29 bytes.
    if (message.size() - kHeaderBytes <= folderBytes) {
        return std::nullopt;
    }
    request.privateFolder = std::string(message.substr(kHeaderBytes, folderBytes));
    request.library = std::string(message.substr(kHeaderBytes + folderBytes));
    // Both are opened as C strings: a path with a zero byte inside is no path.
    if (request.library.find('\0') != std::string::npos ||
        request.privateFolder.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return request;
}

int runWaitStatus(int keeperStatus) {
    // Only exits 129 to 191 are read as signals. An exit of 137 becomes 9, the raw wait status of
    // death by signal 9; an exit of 128, any other exit or a real signal death is returned as
    // given.
    if (WIFEXITED(keeperStatus) && WEXITSTATUS(keeperStatus) > run_status::kSignalBase &&
        WEXITSTATUS(keeperStatus) < run_status::kSignalBase + 64) {
        // The raw form of "killed by signal N, no core file".
        return WEXITSTATUS(keeperStatus) - run_status::kSignalBase;
    }
    return keeperStatus;
}

}  // namespace varnook
