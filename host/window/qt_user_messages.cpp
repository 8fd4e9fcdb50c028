#include "host/window/qt_user_messages.h"

#include <algorithm>

namespace varnook {
namespace {

// Qt breaks lines at "\n"; a "\r" left in would show as a glyph in some fonts.
QString forDisplay(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

QtUserMessages::~QtUserMessages() {
    for (const QPointer<QMessageBox>& box : m_reports) {
        if (box) {
            box->done(QMessageBox::Ok);  // runs its `closed` through finished()
            delete box.data();
        }
    }
}

void QtUserMessages::inform(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, forDisplay(text), QMessageBox::Ok, owner);
    box.exec();
}

void QtUserMessages::report(const QString& caption, const QString& text,
                            std::function<void()> closed) {
    m_reports.erase(std::remove_if(m_reports.begin(), m_reports.end(),
                                   [](const QPointer<QMessageBox>& box) { return box.isNull(); }),
                    m_reports.end());
    // No owner, as a worker's report has none: it neither blocks the window nor closes with it.
    auto* box = new QMessageBox(QMessageBox::NoIcon, caption, forDisplay(text), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QObject::connect(box, &QDialog::finished, box, [closed = std::move(closed)](int) {
        if (closed) {
            closed();
        }
    });
    m_reports.emplace_back(box);
    box->show();
}

}  // namespace varnook
