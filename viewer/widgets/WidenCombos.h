// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QRect>

#include <optional>
#include <vector>

class QApplication;
class QComboBox;
class QWidget;

// Drop-down lists with icons that open as wide as their widest entry, and
// drop-down lists that stay on the screen. One application-wide event filter
// does it for every window, without any window taking part: installed once
// before the first window exists, it watches the drop-down lists being shown.

namespace korvane::viewer {

// Added to the widest entry's text.
inline constexpr int ComboListMargin = 8;

// A combo box whose list gets widened: not editable (a box the user types
// into, such as a folder box, keeps its list) and with an icon on at least
// one entry.
bool IsIconComboBox(const QComboBox &box);

// The list width for a box boxWidth wide whose entries' texts are textWidths
// wide, each after an icon column iconWidth wide (0: no icons): the widest
// text + iconWidth + ComboListMargin, + scrollBarWidth when there are more
// entries than rows (the list then scrolls); never less than boxWidth.
int WidenedListWidth(int boxWidth, const std::vector<int> &textWidths, int rows, int scrollBarWidth, int iconWidth = 0);

// The width a list row gives its icon when the box has icons: the box's icon
// size and the margin the list's item drawing puts on either side of it.
int ComboIconColumnWidth(const QComboBox &box);

// The list width box's entries need as its list draws them: the widest
// entry as the list's item drawing measures it (icon, text and the style's
// margins around them), + the list's frames, + the scroll bar when the list
// scrolls.
int ComboDrawnListWidth(const QComboBox &box);

// The larger of WidenedListWidth for a box (texts measured in the box's font,
// the icon column ComboIconColumnWidth when an entry has an icon, rows its
// maxVisibleItems, the scroll bar width its style's) and ComboDrawnListWidth:
// no entry is cut, whatever the style adds around it.
int ComboListWidth(const QComboBox &box);

// The left edge a list window of rectangle list (screen coordinates) must move
// to, or none when it may stay. It moves when it reaches the right edge of
// screen: so that it ends one pixel left of anchorRight (the right edge of
// the box widened last, or of the list's own box before any was widened),
// and no further left than the screen's left edge.
std::optional<int> KeptOnScreenLeft(const QRect &list, const QRect &screen, int anchorRight);

// The event filter. Sees the show event of every popup window: the list of a
// combo box with icons is placed at the box's left edge and made
// ComboListWidth wide, or kept as wide as the style made it when that is
// wider; then every combo box list and every other list popup is kept on the
// screen of its box.
class TWidenCombos : public QObject {
    Q_OBJECT
public:
    // Installs the filter on the application once (later calls do nothing)
    // and returns it; it is the application's child and is removed with it.
    static TWidenCombos *Install(QApplication &app);

    // Right edge, in screen x coordinates, of the combo box widened last;
    // 0 until one is widened.
    int LastComboRight() const { return m_lastComboRight; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TWidenCombos(QObject *parent);
    void WidenComboDropDown(QComboBox &box, QWidget &list);
    void KeepListOnScreen(QWidget &list, const QWidget *ownBox);

    int m_lastComboRight = 0;
};

} // namespace korvane::viewer
