#pragma once

#include <filesystem>
#include <string>

namespace varnook {

// The one folder a run may write to (its TMPDIR): made for the run, mode 0700, under the
// user's runtime folder ($XDG_RUNTIME_DIR) or else /tmp, and removed with everything in it
// when this goes, after the run has ended. Move-only.
class PrivateFolder {
public:
    PrivateFolder() = default;
    // An empty folder (path() empty) when none could be made; `error` says why.
    static PrivateFolder make(std::string& error);
    ~PrivateFolder();
    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Removes it now (the destructor then does nothing).
    void remove() noexcept;

private:
    explicit PrivateFolder(std::filesystem::path path) : m_path(std::move(path)) {}
    std::filesystem::path m_path;
};

}  // namespace varnook
