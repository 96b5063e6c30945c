// SPDX-License-Identifier: MIT
// The main window's Save and Save As commands and their one save routine,
// which writes the TS/RA2 or the TD/RA1 layout.
#include "FormMain.h"

#include "FormSaveOptions.h"
#include "MainActions.h"
#include "Save.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace korvane::viewer {

namespace {

bool SameFile(const QString &a, const QString &b)
{
    const QString realA = QFileInfo(a).canonicalFilePath();
    return !realA.isEmpty() && realA == QFileInfo(b).canonicalFilePath();
}

} // namespace

bool TFrmMain::SaveSprite()
{
    return CurrentSprite() && SaveSpriteWithOptions(FromLibraryPath(m_document->File().FileName));
}

TFileFormat TFrmMain::OwnLayout(const TSpriteFile &file)
{
    return file.Format == ffTD ? ffTD : ffTS;
}

bool TFrmMain::SaveSpriteAs()
{
    if (!CurrentSprite())
        return false;
    // A sprite made in memory ("unknown.shp") proposes the name given last.
    const QString own = FromLibraryPath(m_document->File().FileName);
    if (QFileInfo(own).isFile())
        m_saveDialogName = own;
    m_saveAsLayout = OwnLayout(m_document->File());
    const QString path = AskSaveFileName(m_saveDialogName);
    if (path.isEmpty())
        return false;
    m_saveDialogName = WithDefaultExtension(path);
    return SaveSpriteWithOptions(m_saveDialogName, m_saveAsLayout);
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
    const QString tsFilter = QStringLiteral("TS/RA2 SHP (*.shp)"), tdFilter = QStringLiteral("TD/RA1 SHP (*.shp)");
    dialog.setNameFilters({tsFilter, tdFilter});
    dialog.selectNameFilter(m_saveAsLayout == ffTD ? tdFilter : tsFilter);
    dialog.setDefaultSuffix(QStringLiteral("shp"));
    if (!preset.isEmpty()) {
        dialog.setDirectory(QFileInfo(preset).absolutePath());
        dialog.selectFile(QFileInfo(preset).fileName());
    } else {
        dialog.setDirectory(QDir(m_folders.SHPs).exists() ? m_folders.SHPs : m_folders.ProgramDir);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    m_saveAsLayout = dialog.selectedNameFilter() == tdFilter ? ffTD : ffTS;
    return dialog.selectedFiles().constFirst();
}

bool TFrmMain::ExecSaveOptions()
{
    return m_saveOptions->exec() == QDialog::Accepted;
}

bool TFrmMain::SaveSpriteWithOptions(const QString &path, std::optional<TFileFormat> layout)
{
    if (!CurrentSprite())
        return false;
    TFrmSaveOptions &options = *m_saveOptions;
    options.SetFileName(path);
    options.SetLayout(layout.value_or(OwnLayout(m_document->File())));
    if (!ExecSaveOptions())
        return false; // nothing written, nothing changed
    const QString target = options.FileName();
    if (options.Layout() == ffTD)
        return SaveInTDLayout(target);

    TSpriteFile file = m_document->File();
    TSaveOptions writer;
    writer.Layout = file.Format;
    if (writer.Layout == ffTD) {
        if (!ConfirmLayoutConversion(file, target))
            return false;
        writer.Layout = ffTS;
    }
    writer.Compression = CompressionFromInt(options.CompressionIndex()).value_or(cmNone);
    writer.ForceFlags = options.ForceFlagsValue();
    // Failures of the writer leave the old file, the file record and the
    // title as they were; the error boundary reports them.
    if (!SaveToFile(*CurrentSprite(), ToLibraryPath(target), writer)) {
        ShowMessage(
            QStringLiteral("%1 was not saved: it has no SHP layout to write.").arg(QDir::toNativeSeparators(target)));
        return false;
    }
    file.FileName = ToLibraryPath(target);
    file.Format = ffTS;
    file.FromFile = true;
    file.Compression = writer.Compression;
    file.ForceFlags = writer.ForceFlags;
    m_document->RecordSave(std::move(file));
    return true;
}

// The writer replaces the old file only once the new one is whole; what the
// TD/RA1 layout can't hold (too many frames, too large a canvas or file) is
// raised, naming it, before any file is touched.
bool TFrmMain::SaveInTDLayout(const QString &target)
{
    TSpriteFile file = m_document->File();
    if (!ConfirmReplacingOwnLayout(file, target))
        return false;
    TSaveOptions writer;
    writer.Layout = ffTD;
    writer.TDMode = static_cast<TTDSaveMode>(m_saveOptions->TDCompressionIndex());
    SaveToFile(*CurrentSprite(), ToLibraryPath(target), writer);
    file.FileName = ToLibraryPath(target);
    file.Format = ffTD;
    file.FromFile = true;
    file.TDMode = writer.TDMode;
    m_document->RecordSave(std::move(file));
    return true;
}

// A TD/RA1 sprite is written in the TS/RA2 layout only when the user agrees:
// its games can't read that layout, and over the file it was loaded from
// the original would be lost.
bool TFrmMain::ConfirmLayoutConversion(const TSpriteFile &file, const QString &target)
{
    const QString own = FromLibraryPath(file.FileName);
    if (file.FromFile && SameFile(target, own))
        return AskYesNo(QStringLiteral("%1 is a Tiberian Dawn / Red Alert SHP file. Saved in the TS/RA2 layout, "
                                       "those games can no longer read it.\n\n"
                                       "Replace it with a TS/RA2 SHP file?")
                            .arg(QDir::toNativeSeparators(own)));
    return AskYesNo(QStringLiteral("This sprite was read from a Tiberian Dawn / Red Alert SHP file. The TS/RA2 "
                                   "layout can't be read by those games.\n\n"
                                   "Save it as the TS/RA2 SHP file %1?")
                        .arg(QDir::toNativeSeparators(target)));
}

// A TS/RA2 sprite written over its own file in the TD/RA1 layout: its games
// could no longer read the file, so the user is asked first.
bool TFrmMain::ConfirmReplacingOwnLayout(const TSpriteFile &file, const QString &target)
{
    const QString own = FromLibraryPath(file.FileName);
    if (file.Format != ffTS || !file.FromFile || !SameFile(target, own))
        return true;
    return AskYesNo(QStringLiteral("%1 is a Tiberian Sun / Red Alert 2 SHP file. Saved in the TD/RA1 layout, "
                                   "those games can no longer read it.\n\n"
                                   "Replace it with a TD/RA1 SHP file?")
                        .arg(QDir::toNativeSeparators(own)));
}

} // namespace korvane::viewer
