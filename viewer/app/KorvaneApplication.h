// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

namespace korvane::viewer {

// Korvane's application object. It names the program and is the last error
// boundary: an exception that escapes an event handler is shown in a message
// box and the event loop goes on.
class TKorvaneApplication : public QApplication {
    Q_OBJECT
public:
    TKorvaneApplication(int &argc, char **argv);

    // The name and the version "--version" prints, also before the
    // application object exists.
    static QString ProgramName();
    static QString VersionText();

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace korvane::viewer
