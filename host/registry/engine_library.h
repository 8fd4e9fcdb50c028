#pragma once

#include <filesystem>
#include <string>

namespace varnook {

// An open plug-in library (dlopen). Move-only; closes the library when destroyed.
class EngineLibrary {
public:
    EngineLibrary() = default;
    ~EngineLibrary();
    EngineLibrary(EngineLibrary&& other) noexcept;
    EngineLibrary& operator=(EngineLibrary&& other) noexcept;
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // Opens with RTLD_NOW | RTLD_LOCAL. On failure the result is closed and `error`, when given,
    // receives dlerror()'s text.
    static EngineLibrary open(const std::filesystem::path& path, std::string* error = nullptr);

    bool isOpen() const { return m_handle != nullptr; }
    // The exported symbol's address, or null.
    void* symbol(const char* name) const;

private:
    explicit EngineLibrary(void* handle) : m_handle(handle) {}
    void* m_handle = nullptr;
};

}  // namespace varnook
