#include "host/window/engine_table_dialog.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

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
    const int widths[] = {12, 24, 8, 8, 9};
    for (int column = 0; column < static_cast<int>(std::size(widths)); ++column) {
        m_view->setColumnWidth(column, widths[column] * charWidth);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_view);
    resize(100 * charWidth, 26 * (fontMetrics().height() + 6));
}

}  // namespace varnook
