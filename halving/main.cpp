// SPDX-License-Identifier: MIT
// Bisectra: halves the frames of an SHP file. "bisectra [FILE]" puts FILE
// into the file field.
#include "Allocator.h"
#include "CommandLine.h"
#include "DataFolder.h"
#include "FileWrite.h"
#include "FormMain.h"
#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>

namespace {

const QString ProgramName = QStringLiteral("Bisectra");

void DescribeCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Bisectra keeps every second frame of an SHP sprite file."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The SHP file to put into the file field."),
                                 QStringLiteral("[FILE]"));
}

} // namespace

int main(int argc, char **argv)
{
    korvane::SetAllocatorThresholds();
    // A file size limit fails a save with its message instead of ending the program.
    korvane::IgnoreFileSizeSignal();
    const QString version = QString::fromLatin1(korvane::Version);
    korvane::AnswerHelpOrVersion(argc, argv, ProgramName, version, DescribeCommandLine);
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProgramName);
    QApplication::setApplicationVersion(version);
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.process(app); // unknown options end the program here
    const korvane::TDataFolder &data = korvane::DataFolderOfProcess();
    for (const std::string &problem : data.Copy.Problems)
        qWarning("bisectra: %s", problem.c_str());
    // "Browse" starts where the user is (TFrmMain::BrowseFolder), never in
    // the data folder, which may be hidden.
    korvane::halving::TFrmMain form;
    form.SetStartFile(parser.positionalArguments().value(0));
    form.show();
    return QApplication::exec();
}
