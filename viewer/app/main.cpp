// SPDX-License-Identifier: MIT
// Korvane: the sprite viewer and converter. "korvane [FILE]" opens FILE at
// start.
#include "Allocator.h"
#include "CommandLine.h"
#include "DataFolder.h"
#include "DataFolders.h"
#include "FileActionHandler.h"
#include "FileWrite.h"
#include "FormMain.h"
#include "KorvaneApplication.h"

#include <QCommandLineParser>
#include <QtGlobal>

namespace {

void DescribeCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Korvane shows, recolours and converts SHP sprite files."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The SHP file to open at start."),
                                 QStringLiteral("[FILE]"));
}

} // namespace

int main(int argc, char **argv)
{
    korvane::SetAllocatorThresholds();
    // A file size limit fails a save with its message instead of ending the program.
    korvane::IgnoreFileSizeSignal();
    using namespace korvane::viewer;
    korvane::AnswerHelpOrVersion(argc, argv, TKorvaneApplication::ProgramName(), TKorvaneApplication::VersionText(),
                                 DescribeCommandLine);
    TKorvaneApplication app(argc, argv);
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.process(app); // unknown options end the program here
    // A user data folder that could not be filled is used as far as it got.
    for (const std::string &problem : korvane::DataFolderOfProcess().Copy.Problems)
        qWarning("korvane: %s", problem.c_str());
    const TDataFolders folders = TDataFolders::OfApplication();
    TFrmMain window(folders);
    window.show();
    window.Files().OpenStartFile(parser.positionalArguments().value(0));
    return app.exec();
}
