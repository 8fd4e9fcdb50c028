/*
 * Loads the cache file once, at construction, into a map keyed by library path, and answers
 * lookups only while the library's file identity still matches the stored one. save writes the
 * whole map back in the same line format, so its output must stay parseable by the constructor:
 * identity numbers separated by single spaces, an optional "failed " prefix with a name from
 * kFailureNames, then a tab and the path. remember sets m_changed, and save does nothing until it
 * is set. The write goes to a per-process temporary name inside a folder opened by
 * openPrivateFolder, then renameat puts it over the real name.
 */
#include "host/registry/probe_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "host/process/unique_fd.h"
#include "host/registry/private_folder.h"
#include "host/registry/user_folders.h"
#include "protocol/run_request.h"

namespace varnook {
namespace fs = std::filesystem;

namespace {

// The cache file's text; empty for anything but a regular file under the limit. Non-blocking,
// so that a FIFO in its place is opened at once and then refused by fstat; never through a
// link at the last step.
std::string readCacheFile(const fs::path& file) {
    // An empty path, which defaultFile gives when no cache home is known, reads as an empty cache.
    if (file.empty()) {
        return {};
    }
    // O_NOFOLLOW makes open fail when the last component is a symbolic link, so that case ends in
    // the validity check below with an empty result.
    const UniqueFd fd(
        ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    struct stat info {};
    // The bound is >=, so a file of exactly kMaxFileBytes is refused, the same bound the read loop
    // applies.
    if (!fd.isValid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) >= ProbeCache::kMaxFileBytes) {
        return {};
    }
    std::string text;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried, not taken for an error.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Any other read error discards what was read so far: a partial cache is never parsed.
            return {};
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        // With kMaxFileBytes at 1,048,576, a file that fstat saw as 1,000,000 bytes but that
        // reaches 1,048,576 while being read is dropped whole.
        if (text.size() >= ProbeCache::kMaxFileBytes) {
            return {};  // it grew after fstat
        }
    }
}

// write may take fewer bytes than asked, so the loop resends the rest. A zero return counts as
// failure, so the loop cannot spin without progress.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t done = ::write(fd, text.data(), text.size());
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

// Opens a failure's line. A word, not a sign: "-1" would still read as a number.
constexpr std::string_view kFailedMark = "failed ";

// One table serves both directions, so failureName in save and failureNamed in the constructor
// agree. A Failure with no row here is written with an empty name, and that line is skipped when
// it is read back.
constexpr struct {
    ProbeCache::Failure how;
    std::string_view name;
} kFailureNames[] = {
    {ProbeCache::Failure::Crashed, "crashed"},
    {ProbeCache::Failure::Exited, "exited"},
    {ProbeCache::Failure::Hung, "hung"},
};

std::string_view failureName(ProbeCache::Failure how) {
    for (const auto& named : kFailureNames) {
        if (named.how == how) {
            return named.name;
        }
    }
    return {};
}

// An unknown word gives nothing, so the constructor skips that line and the library is probed
// again.
std::optional<ProbeCache::Failure> failureNamed(std::string_view name) {
    for (const auto& named : kFailureNames) {
        if (named.name == name) {
            return named.how;
        }
    }
    return std::nullopt;
}

// The detail is shown to the user as it is read back: nothing that could break its line or
// the terminal, and nothing long.
bool isKeptDetail(std::string_view detail) {
    // Only bytes from space to tilde pass. Tab and newline, which would break the tab-split,
    // line-per-entry format, are refused along with control codes and non-ASCII bytes. An empty
    // detail passes.
    return detail.size() <= ProbeCache::kMaxDetailBytes &&
           std::all_of(detail.begin(), detail.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

}  // namespace

// Each line is split at its first tab: the fields on the left, and the rest of the line, which may
// itself hold tabs, as the path key. A line with no tab or with unparseable numbers is dropped. A
// later line for the same path replaces an earlier one.
ProbeCache::ProbeCache(fs::path file) : m_file(std::move(file)) {
    std::istringstream in(readCacheFile(m_file));
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(0, tab));
        const bool failed = line.starts_with(kFailedMark);
        if (failed) {
            // Skipping the marker makes the next extraction read the device number. Without the
            // skip, extracting the device would fail on the word "failed", which is how a reader
            // that knows only bound lines passes them over.
            fields.ignore(kFailedMark.size());
        }
        Known known;
        FileIdentity& identity = known.identity;
        if (!(fields >> identity.device >> identity.inode >> identity.size >> identity.modifiedNs >>
              identity.changedNs)) {
            continue;
        }
        if (failed) {
            std::string how;
            fields >> how;
            const std::optional<Failure> named = failureNamed(how);
            std::string detail;
            // get() consumes the one space between the name and the detail, and getline then keeps
            // the rest, spaces included, so "exit status 3" stays whole. With no detail, get()
            // hits the end of the stream and detail stays empty.
            if (fields.get() == ' ') {
                std::getline(fields, detail);
            }
            if (!named || !isKeptDetail(detail)) {
                continue;  // probed again, and then remembered anew
            }
            known.failure = KnownFailure{*named, std::move(detail)};
        } else {
            // The optional word after the times. When it is absent the extraction fails and word
            // stays empty.
            fields >> known.word;
        }
        m_known[line.substr(tab + 1)] = std::move(known);
    }
}

// With neither an absolute XDG_CACHE_HOME nor an absolute HOME, cacheHome is empty. The empty path
// then makes the constructor read nothing and save write nothing.
fs::path ProbeCache::defaultFile() {
    const fs::path cacheHome = userFolders().cacheHome;
    return cacheHome.empty() ? fs::path() : cacheHome / "varnook" / "bound-engines";
}

