// SPDX-License-Identifier: MIT
#include "ComboRows.h"

#include <QComboBox>

namespace korvane::viewer {

void ShowScrollingRows(QComboBox &box, int rows)
{
    box.setMaxVisibleItems(rows);
    // The style sheet property answers the style's SH_ComboBox_Popup query
    // for this box alone; everything else is drawn by the style as before.
    box.setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

} // namespace korvane::viewer
