// SPDX-License-Identifier: MIT
#pragma once

#include "DataFolders.h"
#include "Document.h"
#include "FramePlayer.h"
#include "Render.h"
#include "Report.h"
#include "SHP.h"
#include "SpriteMap.h"

#include <QImage>
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;
class QFileDialog;
class QMimeData;

namespace korvane::viewer {

class TDrawingTools;
class TEditActionHandler;
class TFrmColourSwitcher;
class TFrmOpen;
struct TLoadedSprite;
class TFrmSaveOptions;
class TFrmImport_SpriteMap;
class TLeftPanel;
class TMainActions;
class TPalettePanel;
class TViewArea;

// Game and sprite type chosen outside the sprite (in the open dialog).
struct TSpriteKind {
    TGame Game = TD;
    TSpriteType SpriteType = stAnimation;
};

// Korvane's main window: shows the sprite of its TDocument, which holds the
// sprite on screen with its file record, the frame, the zoom level and the
// display toggles, and which the panels and dialogs observe (Document()). The
// window draws the sprite with its own TRenderer (Renderer()), which holds the
// side colour, luminosity, transparent shadows and palette folder and starts
// afresh with every new sprite. The window is split into
// its parts: TMainActions (menus, toolbar, commands), TLeftPanel
// (frame, preview, palette, game and type controls), TPalettePanel (the
// palette grid, its overlay and the selected colours), TViewArea (the zoomed
// sprite over its checker) and the Save Options dialog TFrmSaveOptions, made
// once with the window. The operations are plain methods that event handlers
// call and that work the same on a window that is never shown.
//
// Every handler runs behind an error boundary: an ESpriteError or other
// exception ends the handler and is shown in a message box; the program and the
// sprite on screen carry on. Every modal question (message boxes, the file,
// colour and Save Options dialogs) goes through a virtual method, so tests
// can answer them.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    static const QString Title; // " Korvane v" and the version, e.g. " Korvane v1.0.0.0"

    // Start-up: builds the window over the data folders given (by default the
    // folders beside the executable), fills the palette list and the background
    // menu and loads the default level background.
    explicit TFrmMain(TDataFolders folders = TDataFolders::OfApplication(), QWidget *parent = nullptr);
    ~TFrmMain() override;

    // --- state ------------------------------------------------------------
    // The document: the sprite on screen, its file record, frame, zoom and
    // display toggles.
    TDocument &Document() const { return *m_document; }
    const TSHP *CurrentSprite() const { return m_document->Sprite(); }
    // The renderer of the sprite on screen, which the view, the preview, the
    // palette panel and the exports draw with.
    TRenderer &Renderer() { return m_renderer; }
    const TRenderer &Renderer() const { return m_renderer; }
    int CurrentFrame() const { return m_document->Frame(); }
    int ZoomLevel() const { return m_document->ZoomLevel(); }
    static int ZoomFactor(int level) { return TDocument::ZoomFactor(level); }
    bool Updating() const { return m_updating; }
    bool PaletteChosenByUser() const { return m_paletteChosenByUser; }
    int PlayStartFrame() const { return m_playStartFrame; }
    int OverlayMode() const;
    int PrimaryIndex() const;
    int SecondaryIndex() const;
    const QImage &LevelBackground() const { return m_levelBackground; }
    const TDataFolders &Folders() const { return m_folders; }

    TMainActions &Actions() const { return *m_actions; }
    TLeftPanel &LeftPanel() const { return *m_leftPanel; }
    TViewArea &ViewArea() const { return *m_viewArea; }
    TPalettePanel &PalettePanel() const { return *m_palettePanel; }
    // The drawing tools over the view area (Tools menu and tool bar).
    TDrawingTools &DrawingTools() const { return *m_drawingTools; }
    TFrmSaveOptions &SaveOptions() const { return *m_saveOptions; }
    TFrmColourSwitcher &ColourSwitcher() const { return *m_colourSwitcher; }
    QTimer &AnimateTimer() { return m_player.Timer(); }

