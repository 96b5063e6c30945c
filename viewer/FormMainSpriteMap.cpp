// SPDX-License-Identifier: MIT
// The main window's sprite map commands: File > Export > Sprite Map and
// File > Import > Sprite Map. The work is the library's (SpriteMap.h); this
// file asks the questions and puts the result on screen.
#include "FormImport_SpriteMap.h"
#include "FormMain.h"
#include "FormOpen.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace korvane::viewer {

namespace {

const QString BitmapFilter = QStringLiteral("Bitmaps (*.bmp)");
// Both the dialogs' filter lists and the comparisons that pick the format use this one string, so
// the two can't drift apart.
const QString PNGFilter = QStringLiteral("Palette PNG (*.png)");

} // namespace

void TFrmMain::ExportSpriteMap()
{
    if (!CurrentSprite())
        return;
    const TSHP &sprite = *CurrentSprite();
    // A sprite without frames or area is refused before any question.
    const TBitmap8 sheet = MakeSpriteMap(sprite);
    const QString preset = QFileInfo(QString::fromStdString(m_document->File().FileName)).completeBaseName();
    const std::optional<TSpriteMapTarget> target = AskSpriteMapSaveName(preset);
    if (!target)
        return;
    // The suffix is built from the canvas size, the frame count and the format, and takes the
    // place of the chosen name's extension.
    const std::string suffix = SpriteMapSuffix(sprite.Width, sprite.Height, sprite.FrameCount(), target->Format);
    WriteSpriteMapFile(sheet, ReplaceSpriteMapExtension(ToLibraryPath(target->Path), suffix), target->Format);
}

void TFrmMain::ImportSpriteMap()
{
    // Asked first, so that a user who keeps the current sprite isn't led through two dialogs for
    // nothing.
    if (!SaveOrDiscardChanges())
        return;
    const QString path = AskSpriteMapOpenName();
    if (path.isEmpty())
        return;
    if (!m_importSpriteMap->LoadSpriteMap(path)) {
        ShowMessage(QString::fromLatin1(NotEightBitMessage));
        return;
    }
    if (!ExecImportSpriteMap())
        return;
    // Only the name is filled in, made from the sprite map's path; the other fields keep their
    // defaults, as no sprite file was read.
    TSpriteFile file;
    file.FileName = SpriteMapSpriteName(ToLibraryPath(path));
    // The bitmap and the frame count come from the import form after it has closed. The new sprite
    // is complete before ReplaceSpriteUndoably is called, so a failure in making it leaves the
    // current one in place.
    ReplaceSpriteUndoably(SpriteFromSpriteMap(m_importSpriteMap->SpriteMapBitmap(), m_importSpriteMap->Frames()),
                          std::move(file), QStringLiteral("Import Sprite Map"));
}

std::optional<TFrmMain::TSpriteMapTarget> TFrmMain::AskSpriteMapSaveName(const QString &preset)
{
    QFileDialog dialog(this, QStringLiteral("Export - Sprite Map"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // No question when the file exists: the name gets the suffix anyway, and
    // the write replaces a file only once the new one is complete.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters({BitmapFilter, PNGFilter});
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setDirectory(QDir(OpenDialog().CurrentFolder()).exists() ? OpenDialog().CurrentFolder()
                                                                    : m_folders.ProgramDir);
    dialog.selectFile(preset);
    // Qt adds the default suffix to a name typed without one, so it has to follow the filter:
    // "tank" becomes "tank.png" under the PNG filter and "tank.bmp" under the other.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        dialog.setDefaultSuffix(filter == PNGFilter ? QStringLiteral("png") : QStringLiteral("bmp"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    TSpriteMapTarget target;
    target.Path = dialog.selectedFiles().constFirst();
    // The extension outranks the filter: "tank.PNG" is written as PNG even under the bitmap
    // filter, and "tank.bmp" as BMP under the PNG one. The filter decides only for a name without
    // an extension.
    const bool png = QFileInfo(target.Path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0 ||
                     (QFileInfo(target.Path).suffix().isEmpty() && dialog.selectedNameFilter() == PNGFilter);
    target.Format = png ? TSheetFormat::PNG : TSheetFormat::BMP;
    return target;
}

QString TFrmMain::AskSpriteMapOpenName()
{
    QFileDialog dialog(this, QStringLiteral("Import - Sprite Map"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // "All Files" lets through files of any kind; ImportSpriteMap turns away those that
    // LoadSpriteMap refuses.
    dialog.setNameFilters({QStringLiteral("8-Bit Bitmaps (*.bmp)"), PNGFilter, QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    // Starts in the open dialog's folder, or in the program's own when that folder no longer
    // exists.
    dialog.setDirectory(QDir(OpenDialog().CurrentFolder()).exists() ? OpenDialog().CurrentFolder()
                                                                    : m_folders.ProgramDir);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool TFrmMain::ExecImportSpriteMap()
{
    // The form's own Accepted() is asked only after exec() has returned, and both must agree
    // before the sprite is replaced.
    return m_importSpriteMap->exec() == QDialog::Accepted && m_importSpriteMap->Accepted();
}

} // namespace korvane::viewer
