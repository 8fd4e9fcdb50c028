#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace varnook {

// A shared library opened with dlopen, its handle closed at this object's end. Its code stays
// mapped until the process ends (RTLD_NODELETE): the window's library brings Qt, which starts
// threads and registers exit handlers that must not lose their code under them.
class SharedLibrary {
public:
    // Opens `path` and binds every symbol at once (RTLD_NOW), keeping them out of the global
    // scope (RTLD_LOCAL); on failure loaded() is false and error() holds dlerror's text.
    explicit SharedLibrary(const std::filesystem::path& path);

    bool loaded() const { return m_handle != nullptr; }
    const std::string& error() const { return m_error; }

    // The address of the exported `name`; null when it is missing, with error() saying why.
    void* symbol(const char* name);

private:
    struct Close {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Close> m_handle;
    std::string m_error;
};

}  // namespace varnook
