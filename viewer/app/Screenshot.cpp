// SPDX-License-Identifier: MIT
// korvane-screenshot OUTPUT.png SPRITE [FRAME]: builds Korvane's main window
// over the data folders beside the executable, opens SPRITE, shows FRAME and
// writes a picture of the window as Qt draws it; runs on any Qt platform,
// including "offscreen". The README's screenshot is taken of the window on a
// virtual display instead (tools/screenshot.sh).
#include "DataFolders.h"
#include "FileActionHandler.h"
#include "FormMain.h"
#include "FrameView.h"
#include "KorvaneApplication.h"
#include "MainActions.h"
#include "Palette.h"

#include <QTimer>

#include <cstdio>

using namespace korvane::viewer;

namespace {

// Errors go to the terminal instead of a message box that would wait for a
// click nobody gives.
class TTerminalDialogs : public TQtMainDialogs {
public:
    using TQtMainDialogs::TQtMainDialogs;
    void ShowError(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

} // namespace

int main(int argc, char **argv)
{
    TKorvaneApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: korvane-screenshot OUTPUT.png SPRITE [FRAME]\n");
        return 2;
    }
    const TDataFolders folders = TDataFolders::OfApplication();
    TFrmMain window(folders, std::make_unique<TTerminalDialogs>(nullptr));
    window.show();
    if (!window.Files().OpenFile(args[2]))
        return 1;
    if (args.size() > 3)
        window.FrameView().ShowFrame(args[3].toInt());
    int status = 1;
    QTimer::singleShot(500, &app, [&] {
        status = window.grab().save(args[1]) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
