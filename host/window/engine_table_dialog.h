#pragma once

#include <QDialog>

#include "host/window/engine_table_model.h"

class QTableView;

namespace varnook {

// The per-engine table of the current search, beside the window: non-modal, so that it can
// stay open and follow the search while the user works in the window.
class EngineTableDialog : public QDialog {
    Q_OBJECT
public:
    explicit EngineTableDialog(QWidget* parent = nullptr);

    EngineTableModel& model() { return m_model; }
    QTableView* view() const { return m_view; }

private:
    EngineTableModel m_model;
    QTableView* m_view = nullptr;
};

}  // namespace varnook
