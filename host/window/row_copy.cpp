#include "host/window/row_copy.h"

#include <QStringList>

#include <initializer_list>

#include "host/window/result_table_model.h"
#include "host/window/text_convert.h"

namespace varnook {
namespace {

QString joinedCells(const ResultTableModel& model, const std::vector<int>& rows,
                    std::initializer_list<int> columns) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(rows.size()));
    for (const int row : rows) {
        QStringList cells;
        for (const int column : columns) {
            cells << withoutControls(fromCp936(model.cellText(row, column)));
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString withoutControls(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && !(u >= 0x7F && u <= 0x9F)) {
            kept += c;
        }
    }
    return kept;
}

QString addressesText(const ResultTableModel& model, const std::vector<int>& rows) {
    return joinedCells(model, rows, {2});
}

QString titlesText(const ResultTableModel& model, const std::vector<int>& rows) {
    return joinedCells(model, rows, {0});
}

QString rowsText(const ResultTableModel& model, const std::vector<int>& rows) {
    return joinedCells(model, rows, {0, 1, 2, 3});
}

}  // namespace varnook