    // --- start-up, title and loading ---------------------------------------
    // Title " Korvane v1.0.0.0 [name*] WxH" ("*" while the document is
    // modified) and the enabling of Save.
    void UpdateTitle();
    // Readies a sprite before the document takes it: game and type from
    // fromOpenDialog when given, and the automatic palette choice (recorded
    // in file.PaletteName), unless the sprite brought its own palette.
    // Returns the error of a palette file that can't be read (empty when
    // none), which the caller raises once the sprite is on screen.
    QString PrepareSprite(TSHP &sprite, TSpriteFile &file, std::optional<TSpriteKind> fromOpenDialog) const;
    // A new document: the sprite and its file record (the old ones and the
    // history are dropped), readied by PrepareSprite. Without a file record
    // the sprite is one made in memory (TSpriteFile's defaults). Errors of
    // the palette choice are raised after the sprite is on screen.
    void SetCurrentSprite(TSHP sprite, std::optional<TSpriteKind> fromOpenDialog = std::nullopt);
    void SetCurrentSprite(TSHP sprite, TSpriteFile file, std::optional<TSpriteKind> fromOpenDialog = std::nullopt);
    // The same as one step of the history named name (an import, a test
    // sprite): Undo brings the sprite before back.
    void ReplaceSpriteUndoably(TSHP sprite, TSpriteFile file, const QString &name);
    // What the window does when the document announces a new sprite (or
    // none): a renderer of its own with the display settings of a new
    // sprite (side colour off, the luminosity slider's value, 0 for a
    // sprite with its own palette), the game buttons, the type list and the
    // palette list from the sprite, the frame slider, frame 0 at zoom 2, the
    // enabled commands and the title.
    void ShowNewSprite();
    // The game buttons, the type list and the palette list from the
    // document's sprite.
    void ShowSpriteLook();

    // --- the save question ----------------------------------------------------
    enum class TSaveAnswer { Save, Discard, Cancel };
    // Before the sprite on screen is dropped (Open, Import, Make test sprite,
    // a dropped file, closing the window): when the document is modified,
    // asks "Save changes to NAME?". Returns whether to go on: unmodified,
    // Discard, or Save and the save completed. Cancel, or a save that was
    // cancelled or failed (reported), leaves the document as it was.
    bool SaveOrDiscardChanges();

    // Loads a file (LoadFromFile) and makes its sprite a new document with
    // the file record of the load: the file name, the layout found, from the
    // file (unmodified), the load's warnings. It asks nothing: the commands
    // that call it ask the save question first. A file that can't
    // be read, or that no reader accepts, leaves the sprite on screen as it
    // was and is reported in a message box naming the file; returns false then.
    // Game and type from the open dialog when given (see PrepareSprite).
    bool OpenFile(const QString &path, std::optional<TSpriteKind> fromOpenDialog = std::nullopt);
    // OpenFile for a file already read (the open dialog's preview): the same
    // checks and messages, without reading it again.
    bool OpenLoaded(TLoadedSprite loaded, std::optional<TSpriteKind> fromOpenDialog = std::nullopt);
    // The file named on the command line ("korvane FILE"): opened once the
    // event loop runs, as OpenFile does behind the error boundary, so a
    // failure shows its message box over the window, which stays empty. An
    // empty name opens nothing.
    void OpenStartFile(const QString &path);
    // The open dialog, made once with the window, starting in the SHPs folder.
    TFrmOpen &OpenDialog() const { return *m_openDialog; }

    // --- Debug menu ------------------------------------------------------------
    // Writes the header report of the SHPs folder beside the program
    // (RunDebugFolderReport) under a wait cursor and shows its closing
    // message, or the message naming a program folder that can't be written.
    // A sprite that can't be loaded raises its error: no report is written.
    void ReportSHPsFolder(TReportFrames frames);
    // Puts the palette chart of frameCount frames (MakePaletteTestSprite) on
    // screen as an unsaved TS unit, under a wait cursor, as the step "Make
    // Test Sprite". Asks the save question first.
    void ShowTestSprite(int frameCount);
    // Sets the enabled state of a control and of everything inside it.
    static void SetEnabledDeep(QWidget *control, bool enabled);
    // The name filters of the sprite extensions, e.g. "*.shp", for a file
    // dialog that matches them in any letter case.
    static QStringList SpriteNameFilters();

