#include "engine_frame/result_store.h"

namespace varnook::frame {

void ResultStore::clear() {
    // Swap with empties so that a huge earlier search gives its memory back.
    std::vector<std::string>().swap(m_titles);
    std::vector<std::string>().swap(m_addresses);
}

void ResultStore::appendTitle(std::string_view text) {
    m_titles.emplace_back(text);
}

void ResultStore::appendAddress(std::string_view text) {
    m_addresses.emplace_back(text);
}

const char* ResultStore::fieldText(std::int32_t index, std::int32_t which,
                                   const char* wrongField) const {
    if (which != 0 && which != 1) {
        return wrongField;
    }
    const std::vector<std::string>& list = which == 0 ? m_titles : m_addresses;
    // An index outside the list is outside the contract; it gets the empty text (null).
    if (index < 0 || static_cast<std::size_t>(index) >= list.size() || list[index].empty()) {
        return nullptr;
    }
    return list[index].c_str();
}

}  // namespace varnook::frame
