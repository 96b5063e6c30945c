// SPDX-License-Identifier: MIT
// Small helpers the windows of both programs share.
#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QString>

#include <exception>

class QFrame;
class QRect;
class QWidget;

namespace korvane {

// Shows the wait cursor for as long as it lives, also when an exception
// passes: for commands that block the window until they end.
class TWaitCursor {
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// The message of a caught exception as the windows show it (the library's
// messages are in the local 8-bit encoding).
inline QString ErrorText(const std::exception &e)
{
    return QString::fromLocal8Bit(e.what());
}

// A sunken one-pixel panel named name at geometry in parent, the frame
// around pictures (palette grids, previews).
QFrame *SunkenPanel(QWidget *parent, const QString &name, const QRect &geometry);

} // namespace korvane
