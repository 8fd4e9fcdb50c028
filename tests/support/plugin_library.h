#pragma once

#include <cstdint>
#include <string>

namespace varnook::test {

// A built engine plug-in, loaded for the test's scope, with its four entry points bound.
class PluginLibrary {
public:
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // False when the library did not load or lacks an entry point; error() says why.
    bool loaded() const { return m_search && m_getSize && m_getData && m_isWeb; }
    const std::string& error() const { return m_error; }

    std::int32_t search(const char* keyword) const { return m_search(keyword); }
    std::int32_t getSize() const { return m_getSize(); }
    const char* getData(std::int32_t index, std::int32_t which) const {
        return m_getData(index, which);
    }
    std::int32_t isWeb() const { return m_isWeb(); }

    // GetData copied, with null read as the empty text.
    std::string text(std::int32_t index, std::int32_t which) const;

private:
    void* m_handle = nullptr;
    std::string m_error;
    std::int32_t (*m_search)(const char*) = nullptr;
    std::int32_t (*m_getSize)() = nullptr;
    const char* (*m_getData)(std::int32_t, std::int32_t) = nullptr;
    std::int32_t (*m_isWeb)() = nullptr;
};

// Sets the environment variable for the scope and restores what was there before.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    bool m_hadValue = false;
    std::string m_previous;
};

}  // namespace varnook::test
