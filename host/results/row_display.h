#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/results/result_list.h"

namespace varnook {

// Which rows of a ResultList are shown, and in what order: every row (the default), or only
// those whose title or address holds the filter text, and, when merging, one row per address
// (its first in list order), whose engine cell names every engine that found that address.
// Shown rows keep the list's order, so sorting stays the list's work. Recomputed by update()
// after every change of the list; costs O(rows) and allocates nothing when showing all.
class RowDisplay {
public:
    // UTF-8 text; empty: no filter. Letter case is ignored for ASCII letters.
    void setFilter(std::string filter) { m_filter = std::move(filter); }
    const std::string& filter() const { return m_filter; }
    void setMerge(bool merge) { m_merge = merge; }
    bool merge() const { return m_merge; }
    // Every list row shown as it stands.
    bool showsAll() const { return m_filter.empty() && !m_merge; }

    void update(const ResultList& list);

    int shownCount() const { return showsAll() ? m_listRows : static_cast<int>(m_shown.size()); }
    // The list row behind shown row `row` (in range).
    int listRow(int row) const { return showsAll() ? row : static_cast<int>(m_shown[row]); }
    // The shown row of list row `listRow`, or -1 when it is not shown.
    int shownRow(int listRow) const;
    // The engine cell of shown row `row`: with merging every engine of its address in list
    // order, ", " between them; otherwise the row's own.
    std::string engines(const ResultList& list, int row) const;

private:
    std::string m_filter;
    bool m_merge = false;
    int m_listRows = 0;
    std::vector<int> m_shown;        // list rows, top first
    std::vector<int> m_shownOfList;  // list row -> shown row or -1; empty when showing all
    // With merging: for each shown row, the other rows of its address that are shown with it.
    std::vector<std::vector<int>> m_mergedRows;
};

// Whether UTF-8 `text` holds `needle`, ASCII letters compared
// without case. `foldedNeedle` must already be lower case (foldAscii).
bool holdsText(std::string_view text, std::string_view foldedNeedle);
std::string foldAscii(std::string_view text);

}  // namespace varnook
