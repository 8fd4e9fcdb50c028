#pragma once

#include <QLineEdit>
#include <QWidget>

class QToolButton;

namespace varnook {

// The list's filter: a text field with a close button, under the list. Escape in the field
// closes the bar only (the window stays open); closing empties the filter.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    // Shows the bar with the focus in its field.
    void open();
    // Empties the field (filterChanged("")) and hides the bar.
    void close();

signals:
    void filterChanged(const QString& text);
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_field;
    QToolButton* m_closeButton;
};

}  // namespace varnook
