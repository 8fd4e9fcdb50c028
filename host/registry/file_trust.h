#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace varnook {

// Whether an engine file may be used, judged as OpenSSH judges a private key: a file that
// another user could change becomes that user's code (a plug-in) or that user's choice of
// what to fetch (a definition), run as us. So the file and the folder it sits in must belong
// to `user` or to root, and neither may be writable by its group or by others. Judged from
// stat results alone: the file is never opened.
//
// Nothing when both may be trusted; otherwise why not, in words for the engine table
// ("other users may write to its folder /x (mode 0777)").
std::optional<std::string> distrustReason(const struct stat& file, const struct stat& folder,
                                          const std::filesystem::path& folderPath, uid_t user);

// The same for `path` as the scan found it in `folderPath`, whose stat is `folder`; `file` is
// the stat of what `path` names (a link followed). A link is judged by the folder of its
// target too, since whoever may write there may replace the file.
std::optional<std::string> distrustReason(const std::filesystem::path& path,
                                          const struct stat& file,
                                          const std::filesystem::path& folderPath,
                                          const struct stat& folder, uid_t user);

}  // namespace varnook
