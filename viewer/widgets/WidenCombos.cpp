// SPDX-License-Identifier: MIT
#include "WidenCombos.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace korvane::viewer {

bool IsIconComboBox(const QComboBox &box)
{
    if (box.isEditable())
        return false;
    for (int i = 0; i < box.count(); ++i)
        if (!box.itemIcon(i).isNull())
            return true;
    return false;
}

int WidenedListWidth(int boxWidth, const std::vector<int> &textWidths, int rows, int scrollBarWidth, int iconWidth)
{
    const int scrolls = static_cast<int>(textWidths.size()) > rows ? scrollBarWidth : 0;
    int width = boxWidth;
    for (int text : textWidths)
        width = std::max(width, text + iconWidth + ComboListMargin + scrolls);
    return width;
}

int ComboIconColumnWidth(const QComboBox &box)
{
    // The list's item drawing keeps the focus frame's margin and one pixel
    // on each side of the icon.
    const QWidget *view = box.view();
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return box.iconSize().width() + 2 * margin;
}

namespace {

int ScrollBarWidth(const QComboBox &box)
{
    const QWidget *view = box.view();
    return view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
}

int FrameWidthOf(const QWidget *widget)
{
    const auto *frame = qobject_cast<const QFrame *>(widget);
    return frame ? frame->frameWidth() : 0;
}

} // namespace

int ComboDrawnListWidth(const QComboBox &box)
{
    const QAbstractItemView *view = box.view();
    // The list sits in a framed popup window of the box's.
    const QWidget *popup = view->parentWidget();
    const int frames = 2 * view->frameWidth() + 2 * FrameWidthOf(popup);
    const int scrolls = box.count() > box.maxVisibleItems() ? ScrollBarWidth(box) : 0;
    // Every entry, not only those in view (as sizeHintForColumn measures).
    int widest = 0;
    for (int i = 0; i < box.count(); ++i)
        widest = std::max(
            widest, view->sizeHintForIndex(box.model()->index(i, box.modelColumn(), box.rootModelIndex())).width());
    return widest + frames + scrolls;
}

int ComboListWidth(const QComboBox &box)
{
    const QFontMetrics metrics(box.font());
    std::vector<int> texts;
    texts.reserve(static_cast<size_t>(box.count()));
    bool icons = false;
    for (int i = 0; i < box.count(); ++i) {
        texts.push_back(metrics.horizontalAdvance(box.itemText(i)));
        icons = icons || !box.itemIcon(i).isNull();
    }
    const int rule = WidenedListWidth(box.width(), texts, box.maxVisibleItems(), ScrollBarWidth(box),
                                      icons ? ComboIconColumnWidth(box) : 0);
    return std::max(rule, ComboDrawnListWidth(box));
}

std::optional<int> KeptOnScreenLeft(const QRect &list, const QRect &screen, int anchorRight)
{
    const int screenEnd = screen.x() + screen.width(); // one past the last column
    if (list.x() + list.width() < screenEnd)
        return std::nullopt;
    const int left = std::max(anchorRight - list.width() - 1, screen.x());
    // A list that ends inside the screen but starts off it (an anchor past the
    // edge) still has to come back in.
    return std::min(left, screenEnd - list.width());
}

TWidenCombos *TWidenCombos::Install(QApplication &app)
{
    if (auto *installed = app.findChild<TWidenCombos *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *filter = new TWidenCombos(&app);
    app.installEventFilter(filter);
    return filter;
}

TWidenCombos::TWidenCombos(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("WidenCombos"));
}

bool TWidenCombos::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the program passes here: the type test comes first.
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->windowType() != Qt::Popup)
        return false;
    // A combo box's list window is a popup child of the box; the show event
    // arrives before it appears, after the box has placed it.
    if (auto *box = qobject_cast<QComboBox *>(widget->parentWidget())) {
        if (IsIconComboBox(*box))
            WidenComboDropDown(*box, *widget);
        KeepListOnScreen(*widget, box);
    } else if (qobject_cast<QAbstractItemView *>(widget)) {
        KeepListOnScreen(*widget, widget->parentWidget());
    }
    return false;
}

void TWidenCombos::WidenComboDropDown(QComboBox &box, QWidget &list)
{
    const QPoint origin = box.mapToGlobal(QPoint(0, 0));
    m_lastComboRight = origin.x() + box.width();
    // Some styles already widen the list for its icons and move it back onto
    // the screen; it opens below the box's left edge again and is never made
    // narrower than that.
    QRect geometry = list.geometry();
    geometry.setWidth(std::max(ComboListWidth(box), geometry.width()));
    geometry.moveLeft(origin.x());
    list.setGeometry(geometry);
}

void TWidenCombos::KeepListOnScreen(QWidget &list, const QWidget *ownBox)
{
    const QWidget *anchor = ownBox ? ownBox : &list;
    QScreen *screen = anchor->screen();
    if (!screen)
        return;
    int anchorRight = m_lastComboRight;
    if (anchorRight == 0) // no box widened yet: line up with the list's own box
        anchorRight = anchor->mapToGlobal(QPoint(0, 0)).x() + anchor->width();
    const QRect geometry = list.geometry();
    if (const std::optional<int> left = KeptOnScreenLeft(geometry, screen->geometry(), anchorRight))
        list.move(*left, geometry.y());
}

} // namespace korvane::viewer
