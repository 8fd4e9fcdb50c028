#include "host/window_loader/shared_library.h"

#include <dlfcn.h>

namespace varnook {
namespace {

std::string lastDlError() {
    const char* text = dlerror();
    return text != nullptr ? text : "";
}

}  // namespace

void SharedLibrary::Close::operator()(void* handle) const {
    dlclose(handle);
}

SharedLibrary::SharedLibrary(const std::filesystem::path& path)
    : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
    if (!m_handle) {
        m_error = lastDlError();
    }
}

void* SharedLibrary::symbol(const char* name) {
    if (!m_handle) {
        return nullptr;
    }
    dlerror();  // a null symbol is told from a missing one only by dlerror
    void* address = dlsym(m_handle.get(), name);
    if (address == nullptr) {
        m_error = lastDlError();
    }
    return address;
}

}  // namespace varnook
