// SPDX-License-Identifier: MIT
// The open dialog's list of folders and sprite files: the items with their
// thumbnail cache (TOpenListModel), the one reused sprite and renderer that
// make thumbnails (TThumbnailMaker) and the item painter of the thumbnail
// view (TThumbnailDelegate).
#pragma once

#include "Render.h"
#include "SHP.h"

#include <QAbstractListModel>
#include <QImage>
#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::viewer {

enum class TOpenItemKind { Folder, SpriteFile };

// One entry of the list, fixed when the list is built.
struct TOpenListItem {
    TOpenItemKind Kind = TOpenItemKind::Folder;
    QString Caption;     // the entry's name as the file system gives it; ".." for the parent
    int ImageIndex = -1; // sprite files: 0, 1, 2, ... in list order (the cache slot); folders: -1
    bool Visible = true; // false once the file turned out not to be a sprite
};

// One slot of the thumbnail cache.
struct TThumbnail {
    bool Made = false; // empty slot until the item is first drawn
    QImage Image;      // null: nothing to draw but the checker
    QString Error;     // why the file could not be loaded; shown as the item's tooltip
};

// The items of the list and one thumbnail slot per sprite-file item. Roles:
// DisplayRole the caption, ToolTipRole a thumbnail's load error, KindRole the
// TOpenItemKind as int, ImageIndexRole the image index.
class TOpenListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int ImageIndexRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;

    // Replaces every item; the thumbnail cache gets one empty slot per
    // sprite-file item (every earlier thumbnail is released).
    void SetItems(std::vector<TOpenListItem> items);
    // No items and no thumbnails.
    void Clear() { SetItems({}); }

    int Count() const { return static_cast<int>(m_items.size()); }
    const TOpenListItem &Item(int row) const { return m_items[static_cast<size_t>(row)]; }
    int ThumbnailCount() const { return static_cast<int>(m_thumbnails.size()); }
    const TThumbnail &Thumbnail(int slot) const { return m_thumbnails[static_cast<size_t>(slot)]; }
    // Fills a slot; the item's tooltip follows the error.
    void SetThumbnail(int row, TThumbnail thumbnail);
    // Empties every slot of the cache (the slots stay).
    void FreeThumbnails();
    // Marks an item invisible and emits ItemHidden (queued to the view, so a
    // paint event never changes the view's layout while it draws).
    void HideItem(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

signals:
    void ItemHidden(int row);

private:
    std::vector<TOpenListItem> m_items;
    std::vector<TThumbnail> m_thumbnails;
};

// Makes thumbnails with one sprite, made at the first thumbnail and reused for
// every one after it, loaded in one-frame mode (TLoadOptions::OneFrame: frame
// 0 and, where the sprite has shadow frames, its shadow frame), and drawn by
// a renderer of its own.
class TThumbnailMaker {
public:
    TThumbnailMaker();
    ~TThumbnailMaker();

    // The picture of frame 0 over its shadow, shadows transparent, with the
    // automatic palette from paletteDir unless the file brought its own. A
    // null image when frame 0 has no area or the sprite has no frames.
    // ESpriteError (EFileError, ...) when the file can't be read, and
    // ESpriteError "Not an SHP file that Korvane can read." when no reader
    // accepts it.
    QImage Make(const std::string &path, const std::string &paletteDir);
    // How many thumbnails were asked for since construction.
    int MadeCount() const { return m_madeCount; }
    bool HasSprite() const { return m_sprite.has_value(); }
    // The most pixel memory a load or a picture of the next thumbnails may
    // ask for (DefaultPixelMemoryLimit unless set); more is the file's error.
    void SetPixelMemoryLimit(uint64_t bytes) { m_pixelLimit = bytes; }

private:
    std::optional<TSHP> m_sprite;
    TRenderer m_renderer;
    int m_madeCount = 0;
    uint64_t m_pixelLimit = DefaultPixelMemoryLimit;
};

// Paints one cell of the thumbnail view: background, selection, border and a
// caption of up to three lines, with the picture drawn by the owner's
// callback in the image rectangle. Nothing thrown by the callback leaves the
// paint event.
class TThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The cell of the view's grid and the item drawn inside it.
    static constexpr QSize CellSize{100, 120};
    static constexpr QSize ItemSize{96, 116};

    using TDrawImage = std::function<void(QPainter &painter, int row, const QRect &imageRect)>;
    TThumbnailDelegate(TDrawImage drawImage, QObject *parent = nullptr);

    // Where the picture of an item whose cell starts at itemRect lies.
    static QRect ImageRect(const QRect &itemRect, const QFontMetrics &metrics);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TDrawImage m_drawImage;
};

} // namespace korvane::viewer
