#pragma once

#include <QMessageBox>
#include <QPointer>

#include <vector>

#include "host/window/user_messages.h"

namespace varnook {

// UserMessages as QMessageBox: inform() runs a window-modal box, report() shows an ownerless,
// non-modal one. Boxes of report() still open when this object goes are closed with it.
class QtUserMessages : public UserMessages {
public:
    QtUserMessages() = default;
    ~QtUserMessages() override;
    QtUserMessages(const QtUserMessages&) = delete;
    QtUserMessages& operator=(const QtUserMessages&) = delete;

    void inform(QWidget* owner, const QString& caption, const QString& text) override;
    void report(const QString& caption, const QString& text, std::function<void()> closed) override;

private:
    std::vector<QPointer<QMessageBox>> m_reports;
};

}  // namespace varnook
