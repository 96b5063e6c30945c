// SPDX-License-Identifier: MIT
#include "MainDialogs.h"

#include "FormColourSwitcher.h"
#include "FormGameFolders.h"
#include "FormImport_SpriteMap.h"
#include "FormOpen.h"
#include "FormSaveOptions.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace korvane::viewer {

namespace {

// Puts the interface's questions on the screen as Qt dialogs, modal over m_parent, and turns their
// answers into plain values. The file questions set up a QFileDialog and run it through
// ChosenFile, so a cancelled dialog becomes an empty name or no value. Where two filters share one
// extension, the filter still selected after the run tells the kind of file. The dialogs that come
// in as parameters are only run here; the caller prepares them and reads their results. Filter
// texts are compared as whole strings, so a filter must be offered and tested through the same
// constant.
const QString BitmapFilter = QStringLiteral("Bitmaps (*.bmp)");
const QString PNGFilter = QStringLiteral("Palette PNG (*.png)");
const QString GIFFilter = QStringLiteral("Animated GIF (*.gif)");
// Both frame filters match *.png, so the extension can't tell them apart; AskFramesSaveName
// compares the filter text.
const QString DrawnFramesFilter = QStringLiteral("PNG Frames as Shown (*.png)");
const QString PaletteFramesFilter = QStringLiteral("Palette PNG Frames (*.png)");

// The first file chosen in an accepted dialog; empty when cancelled.
QString ChosenFile(QFileDialog &dialog)
{
    // The list is tested as well as the result, since constFirst needs at least one element. The
    // dialog belongs to the caller and lives on, so its selected filter can still be read
    // afterwards.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void TQtMainDialogs::ShowError(const QString &text)
{
    QMessageBox::critical(m_parent, QStringLiteral("Korvane"), text);
}

void TQtMainDialogs::ShowMessage(const QString &text)
{
    QMessageBox::information(m_parent, QStringLiteral("Korvane"), text);
}

bool TQtMainDialogs::AskYesNo(const QString &text)
{
    // Closing the box with Escape gives No, so only a click on Yes returns true.
    return QMessageBox::question(m_parent, QStringLiteral("Korvane"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

TMainDialogs::TSaveAnswer TQtMainDialogs::AskSaveChanges(const QString &name)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Korvane"), QStringLiteral("Save changes to %1?").arg(name),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_parent);
    // Enter and Escape both land on Cancel, so a stray key neither writes nor discards anything.
    box.setDefaultButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return TSaveAnswer::Save;
    case QMessageBox::Discard:
        return TSaveAnswer::Discard;
    // Cancel and a closed box both end here.
    default:
        return TSaveAnswer::Cancel;
    }
}

TMainDialogs::TArchiveSaveAnswer TQtMainDialogs::AskSaveIntoArchive(const QString &archives)
{
    // Starts with no standard buttons, as two of the three need captions of their own.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Korvane"), QStringLiteral("Save into %1?").arg(archives),
                    QMessageBox::NoButton, m_parent);
    QPushButton *into = box.addButton(QStringLiteral("Save into Archive"), QMessageBox::AcceptRole);
    QPushButton *asFile = box.addButton(QStringLiteral("Save As File"), QMessageBox::ActionRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    // The return value isn't used: with custom buttons it doesn't name the button pressed, so the
    // clicked button is compared by pointer instead.
    box.exec();
    if (box.clickedButton() == into)
        return TArchiveSaveAnswer::IntoArchive;
    if (box.clickedButton() == asFile)
        return TArchiveSaveAnswer::AsFile;
    // The Cancel button and any other way of closing the box end here.
    return TArchiveSaveAnswer::Cancel;
}

QString TQtMainDialogs::AskArchiveOpenName(const QString &folder)
{
    // Archives in any letter case: the filter lists both.
    return QFileDialog::getOpenFileName(
        m_parent, QStringLiteral("Open Archive"), folder,
        QStringLiteral("Archives (*.mix *.mmx *.yro *.MIX *.MMX *.YRO);;All files (*)"));
}

bool TQtMainDialogs::ExecOpenDialog(TFrmOpen &dialog)
{
    // The answer is taken from the dialog's own Accepted(), not from the result of exec().
    dialog.exec();
    return dialog.Accepted();
}

QString TQtMainDialogs::AskSaveFileName(const QString &preset, const QString &folder, TFileFormat &layout)
{
    QFileDialog dialog(m_parent, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Both layouts are saved as .shp, so the filter is the only sign of the layout chosen. Any
    // incoming layout other than ffTD selects the TS filter.
    const QString tsFilter = QStringLiteral("TS/RA2 SHP (*.shp)"), tdFilter = QStringLiteral("TD/RA1 SHP (*.shp)");
    dialog.setNameFilters({tsFilter, tdFilter});
    dialog.selectNameFilter(layout == ffTD ? tdFilter : tsFilter);
    // Added when the name typed has no extension: "unit" becomes "unit.shp".
    dialog.setDefaultSuffix(QStringLiteral("shp"));
    // A preset brings its own folder and folder is then ignored: "/a/b/unit.shp" opens /a/b with
    // unit.shp filled in.
    if (!preset.isEmpty()) {
        dialog.setDirectory(QFileInfo(preset).absolutePath());
        dialog.selectFile(QFileInfo(preset).fileName());
    } else {
        dialog.setDirectory(folder);
    }
    // layout is written only after a name was chosen, so a cancelled dialog leaves the caller's
    // value as it was.
    QString chosen = ChosenFile(dialog);
    if (!chosen.isEmpty())
        layout = dialog.selectedNameFilter() == tdFilter ? ffTD : ffTS;
    return chosen;
}

bool TQtMainDialogs::ExecSaveOptions(TFrmSaveOptions &dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

std::optional<uint32_t> TQtMainDialogs::AskColour(uint32_t initial)
{
    const QColor colour =
        QColorDialog::getColor(QColor::fromRgb(OpaqueColour(initial)), m_parent, QStringLiteral("Side Colour"));
    // getColor returns an invalid colour when the dialog is cancelled; this keeps a cancel
    // distinct from black, which is 0.
    if (!colour.isValid())
        return std::nullopt;
    // rgb() carries alpha in the top byte; the mask drops it, so 0xFF123456 is returned as
    // 0x00123456.
    return static_cast<uint32_t>(colour.rgb()) & 0xFFFFFFu;
}

std::optional<TMainDialogs::TSpriteMapTarget> TQtMainDialogs::AskSpriteMapSaveName(const QString &preset,
                                                                                   const QString &folder)
{
    QFileDialog dialog(m_parent, QStringLiteral("Export - Sprite Map"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // No question when the file exists: the name gets the suffix anyway, and
    // the write replaces a file only once the new one is complete.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The first filter is the one selected at the start, which matches the bmp suffix set next.
    dialog.setNameFilters({BitmapFilter, PNGFilter});
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setDirectory(folder);
    dialog.selectFile(preset);
    // Keeps the added suffix in step with the filter: "map" typed under the PNG filter becomes
    // "map.png". Without it the name would get .bmp and the test below would choose BMP.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        dialog.setDefaultSuffix(filter == PNGFilter ? QStringLiteral("png") : QStringLiteral("bmp"));
    });
    TSpriteMapTarget target;
    target.Path = ChosenFile(dialog);
    if (target.Path.isEmpty())
        return std::nullopt;
    // A png extension decides before the filter does, in any letter case: "map.PNG" under the
    // bitmap filter is written as PNG. The filter counts only for a name with no extension.
    const bool png = QFileInfo(target.Path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0 ||
                     (QFileInfo(target.Path).suffix().isEmpty() && dialog.selectedNameFilter() == PNGFilter);
    target.Format = png ? TSheetFormat::PNG : TSheetFormat::BMP;
    return target;
}

QString TQtMainDialogs::AskSpriteMapOpenName(const QString &folder)
{
    QFileDialog dialog(m_parent, QStringLiteral("Import - Sprite Map"));
    // Only a single file that exists can be accepted.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QStringLiteral("8-Bit Bitmaps (*.bmp)"), PNGFilter, QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setDirectory(folder);
    return ChosenFile(dialog);
}

bool TQtMainDialogs::ExecImportSpriteMap(TFrmImport_SpriteMap &dialog)
{
    // Both must hold: the dialog closed as accepted and its own Accepted() is true.
    return dialog.exec() == QDialog::Accepted && dialog.Accepted();
}

// Has a body, unlike the interface's other questions, so an implementation that doesn't override
// it answers "not accepted" without showing anything.
bool TMainDialogs::ExecGameFolders(TFrmGameFolders &)
{
    return false;
}

bool TQtMainDialogs::ExecGameFolders(TFrmGameFolders &dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

void TQtMainDialogs::ExecColourSwitcher(TFrmColourSwitcher &dialog)
{
    // Nothing is returned, so the caller can't tell from this call how the dialog was closed.
    dialog.exec();
}

QString TQtMainDialogs::AskAnimationSaveName(const QString &preset, const QString &folder)
{
    // The question before replacing a file stays on here, unlike in the sprite map and frames
    // dialogs.
    QFileDialog dialog(m_parent, QStringLiteral("Export - Animated GIF"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({GIFFilter});
    dialog.setDefaultSuffix(QStringLiteral("gif"));
    dialog.setDirectory(folder);
    dialog.selectFile(preset);
    return ChosenFile(dialog);
}

std::optional<TMainDialogs::TFramesTarget> TQtMainDialogs::AskFramesSaveName(const QString &preset,
                                                                             const QString &folder)
{
    QFileDialog dialog(m_parent, QStringLiteral("Export - PNG Frames"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The frames are written as <name>_00000.png, ...: the chosen name itself
    // is never written, so there is nothing to confirm.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Pictures as drawn come first and so are the default; palette PNGs need a deliberate choice.
    dialog.setNameFilters({DrawnFramesFilter, PaletteFramesFilter});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.setDirectory(folder);
    dialog.selectFile(preset);
    const QString chosen = ChosenFile(dialog);
    if (chosen.isEmpty())
        return std::nullopt;
    return TFramesTarget{chosen, dialog.selectedNameFilter() == PaletteFramesFilter};
}

} // namespace korvane::viewer