    // --- frame display, zoom, backgrounds, animation -----------------------
    void ShowFrame(int n);
    void SetZoom(int level);
    void ResizeCheckerBackground(int width, int height);
    // Covers bitmap with copies of picture from its top-left corner.
    static void TileBackground(QImage &bitmap, const QImage &picture);
    void BuildBackgroundMenu();
    // The image-list entry of a background menu item's caption.
    static int BackgroundIconIndex(const QString &caption);
    // Loads a level background picture (background menu item). A file that
    // has gone is ignored; one the PNG reader rejects raises ESpriteError.
    void LoadLevelBackground(const QString &path);
    void AnimateTimerTimer();
    void PlayAnimation();
    void StopAnimation();
    void GoBackFrame();
    void GoForwardFrame();
    void TrackBarChange(int position);
    void SetAnimationInterval(int milliseconds);
    bool Playing() const { return m_player.Playing(); }

    // --- game, sprite type and palette -------------------------------------
    void SetGameButton(int game);
    int SelectedGame() const;
    void FillPaletteCombo();
    // Adds the palette files below folder (ListPalettes, in its order), named
    // by their paths below it; a folder that can't be listed adds nothing.
    void AddPaletteFiles(const QString &folder);
    // The image-list entry of a palette list caption (TD/..., RA1..., USE...).
    static int PaletteIconIndex(const QString &caption);
    void SelectPaletteComboItem(const QString &name);
    void GameTDButtonClick();
    void TypeBoxChange();
    void PaletteComboChange();

    // --- palette panel (TPalettePanel does the drawing) ---------------------
    // The 16 x 16 palette grid of the current frame (a grey ramp without sprite).
    void DrawPaletteImage();
    // The two colour swatches with their tooltips, and the overlay.
    void UpdateColourPanels();
    void DrawPaletteOverlay();
    // Overlay menu item: the mode 0 to 3, then the overlay is drawn.
    void OverlayMenuItemClick(int mode);

    // --- side colour, luminosity and shadows --------------------------------
    // The side colours of the menu values 1 to 8 (Gold, Red, Blue, Green,
    // Orange, Sky Blue, Pink, Purple); entry 0 is unused.
    static const std::array<TRGB, 9> SideColourPresets;
    // Switches the renderer's side colour (packed 0x00RRGGBB when on), shows it
    // in the swatch (the button colour when off) and, unless Updating, redraws
    // the frame, the palette grid and the swatches.
    void ApplySideColour(bool on, uint32_t colour);
    // Side colour menu: 0 "None", 1 to 8 the presets, 9 "Custom" (asks for a
    // colour starting from the renderer's RemapColour; a cancel, or the
    // colour the renderer already has, changes nothing).
    void SideColourMenuItemClick(int value);
    // Mouse down on the side colour swatch: the left and the right button
    // open the side colour menu at globalPos.
    void SideColPanelMouseDown(Qt::MouseButton button, const QPoint &globalPos);
    void AmbientBarChange();
    void AmbientResetButtonClick();
    void TransparentShadowsClick();
    void DrawShadowsClick();

    // --- saving ---------------------------------------------------------------
    // Save: the save routine with the document's file name.
    // Returns whether the sprite was written.
    bool SaveSprite();
    // Save As: asks for a file name (preset with the document's file when it
    // exists, else the name last given), then the save routine. Returns
    // whether the sprite was written.
    bool SaveSpriteAs();
    // The save routine: shows the Save Options dialog with path proposed and
    // layout preset (by default the document's own, OwnLayout); on "Save"
    // writes the sprite under the dialog's file name in the layout chosen
    // there (SaveToFile), then UpdateTitle. TS/RA2: with the dialog's
    // compression mode and force flags. TD/RA1: in the dialog's TD/RA1 mode.
    // A completed save makes the document's file record that of the file
    // written: its name and layout, saved and from the file, the writer
    // options used. A TD/RA1 sprite is written in the TS/RA2 layout only
    // when the user agrees, and any sprite is written over its own file in
    // the other layout only when the user agrees. A document without a
    // layout (ffNone) is reported in a message and nothing is written.
    // Returns whether the sprite was written. Failures of the writer
    // (EFileError, a sprite the layout can't hold, ...) are raised with the
    // old file, the file record and the title left as they were.
    bool SaveSpriteWithOptions(const QString &path, std::optional<TFileFormat> layout = std::nullopt);
    // The layout a document is saved in unless the user picks another: ffTD
    // for a sprite of the TD/RA1 layout, ffTS for any other.
    static TFileFormat OwnLayout(const TSpriteFile &file);
    // The layout Save As proposes to the Save Options dialog: the sprite's
    // own, unless the save dialog's filter chose another.
    TFileFormat SaveAsLayout() const { return m_saveAsLayout; }

