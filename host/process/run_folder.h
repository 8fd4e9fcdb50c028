#pragma once

#include <filesystem>
#include <string>

namespace varnook {

// The one folder a run may write to (its TMPDIR): made for the run, mode 0700, under the
// user's runtime folder ($XDG_RUNTIME_DIR) or else /tmp, and removed with everything in it
// when this goes, after the run has ended. Move-only.
class RunFolder {
public:
    RunFolder() = default;
    // An empty folder (path() empty) when none could be made; `error` says why.
    static RunFolder make(std::string& error);
    ~RunFolder();
    RunFolder(RunFolder&& other) noexcept;
    RunFolder& operator=(RunFolder&& other) noexcept;
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Removes it now (the destructor then does nothing).
    void remove() noexcept;

private:
    explicit RunFolder(std::filesystem::path path) : m_path(std::move(path)) {}
    std::filesystem::path m_path;
};

}  // namespace varnook
