/*
 * Builds the four row actions for the result list's menus and wires them up. Opening calls the
 * callback given to the constructor. The three copy actions put text from the selected rows on the
 * clipboard through one shared helper, and the list's own copy key also triggers the address copy.
 * actions() enables all four only while a row is selected.
 */
#include "host/window/row_actions.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

#include "host/window/result_view.h"
#include "host/window/row_copy.h"
#include "host/window/window_texts.h"

namespace varnook {
namespace {

using RowsText = QString (*)(const ResultTableModel&, const std::vector<int>&);

// An empty selection does nothing, so the clipboard keeps its previous content.
void copySelected(const ResultView& view, const ResultTableModel& model, RowsText text) {
    const std::vector<int> rows = view.selectedRows();
    if (!rows.empty()) {
        QGuiApplication::clipboard()->setText(text(model, rows));
    }
}

}  // namespace

RowActions::RowActions(ResultView& view, const ResultTableModel& model, std::function<void()> open,
                       QObject* parent)
    : QObject(parent),
      m_view(view),
      m_model(model),
      m_open(new QAction(openRowMenuText(), this)),
      // Ctrl+C reaches the list itself (ResultView::copyRequested): as a window shortcut it
      // would take the keyword field's copy. The menu only names it.
      m_copyAddresses(new QAction(copyAddressMenuText() + QStringLiteral("\tCtrl+C"), this)),
      m_copyTitles(new QAction(copyTitleMenuText(), this)),
      m_copyRows(new QAction(copyRowsMenuText(), this)) {
    // The callback is moved into the lambda, which keeps it for as long as the connection lives.
    connect(m_open, &QAction::triggered, this, [open = std::move(open)] { open(); });
    connect(m_copyAddresses, &QAction::triggered, this, &RowActions::copyAddresses);
    connect(m_copyTitles, &QAction::triggered, this, &RowActions::copyTitles);
    connect(m_copyRows, &QAction::triggered, this, &RowActions::copyRows);
    connect(&view, &ResultView::copyRequested, this, &RowActions::copyAddresses);
}

void RowActions::copyAddresses() {
    copySelected(m_view, m_model, &addressesText);
}

void RowActions::copyTitles() {
    copySelected(m_view, m_model, &titlesText);
}

void RowActions::copyRows() {
    copySelected(m_view, m_model, &rowsText);
}

QList<QAction*> RowActions::actions() {
    const QList<QAction*> all{m_open, m_copyAddresses, m_copyTitles, m_copyRows};
    // The enabled state is refreshed only here, when the actions are fetched, so it reflects the
    // selection at that moment.
    const bool selected = !m_view.selectedRows().empty();
    for (QAction* action : all) {
        action->setEnabled(selected);
    }
    return all;
}

}  // namespace varnook
