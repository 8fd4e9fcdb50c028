#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varnook {

// One page-text file written, or why not.
struct WrittenPage {
    std::filesystem::path path;  // the new file; on failure the folder or the file at fault
    std::string failure;         // empty when written
    explicit operator bool() const { return failure.empty(); }
};

// The files a page-text result is written to, so that the desktop can open it. The text comes
// from a web page, so each file is new and private: made in Varnook's own folder (0700, a real
// folder of the user's, never a link; private_folder.h), created exclusively (never through a link,
// never over another file) with mode 0600. Every file made is removed when the owner ends. No Qt.
class PageTextFiles {
public:
    // Gives a file name to try; a name already taken is passed over for the next one.
    using NameSource = std::function<std::string()>;

    // `folder` is made at the first write, with any missing folders above it.
    explicit PageTextFiles(std::filesystem::path folder, NameSource names = randomPageName);
    ~PageTextFiles();
    PageTextFiles(const PageTextFiles&) = delete;
    PageTextFiles& operator=(const PageTextFiles&) = delete;

    // `text` byte for byte, with nothing added, in a new file of the folder.
    WrittenPage write(std::string_view text);

    const std::filesystem::path& folder() const { return m_folder; }

    // "page-" and twelve random letters and digits, then ".html".
    static std::string randomPageName();

private:
    std::filesystem::path m_folder;
    NameSource m_names;
    std::vector<std::string> m_made;  // names of the files made, in the folder
};

// The folder for page-text files: $XDG_RUNTIME_DIR/varnook, else $XDG_CACHE_HOME/varnook, else
// <home>/.cache/varnook. Unset, empty and relative values are passed over; empty when nothing
// is left.
std::filesystem::path pageTextFolder(const char* runtimeDir, const char* cacheHome,
                                     const char* home);
// The same from the user's folders (user_folders.h), the home folder from the user database
// when HOME is unset or empty; a relative HOME was ignored and gives none.
std::filesystem::path userPageTextFolder();

}  // namespace varnook
