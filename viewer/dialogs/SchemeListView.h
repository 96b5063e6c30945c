// SPDX-License-Identifier: MIT
#pragma once

#include "CScheme.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <string>

namespace korvane::viewer {

// A scheme name (single-byte text as stored) for the screen: UTF-8 when it
// is valid UTF-8, otherwise Latin-1, so no byte is ever lost or dropped.
QString SchemeCaption(const std::string &name);

// The rows of the Colour Switcher's thumbnail list: one per scheme of a
// scheme list, in list order, so a row is its scheme's position (the
// thumbnail slot). Shows the list it is given; Reset after the list changed.
class TSchemeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TSchemeListModel(const TSchemeList &schemes, QObject *parent = nullptr);

    void Reset();
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const TSchemeList &m_schemes;
};

// Draws one cell of the thumbnail list: 100 x 120 pixels, the scheme's
// thumbnail fitted (never enlarged) into the picture area above, its caption
// in up to three lines below. Unselected cells show a dark grey (73, 73, 73)
// border round the picture; the selected cell is filled dark red (102, 0, 0)
// with a border of red 119 (the whole cell red 119 while the list is not
// active) and white text. No focus rectangle. The thumbnail is asked for only
// when the cell is painted, so thumbnails are made only for cells in view.
class TSchemeThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int CellWidth = 100;
    static constexpr int CellHeight = 120;
    static constexpr int CaptionLines = 3;

    // thumbnail(k): the picture of scheme k (may be null).
    explicit TSchemeThumbnailDelegate(std::function<QImage(int)> thumbnail, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the picture area of a cell lies.
    static QRect PictureArea(const QRect &cell, int captionHeight);

private:
    std::function<QImage(int)> m_thumbnail;
};

// The thumbnail list view. Typing jumps to the first listed (not hidden)
// item whose caption begins with the letters typed, without regard to case;
// letters typed within the keyboard input interval add to the search, and a
// letter typed again moves on to the next such item. Hidden items are never
// chosen.
class TSchemeListView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;
    void keyboardSearch(const QString &search) override;

private:
    QString m_search;
    QElapsedTimer m_lastKey;
};

} // namespace korvane::viewer
