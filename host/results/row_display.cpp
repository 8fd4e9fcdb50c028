#include "host/results/row_display.h"

#include <algorithm>
#include <unordered_map>

namespace varnook {
namespace {

unsigned char lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool isLeadByte(unsigned char c) {
    return c >= 0x81 && c != 0xFF;
}

// Whether `needle` (folded) starts at `text[at]`, a character's first byte. Only single-byte
// characters fold: the second byte of a double-byte one is compared as it is.
bool matchesAt(std::string_view text, std::size_t at, std::string_view needle) {
    if (text.size() - at < needle.size()) {
        return false;
    }
    for (std::size_t i = 0; i < needle.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[at + i]);
        if (isLeadByte(c) && i + 1 < needle.size()) {
            if (text[at + i] != needle[i] || text[at + i + 1] != needle[i + 1]) {
                return false;
            }
            ++i;
        } else if (lower(c) != static_cast<unsigned char>(needle[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string foldAscii(std::string_view text) {
    std::string folded(text);
    // Only the bytes that stand for themselves: a trail byte of a double-byte character may
    // lie in 'A'..'Z' and must stay as it is.
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const auto c = static_cast<unsigned char>(folded[i]);
        if (isLeadByte(c) && i + 1 < folded.size()) {
            ++i;
        } else {
            folded[i] = static_cast<char>(lower(c));
        }
    }
    return folded;
}

bool holdsText(std::string_view text, std::string_view foldedNeedle) {
    if (foldedNeedle.empty()) {
        return true;
    }
    const auto first = static_cast<unsigned char>(foldedNeedle[0]);
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (lower(c) == first && matchesAt(text, at, foldedNeedle)) {
            return true;
        }
        at += isLeadByte(c) && at + 1 < text.size() ? 2 : 1;
    }
    return false;
}

void RowDisplay::update(const ResultList& list) {
    m_listRows = list.rowCount();
    m_shown.clear();
    m_shownOfList.clear();
    m_mergedRows.clear();
    if (showsAll()) {
        return;
    }
    const std::string needle = foldAscii(m_filter);
    m_shownOfList.assign(static_cast<std::size_t>(m_listRows), -1);
    std::unordered_map<std::string_view, int> shownOfAddress;
    for (int row = 0; row < m_listRows; ++row) {
        const std::string_view address = list.cellView(row, 2);
        if (!needle.empty() && !holdsText(list.cellView(row, 0), needle) &&
            !holdsText(address, needle)) {
            continue;
        }
        if (m_merge) {
            const auto [entry, isNew] =
                shownOfAddress.try_emplace(address, static_cast<int>(m_shown.size()));
            if (!isNew) {
                m_mergedRows[static_cast<std::size_t>(entry->second)].push_back(row);
                m_shownOfList[static_cast<std::size_t>(row)] = entry->second;
                continue;
            }
            m_mergedRows.emplace_back();
        }
        m_shownOfList[static_cast<std::size_t>(row)] = static_cast<int>(m_shown.size());
        m_shown.push_back(row);
    }
}

int RowDisplay::shownRow(int listRow) const {
    if (listRow < 0 || listRow >= m_listRows) {
        return -1;
    }
    return showsAll() ? listRow : m_shownOfList[static_cast<std::size_t>(listRow)];
}

std::string RowDisplay::engines(const ResultList& list, int row) const {
    std::string names(list.cellView(listRow(row), 3));
    if (!m_merge) {
        return names;
    }
    std::vector<std::string_view> seen{list.cellView(listRow(row), 3)};
    for (const int other : m_mergedRows[static_cast<std::size_t>(row)]) {
        const std::string_view name = list.cellView(other, 3);
        if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
            seen.push_back(name);
            names += ", ";
            names += name;
        }
    }
    return names;
}

}  // namespace varnook
