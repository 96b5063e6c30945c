// SPDX-License-Identifier: MIT
// The main window's Save and Save As commands and their one save routine.
#include "FormMain.h"

#include "FormSaveOptions.h"
#include "MainActions.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace korvane::viewer {

namespace {

// Puts the sprite's writer options back when a save does not complete, so
// they always hold the values of the last completed save.
class TWriterOptionsScope {
public:
    explicit TWriterOptionsScope(TSHP &sprite)
        : m_sprite(sprite), m_compression(sprite.Compression), m_forceFlags(sprite.ForceFlags),
          m_fileFormat(sprite.FileFormat)
    {
    }
    ~TWriterOptionsScope()
    {
        if (m_committed)
            return;
        m_sprite.Compression = m_compression;
        m_sprite.ForceFlags = m_forceFlags;
        m_sprite.FileFormat = m_fileFormat;
    }
    TWriterOptionsScope(const TWriterOptionsScope &) = delete;
    TWriterOptionsScope &operator=(const TWriterOptionsScope &) = delete;
    void Commit() { m_committed = true; }

private:
    TSHP &m_sprite;
    TCompression m_compression;
    uint16_t m_forceFlags;
    TFileFormat m_fileFormat;
    bool m_committed = false;
};

bool SameFile(const QString &a, const QString &b)
{
    const QString realA = QFileInfo(a).canonicalFilePath();
    return !realA.isEmpty() && realA == QFileInfo(b).canonicalFilePath();
}

} // namespace

void TFrmMain::SaveSprite()
{
    if (m_currentSprite)
        SaveSpriteWithOptions(FromLibraryPath(m_currentSprite->FileName));
}

void TFrmMain::SaveSpriteAs()
{
    if (!m_currentSprite)
        return;
    // A sprite made in memory ("unknown.shp") proposes the name given last.
    const QString own = FromLibraryPath(m_currentSprite->FileName);
    if (QFileInfo(own).isFile())
        m_saveDialogName = own;
    const QString path = AskSaveFileName(m_saveDialogName);
    if (path.isEmpty())
        return;
    m_saveDialogName = WithDefaultExtension(path);
    SaveSpriteWithOptions(m_saveDialogName);
}

QString TFrmMain::WithDefaultExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() || name.contains(QLatin1Char('.')) ? path : path + QStringLiteral(".shp");
}

QString TFrmMain::AskSaveFileName(const QString &preset)
{
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("TS/RA2 SHP (*.shp)")});
    dialog.setDefaultSuffix(QStringLiteral("shp"));
    if (!preset.isEmpty()) {
        dialog.setDirectory(QFileInfo(preset).absolutePath());
        dialog.selectFile(QFileInfo(preset).fileName());
    } else {
        dialog.setDirectory(QDir(m_folders.SHPs).exists() ? m_folders.SHPs : m_folders.ProgramDir);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool TFrmMain::ExecSaveOptions()
{
    return m_saveOptions->exec() == QDialog::Accepted;
}

bool TFrmMain::SaveSpriteWithOptions(const QString &path)
{
    if (!m_currentSprite)
        return false;
    TSHP &sprite = *m_currentSprite;
    TFrmSaveOptions &options = *m_saveOptions;
    options.SetFileName(path);
    if (!ExecSaveOptions())
        return false; // nothing written, nothing changed
    const QString target = options.FileName();

    TWriterOptionsScope restore(sprite);
    if (sprite.FileFormat == ffTD) {
        if (!ConfirmLayoutConversion(sprite, target))
            return false;
        sprite.FileFormat = ffTS;
    }
    sprite.Compression = CompressionFromInt(options.CompressionIndex()).value_or(cmNone);
    sprite.ForceFlags = options.ForceFlagsValue();
    // Failures of the writer leave the old file, the sprite's marks and the
    // title as they were; the error boundary reports them.
    if (!sprite.SaveToFile(ToLibraryPath(target))) {
        ShowMessage(QStringLiteral("%1 was not saved: Korvane saves only sprites in the TS/RA2 SHP layout.")
                        .arg(QDir::toNativeSeparators(target)));
        return false;
    }
    restore.Commit();
    UpdateTitle();
    return true;
}

// A TD/RA1 sprite is written in the TS/RA2 layout only when the user agrees,
// and never over the file it was loaded from: that file would no longer be
// readable by its game.
bool TFrmMain::ConfirmLayoutConversion(const TSHP &sprite, const QString &target)
{
    const QString own = FromLibraryPath(sprite.FileName);
    if (sprite.FromFile && SameFile(target, own)) {
        ShowMessage(QStringLiteral("%1 is a Tiberian Dawn / Red Alert SHP file, and Korvane saves only the TS/RA2 "
                                   "layout, which those games can't read. The file was not changed.\n\n"
                                   "Use Save As to save a TS/RA2 copy under another name.")
                        .arg(QDir::toNativeSeparators(own)));
        return false;
    }
    return AskYesNo(QStringLiteral("This sprite was read from a Tiberian Dawn / Red Alert SHP file. Korvane saves "
                                   "only the TS/RA2 layout, which those games can't read.\n\n"
                                   "Save it as the TS/RA2 SHP file %1?")
                        .arg(QDir::toNativeSeparators(target)));
}

} // namespace korvane::viewer
