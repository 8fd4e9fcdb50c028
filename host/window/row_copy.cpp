/*
 * Builds the clipboard texts of the list's copy actions. Each public function picks a fixed set of
 * columns and passes it to joinedCells, which walks the given rows in the order passed. Each cell
 * is converted from the model's UTF-8 and stripped of control characters, so no field can add a
 * tab or a line break of its own.
 */
#include "host/window/row_copy.h"

#include <QStringList>

#include <initializer_list>

#include "host/results/column_spec.h"
#include "host/window/control_characters.h"
#include "host/window/result_table_model.h"
#include "host/window/text_convert.h"

namespace varnook {
namespace {

// For rows 4 then 1 with columns Title and Address, the result is "title of 4<tab>address of 4", a
// "\n", then "title of 1<tab>address of 1", with no trailing line break. An empty row list gives
// an empty string.
QString joinedCells(const ResultTableModel& model, const std::vector<int>& rows,
                    std::initializer_list<int> columns) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(rows.size()));
    for (const int row : rows) {
        QStringList cells;
        for (const int column : columns) {
            cells << withoutControlCharacters(qtText(model.cellText(row, column)));
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString addressesText(const ResultTableModel& model, const std::vector<int>& rows) {
    return joinedCells(model, rows, {AddressColumn});
}

QString titlesText(const ResultTableModel& model, const std::vector<int>& rows) {
    return joinedCells(model, rows, {TitleColumn});
}

QString rowsText(const ResultTableModel& model, const std::vector<int>& rows) {
    return joinedCells(model, rows, {TitleColumn, KindColumn, AddressColumn, EngineColumn});
}

}  // namespace varnook
