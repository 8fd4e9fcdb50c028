/*
 * Owns one dlopen handle: a move hands it over and nulls the source, so only one object closes it.
 * open returns an object even on failure, and that object is simply not open.
 */
#include "host/registry/engine_library.h"

#include <dlfcn.h>

#include <utility>

namespace varnook {

EngineLibrary::~EngineLibrary() {
    if (m_handle) {
        dlclose(m_handle);
    }
}

EngineLibrary::EngineLibrary(EngineLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)) {}

EngineLibrary& EngineLibrary::operator=(EngineLibrary&& other) noexcept {
    // Without this guard, a self-move would close the handle it is about to keep.
    if (this != &other) {
        if (m_handle) {
            dlclose(m_handle);
        }
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

EngineLibrary EngineLibrary::open(const std::filesystem::path& path, std::string* error) {
    // RTLD_NOW resolves every symbol here, so a missing dependency fails at open; RTLD_LOCAL keeps
    // this library's symbols from resolving later libraries.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        const char* text = dlerror();
        *error = text ? text : "dlopen failed";
    }
    return EngineLibrary(handle);
}

void* EngineLibrary::symbol(const char* name) const {
    if (!m_handle) {
        return nullptr;
    }
    // Clears any pending error so that a later dlerror() tells a missing symbol from one whose
    // address is null.
    dlerror();
    return dlsym(m_handle, name);
}

}  // namespace varnook
