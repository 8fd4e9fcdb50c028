#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace varnook {

// What a regular file is at one moment, as far as anything made from it cares: the same file
// (device and inode) with the same contents as far as the kernel tells (size, modification and
// change times; the change time cannot be set back by hand). The probe cache keys what it
// remembers by it, and a run prepared ahead is used only while its engine file still has it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;

    // Nothing when the file cannot be read or is no regular file (a link to one is followed).
    static std::optional<FileIdentity> of(const std::filesystem::path& path);
    bool operator==(const FileIdentity&) const = default;
};

}  // namespace varnook
