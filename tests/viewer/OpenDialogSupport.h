// SPDX-License-Identifier: MIT
// Fixtures of the open dialog tests.
#pragma once

#include "FormOpen.h"
#include "SHP.h"
#include "ViewerTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStringList>

#include <functional>

// An open dialog that collects its error messages instead of showing them.
class TTestOpenDialog : public korvane::viewer::TFrmOpen {
public:
    explicit TTestOpenDialog(const TDataFolders &folders) : TFrmOpen(folders) {}
    QStringList Errors;

protected:
    void ShowErrorMessage(const QString &text) override { Errors << text; }
};

// The items of the list as "D:caption" (folder) and "F<index>:caption"
// (sprite file), in list order.
inline QStringList ListedItems(korvane::viewer::TFrmOpen &dialog)
{
    QStringList items;
    for (int row = 0; row < dialog.Items().Count(); ++row) {
        const korvane::viewer::TOpenListItem &item = dialog.Items().Item(row);
        items << (item.Kind == korvane::viewer::TOpenItemKind::Folder ? QStringLiteral("D:")
                                                                      : QStringLiteral("F%1:").arg(item.ImageIndex)) +
                     item.Caption;
    }
    return items;
}

// Draws the picture of every item as the list's painter would, into a cell
// of the thumbnail size, once, without waiting for the thumbnails asked for;
// returns the last picture.
inline QImage DrawItemsOnce(korvane::viewer::TFrmOpen &dialog)
{
    QImage cell(90, 60, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < dialog.Items().Count(); ++row) {
        cell.fill(Qt::magenta);
        QPainter painter(&cell);
        dialog.SHPListItemImageDraw(painter, row, cell.rect());
    }
    return cell;
}

// Draws every item until each thumbnail it asks for has arrived (and the
// files that are not sprites have left the list); returns the last picture.
inline QImage DrawAllItems(korvane::viewer::TFrmOpen &dialog)
{
    QImage cell = DrawItemsOnce(dialog);
    while (!dialog.Thumbnails().Idle()) {
        if (!dialog.WaitForThumbnails())
            break;
        cell = DrawItemsOnce(dialog);
    }
    return cell;
}

// The marker of the palette file a palette came from (see
// TDataFixture::AddPalette).
inline int PaletteMarker(const korvane::TPalette &palette)
{
    return palette[1].R / 4;
}

// Copies a folder tree (files and subfolders) into target.
inline void CopyTree(const QString &source, const QString &target)
{
    QDir().mkpath(target);
    const QDir from(source);
    for (const QFileInfo &entry : from.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString to = target + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            CopyTree(entry.filePath(), to);
        else
            QFile::copy(entry.filePath(), to);
    }
}

// The data folders of the build (palette/, SHPs/ beside the programs).
inline QString BuiltDataDir()
{
    return QStringLiteral(KORVANE_BIN_DIR);
}
