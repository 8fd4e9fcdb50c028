/*
 * Loads an engine plug-in with dlopen and binds its four entry points by symbol name; it also sets
 * or clears an environment variable for a scope and restores it afterwards. A failed load leaves
 * the pointers null and error() holding the reason, so callers must check loaded() before calling
 * any entry point.
 */
#include "tests/support/plugin_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace varnook::test {

PluginLibrary::PluginLibrary(const std::string& path) {
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at
    // the first call.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* text = dlerror();
        m_error = text ? text : "dlopen failed";
        return;
    }
    m_search = reinterpret_cast<decltype(m_search)>(dlsym(m_handle, "Search"));
    m_getSize = reinterpret_cast<decltype(m_getSize)>(dlsym(m_handle, "GetSize"));
    m_getData = reinterpret_cast<decltype(m_getData)>(dlsym(m_handle, "GetData"));
    m_isWeb = reinterpret_cast<decltype(m_isWeb)>(dlsym(m_handle, "IsWeb"));
    // A symbol that is missing leaves its pointer null, which makes loaded() false.
    if (!loaded()) {
        m_error = "an entry point is missing in " + path;
    }
}

PluginLibrary::~PluginLibrary() {
    if (m_handle) {
        dlclose(m_handle);
    }
}

std::string PluginLibrary::text(std::int32_t index, std::int32_t which) const {
    const char* data = m_getData(index, which);
    return data ? data : "";
}

ScopedEnvironment::ScopedEnvironment(std::string name, const char* value)
    : m_name(std::move(name)) {
    // The text from getenv is copied into m_previous before setenv can replace it.
    if (const char* previous = std::getenv(m_name.c_str())) {
        m_hadValue = true;
        m_previous = previous;
    }
    if (value) {
        setenv(m_name.c_str(), value, 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    if (m_hadValue) {
        setenv(m_name.c_str(), m_previous.c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

}  // namespace varnook::test
