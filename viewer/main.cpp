// SPDX-License-Identifier: MIT
// Korvane: the sprite viewer and converter. Takes no arguments.
#include "Application.h"
#include "DataFolders.h"
#include "FormMain.h"

int main(int argc, char **argv)
{
    using namespace korvane::viewer;
    TKorvaneApplication app(argc, argv);
    const TDataFolders folders = TDataFolders::OfApplication();
    TFrmMain window(folders);
    window.show();
    return app.exec();
}
