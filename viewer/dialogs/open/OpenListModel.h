// SPDX-License-Identifier: MIT
// The open dialog's list of folders and sprite files: the items with their
// thumbnail cache (TOpenListModel) and the item painter of the thumbnail view
// (TThumbnailDelegate). The thumbnails are made by TThumbnailWorker.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

namespace korvane::viewer {

// Archive: an archive file, or an archive inside one, entered as a folder.
// Entry: an entry of an archive that is not a sprite (a palette, an INI
// file, ...), listed greyed with its type; it can't be opened.
enum class TOpenItemKind { Folder, SpriteFile, Archive, Entry };

// One entry of the list, fixed when the list is built.
struct TOpenListItem {
    TOpenItemKind Kind = TOpenItemKind::Folder;
    QString Caption;     // the entry's name as the file system gives it; ".." for the parent
    int ImageIndex = -1; // sprite files: 0, 1, 2, ... in list order (the cache slot); folders: -1
    bool Visible = true; // false once the file turned out not to be a sprite
    // The name the item has in a path when it differs from the caption: an
    // archive entry without a name is "1A2B3C4D (TS sprite)" in the list and
    // its ID in a path. Empty: the caption.
    QString PathName = {};

    const QString &NameInPath() const { return PathName.isEmpty() ? Caption : PathName; }
};

// One slot of the thumbnail cache.
struct TThumbnail {
    bool Made = false; // empty slot until the worker delivers it (or after it was dropped)
    QImage Image;      // null: nothing to draw but the checker
    QString Error;     // why the file could not be loaded; shown as the item's tooltip
};

// The items of the list and one thumbnail slot per sprite-file item, the
// thumbnail cache. Roles: DisplayRole the caption, ToolTipRole a thumbnail's
// load error, KindRole the TOpenItemKind as int, ImageIndexRole the image
// index. Changed on the GUI thread only.
//
// The cache holds at most ThumbnailMemoryLimit bytes of pictures beyond those
// of the rows on screen: TrimThumbnails drops the pictures farthest from them
// first, and a dropped slot is empty again (made anew when it is painted).
class TOpenListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int ImageIndexRole = Qt::UserRole + 2;
    static constexpr qsizetype DefaultThumbnailMemory = qsizetype(32) << 20;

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
    // The row of sprite-file slot, -1 when there is none.
    int RowOfSlot(int slot) const;
    // Fills a slot; the item's picture and tooltip follow (dataChanged).
    void SetThumbnail(int row, TThumbnail thumbnail);
    // Empties every slot of the cache (the slots stay).
    void FreeThumbnails();
    // The bytes of the cached pictures, and their bound.
    qsizetype ThumbnailBytes() const { return m_thumbnailBytes; }
    qsizetype ThumbnailMemoryLimit() const { return m_thumbnailLimit; }
    void SetThumbnailMemoryLimit(qsizetype bytes) { m_thumbnailLimit = bytes; }
    // Over the bound, drops the pictures of the rows farthest from firstRow
    // to lastRow (the rows on screen, which stay) until the rest fit in 7/8
    // of it.
    void TrimThumbnails(int firstRow, int lastRow);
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
    std::vector<int> m_slotRows;
    qsizetype m_thumbnailBytes = 0;
    qsizetype m_thumbnailLimit = DefaultThumbnailMemory;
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
