#pragma once

#include <QString>

#include <vector>

namespace varnook {

class ResultTableModel;

// What the list's copy actions put on the clipboard, from model rows in the order given: one
// line a row, the lines joined by "\n". A field never carries a control character (a page
// could hide a line feed or an escape sequence in one): they are left out.
QString addressesText(const ResultTableModel& model, const std::vector<int>& rows);
QString titlesText(const ResultTableModel& model, const std::vector<int>& rows);
// Title, kind, address and engine, separated by tabs.
QString rowsText(const ResultTableModel& model, const std::vector<int>& rows);

}  // namespace varnook
