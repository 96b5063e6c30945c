// SPDX-License-Identifier: MIT
// The pictures of the open dialog's list: folder pictures, and thumbnails made
// the first time a sprite-file item is painted and kept until the list is
// rebuilt.
#include "FormOpen.h"

#include "Detect.h"
#include "PNGHelpers.h"
#include "SHP.h"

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
        if (!item.Visible || item.ImageIndex < 0 || item.ImageIndex >= m_items.ThumbnailCount())
            return;
        if (!m_items.Thumbnail(item.ImageIndex).Made) {
            bool sprite = true;
            try {
                sprite = IsSHP(ToLibraryPath(PathInFolder(item.Caption)));
            } catch (const std::exception &) {
                // A file that can't be opened: MakeThumbnail records why.
            }
            if (!sprite) {
                m_items.HideItem(row);
                return;
            }
            MakeThumbnail(row);
        }
        const QRect checker(QPoint(0, 0), rect.size().boundedTo(m_checkerBackground.size()));
        painter.drawImage(rect.topLeft(), m_checkerBackground, checker);
        DrawFitted(painter, rect, m_items.Thumbnail(item.ImageIndex).Image);
    } catch (...) {
        // Nothing leaves a paint event; the item keeps an empty picture.
    }
}

void TFrmOpen::MakeThumbnail(int row)
{
    TThumbnail thumbnail;
    thumbnail.Made = true;
    try {
        thumbnail.Image = m_thumbnailMaker.Make(ToLibraryPath(PathInFolder(m_items.Item(row).Caption)),
                                                ToLibraryPath(m_folders.PaletteDir));
    } catch (const std::exception &e) {
        thumbnail.Error = QString::fromLocal8Bit(e.what());
    }
    m_items.SetThumbnail(row, std::move(thumbnail));
}

void TFrmOpen::FreeThumbnails()
{
    m_items.FreeThumbnails();
}

} // namespace korvane::viewer
