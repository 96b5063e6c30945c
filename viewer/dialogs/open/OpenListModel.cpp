// SPDX-License-Identifier: MIT
#include "OpenListModel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <functional>

namespace korvane::viewer {

// --- model -------------------------------------------------------------------

void TOpenListModel::SetItems(std::vector<TOpenListItem> items)
{
    // Everything that changes rows or slots lies between the begin and end of the reset, so a
    // connected view drops its indexes and reads the model again only when items, slots and byte
    // count agree.
    beginResetModel();
    m_items = std::move(items);
    m_slotRows.clear();
    // m_slotRows maps a slot back to its row. For Folder, SpriteFile, Archive, SpriteFile it
    // becomes {1, 3}. The caller must have numbered ImageIndex in the same order, 0 and 1 here,
    // because SetThumbnail trusts that number.
    for (int row = 0; row < Count(); ++row)
        if (m_items[static_cast<size_t>(row)].Kind == TOpenItemKind::SpriteFile)
            m_slotRows.push_back(row);
    // Emptied before the resize, since resize alone would keep earlier thumbnails in the slots
    // that remain.
    m_thumbnails.clear();
    m_thumbnails.resize(m_slotRows.size());
    m_thumbnailBytes = 0;
    endResetModel();
}

int TOpenListModel::RowOfSlot(int slot) const
{
    return slot >= 0 && slot < static_cast<int>(m_slotRows.size()) ? m_slotRows[static_cast<size_t>(slot)] : -1;
}

// The row must exist, as Item doesn't check it. An item without a slot, such as a folder with
// ImageIndex -1, is ignored.
void TOpenListModel::SetThumbnail(int row, TThumbnail thumbnail)
{
    const int slot = Item(row).ImageIndex;
    if (slot < 0 || slot >= ThumbnailCount())
        return;
    TThumbnail &cached = m_thumbnails[static_cast<size_t>(slot)];
    // The old picture's bytes are taken off before it is replaced and the new ones added after, so
    // refilling a slot doesn't count twice. A null image counts as 0 bytes.
    m_thumbnailBytes -= cached.Image.sizeInBytes();
    cached = std::move(thumbnail);
    m_thumbnailBytes += cached.Image.sizeInBytes();
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Qt::DecorationRole, Qt::ToolTipRole});
}

// Overwrites the slots instead of clearing the vector, so that ImageIndex and m_slotRows still
// match it.
void TOpenListModel::FreeThumbnails()
{
    for (TThumbnail &thumbnail : m_thumbnails)
        thumbnail = TThumbnail();
    m_thumbnailBytes = 0;
}

void TOpenListModel::TrimThumbnails(int firstRow, int lastRow)
{
    if (m_thumbnailBytes <= m_thumbnailLimit)
        return;
    // Trimmed a little below the bound, so that the next pictures don't trim
    // again one by one.
    const qsizetype target = m_thumbnailLimit - m_thumbnailLimit / 8;
    // Holds only slots with a picture outside the rows kept. With rows 10 to 19 on screen, row 7
    // has distance 3, row 25 has 6 and row 12 has 0, which keeps it out.
    std::vector<std::pair<int, int>> far; // distance from the rows kept, slot
    for (int slot = 0; slot < ThumbnailCount(); ++slot) {
        const int row = m_slotRows[static_cast<size_t>(slot)];
        const int distance = row < firstRow ? firstRow - row : row > lastRow ? row - lastRow : 0;
        if (distance > 0 && !m_thumbnails[static_cast<size_t>(slot)].Image.isNull())
            far.emplace_back(distance, slot);
    }
    // Pairs compare by distance first, so the farthest come first; at equal distance the higher
    // slot goes first.
    std::sort(far.begin(), far.end(), std::greater<>());
    for (const auto &[distance, slot] : far) {
        // With the default bound of 32 MiB the target is 28 MiB. If the rows kept take more than
        // that by themselves, the list simply runs out and the total stays above it.
        if (m_thumbnailBytes <= target)
            break;
        TThumbnail &dropped = m_thumbnails[static_cast<size_t>(slot)];
        m_thumbnailBytes -= dropped.Image.sizeInBytes();
        dropped = TThumbnail();
    }
}

// Only the flag changes: the row stays in the model and in Count, so row numbers and slots remain
// valid, and hiding it is up to whoever receives ItemHidden. A second call for the same row emits
// nothing.
void TOpenListModel::HideItem(int row)
{
    TOpenListItem &item = m_items[static_cast<size_t>(row)];
    if (!item.Visible)
        return;
    item.Visible = false;
    emit ItemHidden(row);
}

int TOpenListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no item has children, so a valid parent has no rows.
    return parent.isValid() ? 0 : Count();
}

