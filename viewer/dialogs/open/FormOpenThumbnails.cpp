// SPDX-License-Identifier: MIT
// The pictures of the open dialog's list: folder pictures, and thumbnails
// asked of the worker the first time a sprite-file item is painted, cached
// until the list is rebuilt or the cache's bound drops them.
#include "FormOpen.h"

#include "PNGHelpers.h"

#include <QPainter>

namespace korvane::viewer {

namespace {

// Draws picture into rect as FitRect places it: natural size when it fits,
// otherwise scaled down keeping its proportions; centred.
void DrawFitted(QPainter &painter, const QRect &rect, const QImage &picture)
{
    if (picture.isNull())
        return;
    const TRect cell{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    const TRect placed = FitRect(cell, picture.width(), picture.height());
    const QRect target(placed.Left, placed.Top, placed.Width(), placed.Height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != picture.size());
    painter.drawImage(target, picture);
    painter.restore();
}

} // namespace

void TFrmOpen::SHPListItemImageDraw(QPainter &painter, int row, const QRect &rect)
{
    try {
        if (row < 0 || row >= m_items.Count())
            return;
        const TOpenListItem &item = m_items.Item(row);
        if (item.Kind == TOpenItemKind::Folder) {
            DrawFitted(painter, rect, m_folderPictures[item.Caption == QLatin1String("..") ? 1 : 0]);
            return;
        }
        if (item.Kind == TOpenItemKind::Archive) {
            DrawFitted(painter, rect, m_folderPictures[2]);
            return;
        }
        if (!item.Visible || item.ImageIndex < 0 || item.ImageIndex >= m_items.ThumbnailCount())
            return;
        const QRect checker(QPoint(0, 0), rect.size().boundedTo(m_checkerBackground.size()));
        painter.drawImage(rect.topLeft(), m_checkerBackground, checker);
        const TThumbnail &thumbnail = m_items.Thumbnail(item.ImageIndex);
        if (thumbnail.Made)
            DrawFitted(painter, rect, thumbnail.Image);
        else
            m_thumbnails.Request(item.ImageIndex, PathInFolder(item.NameInPath()));
    } catch (...) {
        // Nothing leaves a paint event; the item keeps an empty picture.
    }
}

void TFrmOpen::ThumbnailMade(int slot, const TThumbnailResult &result)
{
    const int row = m_items.RowOfSlot(slot);
    if (row < 0)
        return;
    if (!result.IsSprite) {
        m_items.HideItem(row);
        return;
    }
    TThumbnail thumbnail;
    thumbnail.Made = true;
    thumbnail.Image = result.Image;
    thumbnail.Error = result.Error;
    m_items.SetThumbnail(row, std::move(thumbnail));
    // The cells on screen stay; without a view on screen, the one just made.
    const auto [first, last] = RowsOnScreen();
    if (last < first)
        m_items.TrimThumbnails(row, row);
    else
        m_items.TrimThumbnails(first, last);
}

bool TFrmOpen::WaitForThumbnails(int timeoutMs)
{
    return m_thumbnails.WaitForIdle(timeoutMs);
}

std::pair<int, int> TFrmOpen::RowsOnScreen() const
{
    if (!SHPList->isVisible() || m_items.Count() == 0)
        return {0, -1};
    // The cells are laid out in row order, left to right and top to bottom.
    const QRect area = SHPList->viewport()->rect();
    // The first cell of the top line: the top left point may lie in the space
    // between two lines of cells, so look right along it and then lower.
    int first = -1;
    for (int y = area.top() + 1; first < 0 && y < area.bottom(); y += TThumbnailDelegate::CellSize.height() / 4)
        for (int x = area.left() + 1; first < 0 && x < area.right(); x += TThumbnailDelegate::CellSize.width() / 4)
            if (const QModelIndex at = SHPList->indexAt(QPoint(x, y)); at.isValid())
                first = at.row();
    if (first < 0)
        return {0, -1};
    const int last = m_items.Count() - 1;
    for (int y = area.bottom() - 1; y > area.top(); y -= TThumbnailDelegate::CellSize.height() / 2) {
        // The last cell of the bottom line may be missing: look left along it.
        for (int x = area.right() - 1; x > area.left(); x -= TThumbnailDelegate::CellSize.width() / 2) {
            const QModelIndex at = SHPList->indexAt(QPoint(x, y));
            if (at.isValid())
                return {first, at.row()};
        }
    }
    return {first, last};
}

void TFrmOpen::FreeThumbnails()
{
    m_items.FreeThumbnails();
}

} // namespace korvane::viewer
