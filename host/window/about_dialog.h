#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace varnook {

// "关于 Varnook": the application icon, "Varnook 1.0 版", a second line, and "确定". Laid out in
// dialog units (235 x 55) with the dialog font.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const QIcon& icon, QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_version; }
    QLabel* secondLabel() const { return m_second; }
    QPushButton* okButton() const { return m_ok; }

private:
    QLabel* m_icon;
    QLabel* m_version;
    QLabel* m_second;
    QPushButton* m_ok;
};

}  // namespace varnook
