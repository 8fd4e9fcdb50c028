/*
 * Builds the fixed-size About box. The labels and the button are children of the dialog, and every
 * position and size is given in dialog units measured from the dialog font.
 */
#include "host/window/about_dialog.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "host/window/dialog_font.h"
#include "host/window/dialog_units.h"
#include "host/window/window_texts.h"

namespace varnook {

AboutDialog::AboutDialog(const QIcon& icon, QWidget* parent)
    : QDialog(parent),
      m_icon(new QLabel(this)),
      m_version(new QLabel(aboutVersionText(), this)),
      m_second(new QLabel(aboutNoticeText(), this)),
      m_ok(new QPushButton(okButtonText(), this)) {
    setFont(dialogFont());
    setWindowTitle(aboutTitle());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The units are measured after setFont, so the sizes follow the font the dialog actually uses.
    const DialogUnits units(font());
    setFixedSize(units.x(235), units.y(55));

    // The icon stays at 32 by 32 pixels whatever the font; only its position scales with the
    // units.
    m_icon->setPixmap(icon.pixmap(32, 32));
    m_icon->setGeometry(units.x(11), units.y(17), 32, 32);
    m_version->setGeometry(units.rect(40, 10, 119, 8));
    m_second->setGeometry(units.rect(40, 25, 135, 8));
    m_ok->setGeometry(units.rect(178, 7, 50, 14));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace varnook
