// SPDX-License-Identifier: MIT
#include "ArtistActionHandler.h"

#include "AsepriteSprite.h"
#include "DataFolders.h"
#include "Document.h"
#include "Errors.h"
#include "FormImportFrames.h"
#include "FramePlayer.h"
#include "MainActions.h"
#include "MainDialogs.h"
#include "Palette.h"
#include "PaletteFormats.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>
#include <utility>

namespace korvane::viewer {

namespace {

// Adds the commands for palette files, Aseprite files and imported frames to the menus and carries
// them out on the document. The constructor builds the actions; each one asks for a path or runs a
// dialog, then calls the method that does the work, and shows the text that method returns if
// there is any. An empty path means the user cancelled, and an empty text means there is nothing
// to report. Work that changes the sprite ends in a single call to the document, made after the
// input has been read.
const QString PaletteFilters =
    QStringLiteral("Palette Files (*.pal *.gpl *.act *.png);;Game Palettes, 6-Bit (*.pal);;GIMP Palettes (*.gpl);;"
                   "Adobe Colour Tables (*.act);;PNG Swatches (*.png);;JASC-PAL Palettes (*.txt *.pal);;All Files (*)");
const QString AsepriteFilter = QStringLiteral("Aseprite Files (*.aseprite *.ase)");

// Pads to six digits so leading zeros survive: the value 0xFF08 becomes #00FF08.
QString Hex(TRGB colour)
{
    return QStringLiteral("#%1").arg(RGBToColour(colour), 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TArtistActionHandler::TArtistActionHandler(TDocument &document, TMainDialogs &dialogs, const TFramePlayer &player,
                                           QMenu *paletteMenu, TMainActions &actions, QString paletteFolder,
                                           std::function<QString()> dialogFolder, QWidget *window)
    : QObject(window), m_document(document), m_dialogs(dialogs), m_player(player),
      m_paletteFolder(std::move(paletteFolder)), m_dialogFolder(std::move(dialogFolder)), m_window(window)
{
    // Made once and reused, so Prepare() has to run before each showing to match it to the sprite
    // of the moment.
    m_importFramesDialog = new TFrmImportFrames(window);
    // The command is captured by value because it runs long after the constructor has returned.
    // Guarded wraps the whole command, so the methods below can throw instead of reporting errors
    // themselves.
    const auto make = [this](const QString &text, auto command) {
        auto *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, [this, command] { Guarded(m_dialogs, command); });
        return action;
    };
    m_loadPalette = make(QStringLiteral("Load Palette File..."), [this] {
        const QString path = AskPaletteOpenName();
        if (!path.isEmpty())
            LoadPalette(path);
    });
    m_savePalette = make(QStringLiteral("Save Palette As..."), [this] {
        // Checked before the file dialog, so nobody picks a name for nothing; SavePalette checks
        // again for callers that bring their own path.
        if (!m_document.Sprite())
            return;
        const QString path = AskPaletteSaveName();
        if (path.isEmpty())
            return;
        const QString notice = SavePalette(path);
        if (!notice.isEmpty())
            m_dialogs.ShowMessage(notice);
    });
    m_exportAseprite = make(QStringLiteral("Aseprite File..."), [this] {
        if (!m_document.Sprite())
            return;
        const QString path = AskAsepriteSaveName();
        if (path.isEmpty())
            return;
        const QString notes = ExportAseprite(path);
        if (!notes.isEmpty())
            m_dialogs.ShowMessage(notes);
    });
    m_importAseprite = make(QStringLiteral("Aseprite File..."), [this] {
        const QString path = AskAsepriteOpenName();
        if (path.isEmpty())
            return;
        const QString notes = ImportAseprite(path);
        if (!notes.isEmpty())
            m_dialogs.ShowMessage(notes);
    });
    m_importFrames = make(QStringLiteral("Import Frames..."), [this] {
        const TSHP *sprite = m_document.Sprite();
        // With no sprite open the dialog starts from TS and stUnit, since frames can be imported
        // into an empty window.
        m_importFramesDialog->Prepare(sprite ? sprite->Game : TS, sprite ? sprite->SpriteType : stUnit,
                                      m_paletteFolder);
        if (ExecImportFrames())
            ImportFrames(*m_importFramesDialog);
    });
    for (QAction *action : {m_loadPalette, m_savePalette})
        action->setObjectName(action == m_loadPalette ? QStringLiteral("LoadPaletteFile")
                                                      : QStringLiteral("SavePaletteAs"));
    m_exportAseprite->setObjectName(QStringLiteral("ExportAseprite"));
    m_importAseprite->setObjectName(QStringLiteral("ImportAseprite"));
    m_importFrames->setObjectName(QStringLiteral("ImportFrames"));

    paletteMenu->addSeparator();
    paletteMenu->addActions({m_loadPalette, m_savePalette});
    actions.ExportMenu->addAction(m_exportAseprite);
    actions.ImportMenu->addAction(m_importAseprite);
    // File > Import Frames... right after the Import menu.
    const QList<QAction *> items = actions.FileMenu->actions();
    const auto import = std::find(items.begin(), items.end(), actions.ImportMenu->menuAction());
    // insertAction places the item before the one given, so the entry after Import is passed: in
    // Open, Import, Exit the new item goes before Exit. If Import is last or not in the menu,
    // nullptr appends the item at the end.
    actions.FileMenu->insertAction(import != items.end() && import + 1 != items.end() ? *(import + 1) : nullptr,
                                   m_importFrames);
}

QString TArtistActionHandler::PresetName() const
{
    // Strips the folder and only the last extension: "units/tank.v2.shp" gives "tank.v2".
    return QFileInfo(FromLibraryPath(m_document.File().FileName)).completeBaseName();
}

void TArtistActionHandler::LoadPalette(const QString &path)
{
    if (!m_document.Sprite())
        return;
    // The file is read into a copy, so an exception while reading leaves the document's palette as
    // it was.
    TPalette palette = m_document.Sprite()->Palette;
    ReadPaletteFile(ToLibraryPath(path), palette);
    // Starts from the current look so that only the palette differs when it is set again.
    TSpriteLook look = m_document.Look();
    look.Palette = palette;
    m_document.SetLook(look, QStringLiteral("Load Palette"));
}

QString TArtistActionHandler::SavePalette(const QString &path)
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return {};
    const std::string file = ToLibraryPath(path);
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix is lower-cased first, so "A.TXT" also selects JASC-PAL; other names are left to
    // PaletteFormatFromExtension.
    const std::optional<TPaletteFormat> format =
        suffix == QStringLiteral("txt") ? std::optional(TPaletteFormat::JASC) : PaletteFormatFromExtension(file);
    // Thrown before SavePaletteFile is called, so a name with an unknown extension writes nothing.
    if (!format)
        throw ESpriteError("The name's extension names no palette format: .pal, .gpl, .act, .png or .txt "
                           "(JASC-PAL).");
    const TPaletteWrite written = SavePaletteFile(sprite->Palette, file, *format);
    if (written.Changed.empty())
        return {};
    QStringList lines{QStringLiteral("The game's 6-bit format holds %1 of the colours only as the game reads them "
                                     "back (each component rounded to a multiple of 4):")
                          .arg(written.Changed.size())};
    // One line for each changed index, with the colour in the sprite and the colour the game will
    // read back.
    for (const uint8_t index : written.Changed)
        lines << QStringLiteral("%1: %2 -> %3")
                     .arg(index)
                     .arg(Hex(sprite->Palette[index]), Hex(GameColour(sprite->Palette[index])));
    return lines.join(QLatin1Char('\n'));
}

QString TArtistActionHandler::ExportAseprite(const QString &path)
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return {};
    // Turns the player's interval into a rate: 40 gives 25.0, and 30 gives 33.3 because the
    // division is in floating point. An interval of 0 counts as 1, which avoids dividing by zero.
    const TAsepriteExport exported = AsepriteFromSprite(*sprite, 1000.0 / std::max(1, m_player.Interval()));
    SaveAsepriteFile(exported.Document, ToLibraryPath(path));
    QStringList notes;
    for (const std::string &note : exported.Notes)
        notes << QString::fromStdString(note);
    return notes.join(QLatin1Char('\n'));
}

QString TArtistActionHandler::ImportAseprite(const QString &path)
{
    const std::string file = ToLibraryPath(path);
    const TAseDocument document = LoadAsepriteFile(file);
    TAsepriteImportOptions options;
    options.PaletteFolder = ToLibraryPath(m_paletteFolder);
    // An indexed file skips this and leaves these options at their defaults, as does an import
    // with no sprite open.
    if (const TSHP *sprite = m_document.Sprite(); sprite && document.Mode != TAseColourMode::Indexed) {
        // An RGB file takes the colours of the palette in view.
        options.Palette = sprite->Palette;
        options.Game = sprite->Game;
        options.SpriteType = sprite->SpriteType;
    }
    TAsepriteImport imported = SpriteFromAseprite(document, options);
    TSpriteFile record;
    // The record gets a bare name without a folder: "art/tank.aseprite" becomes "tank.shp", which
    // PresetName() later offers as "tank".
    record.FileName = QFileInfo(path).completeBaseName().toStdString() + ".shp";
    // Comes after loading and conversion, so an exception in either keeps the current sprite. Only
    // the Sprite member is moved out of the result; its warnings and mapping counts are still read
    // below.
    m_document.PushReplacement(std::move(imported.Sprite), std::move(record), QStringLiteral("Import Aseprite File"));
    QStringList notes;
    for (const std::string &warning : imported.Warnings)
        notes << QString::fromStdString(warning);
    // The counts describe matching colours to a palette, so they are added only when the import
    // was not indexed.
    if (!imported.Indexed)
        notes << QStringLiteral("%1 pixels exact, %2 mapped to the nearest colour (%3 colours)")
                     .arg(imported.Mapping.ExactPixels)
                     .arg(imported.Mapping.NearestPixels)
                     .arg(imported.Mapping.Colours);
    return notes.join(QLatin1Char('\n'));
}

void TArtistActionHandler::ImportFrames(const TFrmImportFrames &dialog)
{
    TRenderImport imported = dialog.Import();
    // The empty record leaves the new sprite without a file name taken from the imported frames.
    m_document.PushReplacement(std::move(imported.Sprite), TSpriteFile{}, QStringLiteral("Import Frames"));
}

QString TArtistActionHandler::AskPaletteOpenName()
{
    return QFileDialog::getOpenFileName(m_window, QStringLiteral("Load Palette File"), m_paletteFolder, PaletteFilters);
}

QString TArtistActionHandler::AskPaletteSaveName()
{
    return QFileDialog::getSaveFileName(m_window, QStringLiteral("Save Palette As"), m_dialogFolder(), PaletteFilters);
}

QString TArtistActionHandler::AskAsepriteSaveName()
{
    // Built by hand rather than with getSaveFileName so that a default suffix can be set: typing
    // "tank" yields "tank.aseprite".
    QFileDialog dialog(m_window, QStringLiteral("Export - Aseprite File"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({AsepriteFilter});
    dialog.setDefaultSuffix(QStringLiteral("aseprite"));
    // The folder is asked for at each use, so the dialog follows a folder that changed since the
    // last export.
    dialog.setDirectory(m_dialogFolder());
    dialog.selectFile(PresetName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString TArtistActionHandler::AskAsepriteOpenName()
{
    return QFileDialog::getOpenFileName(m_window, QStringLiteral("Import - Aseprite File"), m_dialogFolder(),
                                        AsepriteFilter + QStringLiteral(";;All Files (*)"));
}

bool TArtistActionHandler::ExecImportFrames()
{
    // Blocks until the dialog closes; anything but acceptance makes the command stop without
    // importing.
    return m_importFramesDialog->exec() == QDialog::Accepted;
}

} // namespace korvane::viewer
