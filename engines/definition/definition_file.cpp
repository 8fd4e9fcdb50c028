#include "engines/definition/definition_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engines/definition/definition_parser.h"

namespace varnook::engines {
namespace {

// Owns one descriptor and closes it on every return path below; a negative value, as a failed open
// gives, is never closed. Copying is deleted, so no two owners close the same descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

DefinitionParse fileProblem(std::string text) {
    DefinitionParse parse;
    parse.problems.push_back({0, std::move(text)});
    return parse;
}

}  // namespace

DefinitionParse readDefinitionFile(const std::filesystem::path& path) {
    try {
        // Non-blocking, so that opening a FIFO that was put in the file's place returns at once;
        // fstat then refuses it.
        const FileDescriptor file(
            ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (file.get() < 0) {
            return fileProblem(std::string("cannot be opened: ") + std::strerror(errno));
        }
        struct stat info {};
        if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return fileProblem("not a regular file");
        }
        // kMaxDefinitionFileBytes / 1024 gives the message's figure, 256 for 256 * 1024 bytes.
        if (static_cast<std::uint64_t>(info.st_size) > kMaxDefinitionFileBytes) {
            return fileProblem("larger than " + std::to_string(kMaxDefinitionFileBytes / 1024) +
                               " KiB");
        }
        std::string text;
        char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
            // A read interrupted by a signal before any data arrived is simply tried again.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return fileProblem(std::string("cannot be read: ") + std::strerror(errno));
            }
            if (got == 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
            // The file may have grown since fstat.
            if (text.size() > kMaxDefinitionFileBytes) {
                return fileProblem("larger than " + std::to_string(kMaxDefinitionFileBytes / 1024) +
                                   " KiB");
            }
        }
        return parseDefinition(text);
    } catch (...) {
        // Every exception lands here, whatever its kind, and is reported as out of memory, so the
        // function never throws.
        return fileProblem("cannot be read: out of memory");
    }
}

}  // namespace varnook::engines