    // --- sprite maps ----------------------------------------------------------
    // File > Export > Sprite Map: the sprite's frames as one 8-bit picture.
    // A sprite without frames or canvas area is refused (ESpriteError) before
    // the save dialog shows; otherwise the picture is written under the name
    // chosen with its extension replaced by SpriteMapSuffix. The sprite and
    // the window stay as they are.
    void ExportSpriteMap();
    // File > Import > Sprite Map: asks for the picture, loads it into the
    // import dialog (a picture that is not 8-bit gives NotEightBitMessage) and
    // on "Import" puts the sprite cut from it on screen as the step "Import
    // Sprite Map": TS, "Unit", the picture's colours as embedded palette,
    // named after the file with ".shp" (SpriteMapSpriteName), never saved
    // (Save stays disabled until Save As). Asks the save question first.
    void ImportSpriteMap();
    TFrmImport_SpriteMap &ImportSpriteMapDialog() const { return *m_importSpriteMap; }
    // The sprite map picture's name and format chosen in the save dialog.
    struct TSpriteMapTarget {
        QString Path;
        TSheetFormat Format = TSheetFormat::BMP;
    };
    // path with ".shp" appended when its file name has no extension.
    static QString WithDefaultExtension(const QString &path);

    // --- animations and frame files (FormMainExport.cpp) -------------------------
    // Adds "Animated GIF…" and "PNG Frames…" to File > Export and connects
    // them; called once at construction.
    void AddExportFormatCommands();
    QAction *ExportAnimatedGIFAction() const { return m_exportAnimatedGIF; }
    QAction *ExportPNGFramesAction() const { return m_exportPNGFrames; }
    // File > Export > Animated GIF…: asks for a ".gif" name (preset: the
    // sprite's name) and writes the animation the window plays
    // (SaveAnimatedGIF with the window's renderer): the frames as drawn now,
    // over their shadows while
    // "Draw Shadows" is down, at the animation speed chosen, unscaled. A
    // sprite without frames or area is refused before the question.
    void ExportAnimatedGIF();
    // File > Export > PNG Frames…: asks for a name and a kind and writes every
    // frame as <name>_00000.png, ... (SaveFramePNGs with the window's
    // renderer): as drawn now (over its shadow while "Draw Shadows" is down)
    // or as palette PNGs.
    void ExportPNGFrames();
    struct TFramesTarget {
        QString Path;         // the chosen name; its extension is dropped
        bool Indexed = false; // palette PNGs instead of the pictures as drawn
    };

    // --- colour schemes ---------------------------------------------------------
    // "Colour Switcher": shows the Colour Switcher for the sprite on screen;
    // after "Ok" every frame is recoloured through the chosen scheme as the
    // step "Recolour" of the document's history (the window redraws as the
    // document announces the new pixels).
    // "Cancel" leaves everything as it was. EAssertionFailed "No SHP
    // Exists.... try again once you have loaded one..." (unit "FormMain")
    // without a sprite (the button is disabled until one is loaded).
    void ColourSwitchButtonClick();

