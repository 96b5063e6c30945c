// SPDX-License-Identifier: MIT
#include "KorvaneApplication.h"

#include "Icons.h"
#include "QtHelpers.h"
#include "Version.h"
#include "WidenCombos.h"

#include <QMessageBox>

namespace korvane::viewer {

// Gives Qt the program's name, version and icon, and wraps event delivery so that exceptions end
// in a message box. The name and version come from static methods, which the constructor and the
// error boxes share.
TKorvaneApplication::TKorvaneApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(ProgramName());
    setApplicationVersion(VersionText());
    setDesktopFileName(QStringLiteral("korvane"));
    setWindowIcon(Icons::Application());
    // Before any window exists, so that every drop-down list is seen.
    korvane::viewer::TWidenCombos::Install(*this);
}

QString TKorvaneApplication::ProgramName()
{
    return QStringLiteral("Korvane");
}

QString TKorvaneApplication::VersionText()
{
    return QString::fromLatin1(korvane::Version);
}

bool TKorvaneApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        QMessageBox::critical(activeWindow(), ProgramName(), ErrorText(e));
    } catch (...) {
        QMessageBox::critical(activeWindow(), ProgramName(), QStringLiteral("Unknown error."));
    }
    // Reached only after an exception: the event is reported as not handled, and the loop
    // continues once the box is closed.
    return false;
}

} // namespace korvane::viewer
