// SPDX-License-Identifier: MIT
// Bisectra: halves the frames of an SHP file.
#include "FormMain.h"
#include "Version.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bisectra"));
    QApplication::setApplicationVersion(QString::fromLatin1(korvane::Version));
    korvane::halving::TFrmMain form;
    form.show();
    return QApplication::exec();
}
