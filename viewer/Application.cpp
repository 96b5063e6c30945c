// SPDX-License-Identifier: MIT
#include "Application.h"

#include "Icons.h"
#include "Version.h"

#include <QMessageBox>

namespace korvane::viewer {

TKorvaneApplication::TKorvaneApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Korvane"));
    setApplicationVersion(QString::fromLatin1(korvane::Version));
    setDesktopFileName(QStringLiteral("korvane"));
    setWindowIcon(Icons::Application());
}

// An exception that leaves an event handler is caught here, before it can unwind through Qt's
// event loop, which does not support that. The user gets a message box and the program keeps
// running.
bool TKorvaneApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        QMessageBox::critical(activeWindow(), QStringLiteral("Korvane"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(activeWindow(), QStringLiteral("Korvane"), QStringLiteral("Unknown error."));
    }
    // Reached only after an exception: the event is reported as not handled.
    return false;
}

} // namespace korvane::viewer
