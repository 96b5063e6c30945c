// SPDX-License-Identifier: MIT
// Bisectra: halves the frames of an SHP file.
#include "DataFolder.h"
#include "FormMain.h"
#include "Version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bisectra"));
    QApplication::setApplicationVersion(QString::fromLatin1(korvane::Version));
    const korvane::TDataFolder &data = korvane::DataFolderOfProcess();
    for (const std::string &problem : data.Copy.Problems)
        qWarning("bisectra: %s", problem.c_str());
    korvane::halving::TFrmMain form;
    // "Browse" starts in the sample sprites of the data folder.
    const QString samples = QFile::decodeName(QByteArray::fromStdString(data.Path + "SHPs"));
    if (QDir(samples).exists())
        form.OpenDialog->setDirectory(samples);
    form.show();
    return QApplication::exec();
}
