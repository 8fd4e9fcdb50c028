#pragma once

#include <QObject>

#include <functional>

class QAction;

namespace varnook {

class ResultTableModel;
class ResultView;

// The row menu's own entries: open (as a double-click does) and the copies of the selected
// rows, which are enabled only while rows are selected. Ctrl+C in the list copies the
// addresses.
class RowActions : public QObject {
    Q_OBJECT
public:
    // `open` carries out the double-click action. The view and model must outlive this.
    RowActions(ResultView& view, const ResultTableModel& model, std::function<void()> open,
               QObject* parent);

    void copyAddresses();
    void copyTitles();
    void copyRows();

    // In menu order; enabled as the selection now stands.
    QList<QAction*> actions();

private:
    ResultView& m_view;
    const ResultTableModel& m_model;
    QAction* m_open;
    QAction* m_copyAddresses;
    QAction* m_copyTitles;
    QAction* m_copyRows;
};

}  // namespace varnook
