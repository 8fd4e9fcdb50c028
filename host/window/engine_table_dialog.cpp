/*
 * Builds the non-modal per-engine table window: a read-only table view over the dialog's own
 * EngineTableModel, where a click selects whole rows. Its column widths come from the font, so
 * that each caption and each state word fits whole.
 */
#include "host/window/engine_table_dialog.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "host/window/window_texts.h"

namespace varnook {

EngineTableDialog::EngineTableDialog(QWidget* parent) : QDialog(parent), m_model(this) {
    setWindowTitle(engineTableTitle());
    m_view = new QTableView(this);
    m_view->setModel(&m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const int charWidth = fontMetrics().averageCharWidth();
    // Base widths in average character widths for the first five columns. The sixth column
    // (Outcome) gets none and takes the remaining room, because the last section stretches.
    const int widths[] = {12, 24, 8, 8, 9};
    // The widest of a column's fixed texts (its caption, each state's word) fits whole in
    // every language: an English state is longer than its Chinese one.
    const QFontMetrics header = m_view->horizontalHeader()->fontMetrics();
    // With a 7-pixel average character, the padding is 28 pixels.
    const int padding = 4 * charWidth;
    int stateWidth = 0;
    // Measured with the view's font, since the cells show these words, while captions use the
    // header's font.
    for (const EngineState state :
         {EngineState::Running, EngineState::Done, EngineState::Failed, EngineState::Stopped,
          EngineState::LeftOut, EngineState::Skipped}) {
        stateWidth =
            std::max(stateWidth, m_view->fontMetrics().horizontalAdvance(engineStateText(state)));
    }
    for (int column = 0; column < static_cast<int>(std::size(widths)); ++column) {
        // Each column takes the larger of its base width and its caption plus padding. With
        // 7-pixel characters, column 2 starts at 56 pixels, so a caption 40 pixels wide needs 68,
        // which wins.
        int width = std::max(widths[column] * charWidth,
                             header.horizontalAdvance(engineTableHeader(column)) + padding);
        if (column == EngineTableModel::State) {
            width = std::max(width, stateWidth + padding);
        }
        m_view->setColumnWidth(column, width);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_view);
    // The window opens 100 average characters wide and 26 row heights tall, using the same row
    // height set on the view.
    resize(100 * charWidth, 26 * (fontMetrics().height() + 6));
}

}  // namespace varnook
