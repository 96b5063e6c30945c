// SPDX-License-Identifier: MIT
// Korvane: the sprite viewer and converter. Takes no arguments.
#include "Application.h"
#include "DataFolder.h"
#include "DataFolders.h"
#include "FormMain.h"

#include <QtGlobal>

int main(int argc, char **argv)
{
    using namespace korvane::viewer;
    TKorvaneApplication app(argc, argv);
    // A user data folder that could not be filled is used as far as it got.
    for (const std::string &problem : korvane::DataFolderOfProcess().Copy.Problems)
        qWarning("korvane: %s", problem.c_str());
    const TDataFolders folders = TDataFolders::OfApplication();
    TFrmMain window(folders);
    window.show();
    return app.exec();
}
