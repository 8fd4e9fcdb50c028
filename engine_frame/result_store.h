#pragma once

#include <cstddef>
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

private:
    std::vector<std::string> m_titles;
    std::vector<std::string> m_addresses;
};

}  // namespace varnook::frame
