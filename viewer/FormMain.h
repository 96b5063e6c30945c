// SPDX-License-Identifier: MIT
#pragma once

#include "DataFolders.h"
#include "Document.h"
#include "FramePlayer.h"
#include "MainDialogs.h"
#include "Render.h"
#include "SHP.h"

#include <QImage>
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class QComboBox;
class QMimeData;

namespace korvane::viewer {

class TDebugActionHandler;
class TDrawingTools;
class TEditActionHandler;
class TExportActionHandler;
class TFileActionHandler;
class TFrmColourSwitcher;
class TFrmOpen;
class TFrmSaveOptions;
class TFrmImport_SpriteMap;
class TLeftPanel;
class TMainActions;
class TMainDialogs;
class TPalettePanel;
class TRecolourActionHandler;
class TViewArea;

// Korvane's main window: lays out its panels and wires them, the command
// handlers and the TDocument together. The document holds the sprite on
// screen with its file record, the frame, the zoom level and the display
// toggles; the panels and the handlers observe it. The window draws the
// sprite with its own TRenderer (Renderer()), which holds the side colour,
// luminosity, transparent shadows and palette folder and starts afresh with
// every new sprite.
//
// The parts: TMainActions (menus, toolbar, the QActions), one handler per
// menu or concern that connects its actions and works on the document
// (TFileActionHandler: Open, Save, Save As, Import and the save question;
// TExportActionHandler: File > Export; TEditActionHandler: Undo and Redo;
// TRecolourActionHandler: the Colour Switcher; TDebugActionHandler: the
// Debug menu), TLeftPanel (frame, preview, palette, game and type controls),
// TPalettePanel (the palette grid, its overlay and the selected colours),
// TViewArea (the zoomed sprite over its checker) and the dialogs made once
// with the window. The operations are plain methods that event handlers
// call and that work the same on a window that is never shown.
//
// Every handler runs behind the error boundary (Guarded): an ESpriteError or
// other exception ends the handler and is shown in a message box; the
// program and the sprite on screen carry on. Every modal question goes
// through the TMainDialogs the window is built with (by default the dialogs
// on the screen, TQtMainDialogs), so tests answer them with a fake.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    static const QString Title; // " Korvane v" and the version, e.g. " Korvane v1.0.0.0"

    // Start-up: builds the window over the data folders given (by default the
    // folders beside the executable) and the dialogs given (by default the
    // ones on the screen), fills the palette list and the background menu and
    // loads the default level background.
    explicit TFrmMain(TDataFolders folders = TDataFolders::OfApplication(),
                      std::unique_ptr<TMainDialogs> dialogs = nullptr, QWidget *parent = nullptr);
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
    bool Updating() const { return m_updating; }
    bool PaletteChosenByUser() const { return m_paletteChosenByUser; }
    int PlayStartFrame() const { return m_playStartFrame; }
    int OverlayMode() const;
    int PrimaryIndex() const;
    int SecondaryIndex() const;
    const QImage &LevelBackground() const { return m_levelBackground; }
    const TDataFolders &Folders() const { return m_folders; }

    // --- parts ------------------------------------------------------------
    TMainDialogs &MainDialogs() const { return *m_dialogs; }
    TMainActions &Actions() const { return *m_actions; }
    TFileActionHandler &Files() const { return *m_fileHandler; }
    TExportActionHandler &Exports() const { return *m_exportHandler; }
    TEditActionHandler &Edit() const { return *m_editHandler; }
    TRecolourActionHandler &Recolour() const { return *m_recolourHandler; }
    TDebugActionHandler &Debug() const { return *m_debugHandler; }
    TLeftPanel &LeftPanel() const { return *m_leftPanel; }
    TViewArea &ViewArea() const { return *m_viewArea; }
    TPalettePanel &PalettePanel() const { return *m_palettePanel; }
    TFrmOpen &OpenDialog() const { return *m_openDialog; }
    // The drawing tools over the view area (Tools menu and tool bar).
    TDrawingTools &DrawingTools() const { return *m_drawingTools; }
    TFrmSaveOptions &SaveOptions() const { return *m_saveOptions; }
    TFrmImport_SpriteMap &ImportSpriteMapDialog() const { return *m_importSpriteMap; }
    TFrmColourSwitcher &ColourSwitcher() const { return *m_colourSwitcher; }
    QTimer &AnimateTimer() { return m_player.Timer(); }

    // --- title and a new sprite ----------------------------------------------
    // Title " Korvane v1.0.0.0 [name*] WxH" ("*" while the document is
    // modified).
    void UpdateTitle();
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
    // Sets the enabled state of a control and of everything inside it.
    static void SetEnabledDeep(QWidget *control, bool enabled);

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

    // Runs f behind the window's error boundary.
    template <class F> void Guarded(F &&f);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildLayout();
    void ConnectHandlers();
    void ApplyFocusRule(QWidget *now);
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
    void ConnectPanelHandlers();
    void ConnectDocument();
    void PixelsChanged();
    void LookChanged();
    // The look the automatic palette choice gives look in the palette folder
    // (look as it is when the choice finds nothing).
    TSpriteLook WithChosenPalette(TSpriteLook look) const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    TDataFolders m_folders;
    std::unique_ptr<TMainDialogs> m_dialogs;
    TDocument *m_document = new TDocument(this);
    // Made afresh over the document's sprite whenever it is replaced, before
    // any observer of the document draws.
    TRenderer m_renderer;
    TMainActions *m_actions = nullptr;
    TFileActionHandler *m_fileHandler = nullptr;
    TExportActionHandler *m_exportHandler = nullptr;
    TEditActionHandler *m_editHandler = nullptr;
    TRecolourActionHandler *m_recolourHandler = nullptr;
    TDebugActionHandler *m_debugHandler = nullptr;
    TLeftPanel *m_leftPanel = nullptr;
    TViewArea *m_viewArea = nullptr;
    TPalettePanel *m_palettePanel = nullptr;
    TDrawingTools *m_drawingTools = nullptr;
    TFrmSaveOptions *m_saveOptions = nullptr;
    TFrmImport_SpriteMap *m_importSpriteMap = nullptr;
    TFrmColourSwitcher *m_colourSwitcher = nullptr;
    TFrmOpen *m_openDialog = nullptr;
    TFramePlayer m_player;                     // the animation, at TFramePlayer::DefaultInterval first
    QMetaObject::Connection m_focusConnection; // QApplication::focusChanged

    bool m_updating = false;
    bool m_paletteChosenByUser = false;
    int m_playStartFrame = 0;
    QImage m_levelBackground;
};

template <class F> void TFrmMain::Guarded(F &&f)
{
    viewer::Guarded(*m_dialogs, std::forward<F>(f));
}

} // namespace korvane::viewer
