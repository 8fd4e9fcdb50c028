#include "window_app.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace varnook {

int runWindowApp(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QString::fromUtf8("Brisma V1.0.1 【Lumeno版】"));
    auto* layout = new QVBoxLayout(&dialog);  // owned by the dialog
    layout->addWidget(new QLabel(QStringLiteral("Varnook"), &dialog));
    dialog.show();
    return app.exec();
}

}  // namespace varnook
