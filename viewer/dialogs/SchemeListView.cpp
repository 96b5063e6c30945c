// SPDX-License-Identifier: MIT
#include "SchemeListView.h"

#include "PNGHelpers.h"

#include <QApplication>
#include <QPainter>
#include <QStringDecoder>

namespace korvane::viewer {

// Supplies the three parts of the scheme thumbnail list: a model that reads captions from a scheme
// list, a delegate that paints one cell, and a view that finds items by typing. The row number
// ties them together, as the model uses it to index the scheme list and the delegate to ask for
// the picture. SchemeCaption makes the text that is both painted and searched, so typing matches
// what is seen. The model keeps only a reference, so the scheme list must outlive it and Reset
// must follow a change to the list.
QString SchemeCaption(const std::string &name)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result is stored in text, so hasError may only be asked after
    // this line. A lone byte E9 is an error in UTF-8 and is then read as Latin-1 "é".
    const QString text = utf8(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
    return utf8.hasError() ? QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) : text;
}

TSchemeListModel::TSchemeListModel(const TSchemeList &schemes, QObject *parent)
    : QAbstractListModel(parent), m_schemes(schemes)
{
}

void TSchemeListModel::Reset()
{
    // Nothing is copied or reloaded: the reset makes attached views drop their indexes and ask for
    // the row count again.
    beginResetModel();
    endResetModel();
}

int TSchemeListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_schemes.size());
}

QVariant TSchemeListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return SchemeCaption(m_schemes[static_cast<size_t>(index.row())].Name);
    return {};
}

// An empty function is allowed; paint then draws the cell without a picture.
TSchemeThumbnailDelegate::TSchemeThumbnailDelegate(std::function<QImage(int)> thumbnail, QObject *parent)
    : QStyledItemDelegate(parent), m_thumbnail(std::move(thumbnail))
{
}

QSize TSchemeThumbnailDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {CellWidth, CellHeight};
}

// Three margins come off the height: above the picture, between picture and caption, and below the
// caption. With a 98 x 118 cell and a 45 pixel caption the picture is 90 x 61. A very tall font
// gives height 0, not a negative one.
QRect TSchemeThumbnailDelegate::PictureArea(const QRect &cell, int captionHeight)
{
    constexpr int margin = 4;
    return QRect(cell.left() + margin, cell.top() + margin, cell.width() - 2 * margin,
                 std::max(0, cell.height() - 3 * margin - captionHeight));
}

void TSchemeThumbnailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const QRect cell = option.rect.adjusted(1, 1, -1, -1);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool active = option.state.testFlag(QStyle::State_Active);
    const int captionHeight = CaptionLines * option.fontMetrics.lineSpacing();
    const QRect picture = PictureArea(cell, captionHeight);

    // The view paints its cells with one painter, so the pen, font, clip and render hint changed
    // here must be put back.
    painter->save();
    if (selected) {
        painter->fillRect(cell, active ? QColor(102, 0, 0) : QColor(119, 0, 0));
        painter->setPen(QColor(119, 0, 0));
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
    } else {
        painter->setPen(QColor(73, 73, 73));
        // A one pixel pen draws the right and bottom edges one pixel past the rectangle, so this
        // frame lies just outside the picture on all four sides.
        painter->drawRect(picture.adjusted(-1, -1, 0, 0));
    }

    const QImage image = m_thumbnail ? m_thumbnail(index.row()) : QImage();
    if (!image.isNull()) {
        // QRect's right() and bottom() are the last pixel inside, while TRect takes the edge after
        // it: 5 to 94 becomes 5 to 95, a width of 90.
        const TRect fitted = FitRect(TRect{picture.left(), picture.top(), picture.right() + 1, picture.bottom() + 1},
                                     image.width(), image.height());
        const QRect target(fitted.Left, fitted.Top, fitted.Width(), fitted.Height());
        // Smoothing is only for scaled pictures; one drawn at its own size keeps its exact pixels.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, target.size() != image.size());
        painter->drawImage(target, image);
    }

    // The 4 is the margin used in PictureArea; the two must agree for the caption to fit the cell.
    const QRect caption(cell.left() + 2, picture.bottom() + 1 + 4, cell.width() - 4, captionHeight);
    painter->setClipRect(caption);
    painter->setPen(selected ? QColor(Qt::white) : option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, index.data().toString());
    painter->restore();
}

void TSchemeListView::keyboardSearch(const QString &search)
{
    if (search.isEmpty()) {
        m_search.clear();
        return;
    }
    // After a pause the letters start a new search. The timer is invalid until the first key.
    if (!m_lastKey.isValid() || m_lastKey.elapsed() > QApplication::keyboardInputInterval())
        m_search.clear();
    m_lastKey.restart();
    // The same letter again steps through the items beginning with it.
    const bool stepping = m_search.size() == 1 && QString::compare(m_search, search, Qt::CaseInsensitive) == 0;
    if (!stepping)
        m_search += search;
    const int rows = model() ? model()->rowCount() : 0;
    // Stepping starts after the current row and wraps: with 5 rows and row 3 current, the order is
    // 4, 0, 1, 2, 3. A longer search starts at the top, so the current item may match again.
    const int first = stepping && currentIndex().isValid() ? currentIndex().row() + 1 : 0;
    for (int n = 0; n < rows; ++n) {
        const int row = (first + n) % rows;
        const QModelIndex index = model()->index(row, 0);
        if (!isRowHidden(row) && index.data().toString().startsWith(m_search, Qt::CaseInsensitive)) {
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            scrollTo(index);
            return;
        }
    }
}

} // namespace korvane::viewer
