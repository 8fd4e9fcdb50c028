/*
 * Decides from stat results alone whether an engine file may be trusted, giving the first reason
 * against it. The checks run in this order: file owner, file mode, folder owner, folder mode. For
 * a symbolic link, the path overload repeats them against the target's folder.
 */
#include "host/registry/file_trust.h"

#include <cstdio>
#include <system_error>

#include "host/text/ui_text.h"

namespace varnook {
namespace fs = std::filesystem;

namespace {

std::string modeText(mode_t mode) {
    char text[8];
    // Keeps the permission and special bits as four octal digits, so 0100777 prints "0777". Eight
    // bytes hold those digits and the terminator.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

bool ownedByUs(const struct stat& info, uid_t user) {
    // Root counts as ours: a file root owns passes, as does the user's own.
    return info.st_uid == user || info.st_uid == 0;
}

bool othersMayWrite(const struct stat& info) {
    // Either write bit refuses, so 0775 fails through its group bit.
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

std::optional<std::string> distrustReason(const struct stat& file, const struct stat& folder,
                                          const fs::path& folderPath, uid_t user) {
    if (!ownedByUs(file, user)) {
        return fillText(uiText("Registry", "it belongs to user %1, who is neither you nor root"),
                        {std::to_string(file.st_uid)});
    }
    if (othersMayWrite(file)) {
        return fillText(uiText("Registry", "other users may write to it (mode %1)"),
                        {modeText(file.st_mode)});
    }
    if (!ownedByUs(folder, user)) {
        return fillText(
            uiText("Registry", "its folder %1 belongs to user %2, who is neither you nor root"),
            {folderPath.string(), std::to_string(folder.st_uid)});
    }
    if (othersMayWrite(folder)) {
        return fillText(uiText("Registry", "other users may write to its folder %1 (mode %2)"),
                        {folderPath.string(), modeText(folder.st_mode)});
    }
    return std::nullopt;
}

std::optional<std::string> distrustReason(const fs::path& path, const struct stat& file,
                                          const fs::path& folderPath, const struct stat& folder,
                                          uid_t user) {
    if (std::optional<std::string> why = distrustReason(file, folder, folderPath, user)) {
        return why;
    }
    struct stat link {};
    // lstat, since only the name itself shows a link; a name lstat cannot read is refused as not a
    // regular file.
    if (::lstat(path.c_str(), &link) != 0) {
        return uiText("Registry", "not a regular file");
    }
    if (!S_ISLNK(link.st_mode)) {
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    struct stat targetFolder {};
    if (ec || ::stat(target.parent_path().c_str(), &targetFolder) != 0) {
        return uiText("Registry", "not a regular file");
    }
    // The file's own stat is reused; only the folder changes, to the target's parent.
    return distrustReason(file, targetFolder, target.parent_path(), user);
}

}  // namespace varnook
