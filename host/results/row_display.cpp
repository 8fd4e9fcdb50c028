/*
 * Decides which rows of a ResultList a view shows. update() scans the list once, keeping each row
 * whose title or address holds the ASCII-folded filter; with merging it keeps only the first kept
 * row of each address and records the later ones in m_mergedRows under that row's shown index. It
 * fills m_shown (shown row to list row) and m_shownOfList (list row to shown row), which
 * shownRow() and engines() read, so update() has to run after a list change before those are
 * asked. When showing all, nothing is built and both indices are the same number.
 */
#include "host/results/row_display.h"

#include <algorithm>
#include <unordered_map>

#include "host/results/column_spec.h"

namespace varnook {
namespace {

unsigned char lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Whether `needle` (folded) starts at `text[at]`.
bool matchesAt(std::string_view text, std::size_t at, std::string_view needle) {
    // Every caller passes an `at` below text.size(), so this subtraction does not wrap.
    if (text.size() - at < needle.size()) {
        return false;
    }
    for (std::size_t i = 0; i < needle.size(); ++i) {
        if (lower(static_cast<unsigned char>(text[at + i])) !=
            static_cast<unsigned char>(needle[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string foldAscii(std::string_view text) {
    // No byte of a longer UTF-8 sequence is ASCII, so every byte can be folded as it stands.
    std::string folded(text);
    for (char& c : folded) {
        c = static_cast<char>(lower(static_cast<unsigned char>(c)));
    }
    return folded;
}

bool holdsText(std::string_view text, std::string_view foldedNeedle) {
    if (foldedNeedle.empty()) {
        return true;
    }
    // A match of a well-formed needle in well-formed text can only start where a character
    // does, so every byte is a place to try.
    const auto first = static_cast<unsigned char>(foldedNeedle[0]);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (lower(static_cast<unsigned char>(text[at])) == first &&
            matchesAt(text, at, foldedNeedle)) {
            return true;
        }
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
    // Keys are views into the list's cells; they stay valid because the list does not change
    // during update().
    std::unordered_map<std::string_view, int> shownOfAddress;
    for (int row = 0; row < m_listRows; ++row) {
        const std::string_view address = list.cellView(row, AddressColumn);
        if (!needle.empty() && !holdsText(list.cellView(row, TitleColumn), needle) &&
            !holdsText(address, needle)) {
            continue;
        }
        if (m_merge) {
            // The first kept row of an address claims the shown index it is about to get; a later
            // duplicate only maps to it. For addresses A, B, A in rows 0, 1, 2 this gives m_shown
            // {0, 1}, m_mergedRows {{2}, {}} and m_shownOfList {0, 1, 0}.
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
    std::string names(list.cellView(listRow(row), EngineColumn));
    if (!m_merge) {
        return names;
    }
    std::vector<std::string_view> seen{list.cellView(listRow(row), EngineColumn)};
    // Engine names repeated among merged rows appear once: engines X, Y, X give "X, Y".
    for (const int other : m_mergedRows[static_cast<std::size_t>(row)]) {
        const std::string_view name = list.cellView(other, EngineColumn);
        if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
            seen.push_back(name);
            names += ", ";
            names += name;
        }
    }
    return names;
}

}  // namespace varnook