const ProbeCache::Known* ProbeCache::find(const fs::path& library) const {
    const auto found = m_known.find(library.string());
    // The entry counts only while the file's current identity equals the stored one. A file
    // rewritten, touched or replaced since the probe (a different inode, size or time) gives null,
    // so the caller probes it again.
    return found != m_known.end() && FileIdentity::of(library) == found->second.identity
               ? &found->second
               : nullptr;
}

bool ProbeCache::knownBound(const fs::path& library) const {
    const Known* known = find(library);
    return known && !known->failure;
}

// Unlike find, this does not check the file's identity; knownBound is the check. It returns
// kProbeBound alone, or kProbeBound followed by a space and the stored word.
std::string ProbeCache::boundAnswer(const fs::path& library) const {
    const auto found = m_known.find(library.string());
    const std::string ok(kProbeBound);
    return found == m_known.end() || found->second.failure || found->second.word.empty()
               ? ok
               : ok + ' ' + found->second.word;
}

std::optional<ProbeCache::KnownFailure> ProbeCache::knownFailure(const fs::path& library) const {
    const Known* known = find(library);
    // A bound entry has no failure, so it gives nothing here, just as a changed file does.
    return known ? known->failure : std::nullopt;
}

void ProbeCache::remember(const fs::path& library, Known known) {
    // The identity is taken now, at remembering time. The new entry replaces any entry for the
    // path, so remembering a library as bound overwrites a failure and the other way round.
    const std::string path = library.string();
    // A path with a line break could not be read back as one entry.
    const std::optional<FileIdentity> identity = FileIdentity::of(library);
    // Without an identity, find could never match the entry, so such a library is not stored.
    if (path.find('\n') == std::string::npos && identity) {
        known.identity = *identity;
        m_known[path] = std::move(known);
        m_changed = true;
    }
}

void ProbeCache::rememberBound(const fs::path& library, std::string_view answer) {
    Known known;
    // For "ok gbk": it starts with "ok", its size 6 is more than 3, and answer[2] is a space, so
    // word is "gbk". A plain "ok" or "ok " fails the size test and keeps no word.
    if (answer.starts_with(kProbeBound) && answer.size() > kProbeBound.size() + 1 &&
        answer[kProbeBound.size()] == ' ') {
        const std::string_view word = answer.substr(kProbeBound.size() + 1);
        // A word with any other byte (upper case, a space, a second word) is dropped, but the
        // library is still remembered as bound.
        if (std::all_of(word.begin(), word.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
            })) {
            known.word = word;
        }
    }
    remember(library, std::move(known));
}

void ProbeCache::rememberFailure(const fs::path& library, Failure how, std::string_view detail) {
    // A failure whose detail cannot be kept is not remembered at all, matching the reader, which
    // refuses such lines.
    if (isKeptDetail(detail)) {
        remember(library, Known{{}, {}, KnownFailure{how, std::string(detail)}});
    }
}

void ProbeCache::save() {
    if (!m_changed || m_file.empty()) {
        return;
    }
    std::ostringstream out;
    for (const auto& [path, known] : m_known) {
        const FileIdentity& identity = known.identity;
        // Each path's identity is taken again at write time. An entry whose file changed or
        // vanished is left out of the file, though it stays in m_known.
        if (FileIdentity::of(path) != identity) {
            continue;
        }
        if (known.failure) {
            out << kFailedMark;
        }
        out << identity.device << ' ' << identity.inode << ' ' << identity.size << ' '
            << identity.modifiedNs << ' ' << identity.changedNs;
        if (known.failure) {
            // With an empty detail nothing follows the name, and the reader's get() then finds no
            // space and leaves detail empty.
            out << ' ' << failureName(known.failure->how);
            if (!known.failure->detail.empty()) {
                out << ' ' << known.failure->detail;
            }
        } else if (!known.word.empty()) {
            out << ' ' << known.word;
        }
        // Lines come out in the map's path order. No path holds a newline, since remember refuses
        // those.
        out << '\t' << path << '\n';
    }
    // true creates the missing folders. If the folder cannot be opened or is refused, save gives
    // up and m_changed stays set.
    const PrivateFolder folder = openPrivateFolder(m_file.parent_path(), true);
    if (!folder.fd.isValid()) {
        return;
    }
    const std::string name = m_file.filename().string();
    // The process id in the name keeps two processes saving at once from writing the same
    // temporary file.
    const std::string temporary = name + "." + std::to_string(getpid());
    ::unlinkat(folder.fd.get(), temporary.c_str(), 0);  // left by a run that died here
    // O_EXCL makes creation fail on anything still at that name that unlinkat could not remove,
    // rather than writing into it.
    UniqueFd file(::openat(folder.fd.get(), temporary.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isValid()) {
        return;
    }
    const bool written = writeAll(file.get(), out.str());
    // A failed close counts as a failed write. The rename runs only after every byte is written
    // and the close succeeded, so the real file stays either the old one or the complete new one.
    // On any failure the temporary file is removed.
    if (file.close() != 0 || !written ||
        ::renameat(folder.fd.get(), temporary.c_str(), folder.fd.get(), name.c_str()) != 0) {
        ::unlinkat(folder.fd.get(), temporary.c_str(), 0);
        return;
    }
    // Cleared only after a successful rename, so a failed save is tried again on the next call.
    m_changed = false;
}

}  // namespace varnook