    // Runs f behind the window's error boundary.
    template <class F> void Guarded(F &&f);

protected:
    // Shows an error in a message box; tests override it to collect messages.
    virtual void ShowErrorMessage(const QString &text);
    // Shows a notice in a plain message box with an OK button.
    virtual void ShowMessage(const QString &text);
    // Asks a yes/no question; No is the default answer.
    virtual bool AskYesNo(const QString &text);
    // "Save changes to NAME?" with Save, Discard and Cancel (the default).
    virtual TSaveAnswer AskSaveChanges(const QString &name);
    // Shows the open dialog modally (its FormShow runs as it shows); returns
    // whether it was accepted ("Ok" or a double-click on a sprite file).
    virtual bool ExecOpenDialog();
    // The save dialog ("TS/RA2 SHP (*.shp)" and "TD/RA1 SHP (*.shp)", the
    // filter of SaveAsLayout selected), preset with the name given; empty
    // when cancelled. The filter chosen becomes SaveAsLayout.
    virtual QString AskSaveFileName(const QString &preset);
    void SetSaveAsLayout(TFileFormat layout) { m_saveAsLayout = layout; }
    // The colour dialog, starting from initial (packed 0x00RRGGBB); none when
    // cancelled.
    virtual std::optional<uint32_t> AskColour(uint32_t initial);
    // Runs the Save Options dialog (QDialog::exec); returns whether it was
    // closed with "Save". The dialog raises its own errors before it shows.
    virtual bool ExecSaveOptions();
    // The sprite map save dialog ("Bitmaps (*.bmp)" or palette PNG), preset
    // with the name given; none when cancelled.
    virtual std::optional<TSpriteMapTarget> AskSpriteMapSaveName(const QString &preset);
    // The sprite map open dialog (8-bit BMP or palette PNG); empty when cancelled.
    virtual QString AskSpriteMapOpenName();
    // Runs the import dialog (QDialog::exec); returns whether it was closed
    // with "Import".
    virtual bool ExecImportSpriteMap();
    // Runs the Colour Switcher (QDialog::exec), prepared for the sprite.
    virtual void ExecColourSwitcher();
    // The save dialog of Animated GIF ("Animated GIF (*.gif)"), preset with
    // the name given; empty when cancelled.
    virtual QString AskAnimationSaveName(const QString &preset);
    // The save dialog of PNG Frames, preset with the name given; none when
    // cancelled.
    virtual std::optional<TFramesTarget> AskFramesSaveName(const QString &preset);

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildLayout();
    void ConnectHandlers();
    void ApplyFocusRule(QWidget *now);
    // Open: the save question, then asks for a sprite file and opens it.
    void AskAndOpenSprite();
    // Copies the View menu's toggles into the document.
    void SyncDisplayOptions();
    void EnableSpriteCommands();
    // The commands that need a sprite (Zoom In and Out aside: SetZoom
    // enables them).
    QList<QAction *> SpriteActions() const;
    void ShowPicture(const QImage &picture);
    void FreeCachesOfFrame(int frame, int next);
    void BackgroundMenuItemClick(const QString &path);
    void UpdatePaletteComboEnabling();
    void UpdatePaletteComboEnabling(int frame);
    static QString LocalPathOfDrop(const QMimeData *mime);
    void ReportException(const std::exception &e);
    void ConnectPanelHandlers();
    void ConnectDocument();
    void PixelsChanged();
    void LookChanged();
    // The look the automatic palette choice gives look in the palette folder
    // (look as it is when the choice finds nothing).
    TSpriteLook WithChosenPalette(TSpriteLook look) const;
    bool ConfirmLayoutConversion(const TSpriteFile &file, const QString &target);
    bool ConfirmReplacingOwnLayout(const TSpriteFile &file, const QString &target);
    bool SaveInTDLayout(const QString &target);
    bool eventFilter(QObject *watched, QEvent *event) override;

    TDataFolders m_folders;
    TDocument *m_document = new TDocument(this);
    // Made afresh over the document's sprite whenever it is replaced, before
    // any observer of the document draws.
    TRenderer m_renderer;
    TMainActions *m_actions = nullptr;
    TEditActionHandler *m_editHandler = nullptr;
    TLeftPanel *m_leftPanel = nullptr;
    TViewArea *m_viewArea = nullptr;
    TPalettePanel *m_palettePanel = nullptr;
    TDrawingTools *m_drawingTools = nullptr;
    TFrmSaveOptions *m_saveOptions = nullptr;
    TFrmImport_SpriteMap *m_importSpriteMap = nullptr;
    TFrmColourSwitcher *m_colourSwitcher = nullptr;
    TFrmOpen *m_openDialog = nullptr;
    TFramePlayer m_player; // the animation, at TFramePlayer::DefaultInterval first
    QAction *m_exportAnimatedGIF = nullptr;
    QAction *m_exportPNGFrames = nullptr;
    QMetaObject::Connection m_focusConnection; // QApplication::focusChanged

    bool m_updating = false;
    bool m_paletteChosenByUser = false;
    int m_playStartFrame = 0;
    QImage m_levelBackground;
    QString m_saveDialogName; // the name the save dialog showed last
    TFileFormat m_saveAsLayout = ffTS;
};

template <class F> void TFrmMain::Guarded(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        ReportException(e);
    }
}

} // namespace korvane::viewer
