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

}  // namespace varnook::frame
