#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnook::frame {

// A plug-in's results: two parallel lists of code page 936 texts, titles and addresses.
// Result i is (title i, address i); the engines append one of each per result.
class ResultStore {
public:
    void clear();
    void appendTitle(std::string_view text);
    void appendAddress(std::string_view text);

    // The number of results is the length of the title list.
    std::size_t size() const { return m_titles.size(); }
    const std::vector<std::string>& titles() const { return m_titles; }
    const std::vector<std::string>& addresses() const { return m_addresses; }

    // GetData's answer (engine_frame/engine_exports.h) from the stored texts, kept in one place
    // for a plug-in's exports and a definition run in the runner, which differ only in the
    // encoding of "错误": `wrongField` for a field selector other than 0 (title) and 1
    // (address); null for an index outside that field's list or an empty text; else the stored
    // text, valid until the store changes.
    const char* fieldText(std::int32_t index, std::int32_t which, const char* wrongField) const;

private:
    std::vector<std::string> m_titles;
    std::vector<std::string> m_addresses;
};

}  // namespace varnook::frame