QVariant TOpenListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TOpenListItem &item = Item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.Caption;
    case Qt::ToolTipRole:
        // The index is checked against the cache before Thumbnail is called, because Thumbnail
        // itself doesn't check.
        if (item.ImageIndex >= 0 && item.ImageIndex < ThumbnailCount() && !Thumbnail(item.ImageIndex).Error.isEmpty())
            return Thumbnail(item.ImageIndex).Error;
        return {};
    case Qt::ForegroundRole:
        // Archive entries that can't be opened are greyed.
        if (item.Kind == TOpenItemKind::Entry)
            return QColor(0x80, 0x80, 0x80);
        return {};
    case KindRole:
        return static_cast<int>(item.Kind);
    case ImageIndexRole:
        return item.ImageIndex;
    default:
        return {};
    }
}

// --- item painter ----------------------------------------------------------------

namespace {

// The list's colours.
const QColor SelectedFill(0x66, 0, 0);
const QColor SelectedBorder(0x77, 0, 0);
const QColor ItemBorder(0x49, 0x49, 0x49);
constexpr int CaptionLines = 3;
constexpr int Margin = 3;

// Draws text centred in rect, wrapped at word boundaries (or anywhere in a
// long word), in at most CaptionLines lines; the last line shown is elided
// when the text goes on.
void DrawCaption(QPainter &painter, const QRect &rect, const QString &text)
{
    QTextLayout layout(text, painter.font());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetrics metrics(painter.font());
    std::vector<std::pair<int, int>> lines; // start, length
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's length is read, since it decides where the
        // line breaks.
        line.setLineWidth(rect.width());
        lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const bool cut = static_cast<int>(lines.size()) > CaptionLines;
    if (cut)
        lines.resize(CaptionLines);
    int y = rect.top();
    for (size_t i = 0; i < lines.size(); ++i) {
        QString part = text.mid(lines[i].first, lines[i].second);
        // The last line shown is elided from all the text that remains, not just its own part, so
        // the ellipsis appears. With five lines laid out, the third gets the text of lines three
        // to five, cut to the width.
        if (cut && i + 1 == lines.size())
            part = metrics.elidedText(text.mid(lines[i].first), Qt::ElideRight, rect.width());
        // A space left at the wrap would push the centred text off the middle.
        painter.drawText(QRect(rect.left(), y, rect.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         part.trimmed());
        y += metrics.lineSpacing();
    }
}

} // namespace

TThumbnailDelegate::TThumbnailDelegate(TDrawImage drawImage, QObject *parent)
    : QStyledItemDelegate(parent), m_drawImage(std::move(drawImage))
{
}

// Takes three margins off the height: above the picture, between picture and caption, and below
// the caption. A 96 x 116 item with a line spacing of 15 gets a 90 x 62 picture at (3, 3). A very
// large font leaves a height of 1, not zero or less.
QRect TThumbnailDelegate::ImageRect(const QRect &itemRect, const QFontMetrics &metrics)
{
    const int captionHeight = CaptionLines * metrics.lineSpacing();
    const int height = itemRect.height() - 3 * Margin - captionHeight;
    return QRect(itemRect.left() + Margin, itemRect.top() + Margin, itemRect.width() - 2 * Margin, std::max(height, 1));
}

void TThumbnailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The selection looks the same whether or not the list has the focus, and
    // no focus rectangle is drawn.
    const bool selected = option.state & QStyle::State_Selected;
    // A rectangle drawn with a one pixel pen reaches one pixel past its width and height, so it is
    // made smaller to stay inside the item.
    const QRect cell = option.rect.adjusted(0, 0, -1, -1);
    painter->save();
    if (selected)
        painter->fillRect(option.rect, SelectedFill);
    painter->setPen(selected ? SelectedBorder : ItemBorder);
    painter->drawRect(cell);

    const QFontMetrics metrics(option.font);
    const QRect imageRect = ImageRect(option.rect, metrics);
    try {
        if (m_drawImage)
            m_drawImage(*painter, index.row(), imageRect);
    } catch (...) {
        // A picture that can't be drawn leaves its rectangle empty; the owner
        // reports load errors through the item's tooltip.
    }

    // Font and pen are set after the callback, which draws with the same painter and may have
    // changed them.
    painter->setFont(option.font);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    painter->setPen(selected               ? QColor(Qt::white)
                    : foreground.isValid() ? foreground.value<QColor>()
                                           : option.palette.color(QPalette::Text));
    // QRect::bottom is the last row inside the rectangle, hence the + 1. In the example of
    // ImageRect the picture ends at 64 and the caption starts at 68, leaving one margin below its
    // 45 pixels.
    const QRect captionRect(option.rect.left() + Margin, imageRect.bottom() + 1 + Margin,
                            option.rect.width() - 2 * Margin, CaptionLines * metrics.lineSpacing());
    DrawCaption(*painter, captionRect, index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize TThumbnailDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return ItemSize;
}

} // namespace korvane::viewer
