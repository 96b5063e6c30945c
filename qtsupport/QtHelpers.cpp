// SPDX-License-Identifier: MIT
#include "QtHelpers.h"

#include <QFrame>

namespace korvane {

// The parent given to the constructor owns the panel and deletes it; the geometry is fixed here,
// with no layout involved.
QFrame *SunkenPanel(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setGeometry(geometry);
    return panel;
}

} // namespace korvane
