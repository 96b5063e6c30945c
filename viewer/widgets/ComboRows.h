// SPDX-License-Identifier: MIT
#pragma once

class QComboBox;

namespace korvane::viewer {

// Makes the drop-down list of box show rows entries and scroll through the
// rest, on every Qt style: some styles (Fusion among them) open a menu-like
// list as long as all entries and ignore maxVisibleItems; box asks its style
// for the plain scrolling list instead.
void ShowScrollingRows(QComboBox &box, int rows);

} // namespace korvane::viewer
