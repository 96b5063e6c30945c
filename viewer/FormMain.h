// SPDX-License-Identifier: MIT
#pragma once

#include "DataFolders.h"

#include <QImage>
#include <QMainWindow>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;
class QFileDialog;
class TLeftPanel;
class TMainActions;
class TSHP;
class TViewArea;

// Game and sprite type chosen outside the sprite (in the open dialog).
struct TSpriteKind {
    uint8_t Game = 0;
    uint8_t SpriteType = 0;
};

// Korvane's main window: owns the sprite on screen and shows it. The window is
// split into its parts: TMainActions (menus, toolbar, commands), TLeftPanel
// (frame, preview, palette, game and type controls) and TViewArea (the zoomed
// sprite over its checker). The operations are plain methods that event
// handlers call and that work the same on a window that is never shown.
//
// Every handler runs behind an error boundary: an ESpriteError or other
// exception ends the handler and is shown in a message box; the program and the
// sprite on screen carry on.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    static const QString Title; // " Korvane v1.0.0.0"

    // Start-up: builds the window over the data folders given (by default the
    // folders beside the executable), fills the palette list and the background
    // menu and loads the default level background.
    explicit TFrmMain(const TDataFolders &folders = TDataFolders::OfApplication(), QWidget *parent = nullptr);
    ~TFrmMain() override;

    // --- state ------------------------------------------------------------
    TSHP *CurrentSprite() const { return m_currentSprite.get(); }
    int CurrentFrame() const { return m_currentFrame; }
    int ZoomLevel() const { return m_zoomLevel; }
    static int ZoomFactor(int level) { return level == 0 ? 1 : 2 * level; }
    bool Updating() const { return m_updating; }
    bool PaletteChosenByUser() const { return m_paletteChosenByUser; }
    int PlayStartFrame() const { return m_playStartFrame; }
    int OverlayMode() const { return m_overlayMode; }
    int PrimaryIndex() const { return m_primaryIndex; }
    int SecondaryIndex() const { return m_secondaryIndex; }
    const QImage &LevelBackground() const { return m_levelBackground; }
    const TDataFolders &Folders() const { return m_folders; }

    TMainActions &Actions() const { return *m_actions; }
    TLeftPanel &LeftPanel() const { return *m_leftPanel; }
    TViewArea &ViewArea() const { return *m_viewArea; }
    QTimer &AnimateTimer() { return m_animateTimer; }

    // --- start-up, title and loading ---------------------------------------
    // Title " Korvane v1.0.0.0 [name*] WxH" and the enabling of Save.
    void UpdateTitle();
    // Sets the window up for a new CurrentSprite. Game and type come from the
    // sprite, or from fromOpenDialog when given (unless the sprite brought its
    // own palette). Errors of the palette choice are raised after the window is
    // set up, so the new sprite is always shown.
    void PrepareLoadedSprite(std::optional<TSpriteKind> fromOpenDialog = std::nullopt);
    // Replaces the sprite on screen (the old one is freed) and prepares it.
    void SetCurrentSprite(std::unique_ptr<TSHP> sprite, std::optional<TSpriteKind> fromOpenDialog = std::nullopt);
    // Loads a file into a new sprite and puts it on screen. A file that can't
    // be read, or that no reader accepts, leaves the sprite on screen as it
    // was and is reported in a message box naming the file; returns false then.
    bool OpenFile(const QString &path);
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
    bool Playing() const { return m_animateTimer.isActive(); }

    // --- game, sprite type and palette -------------------------------------
    void SetGameButton(int game);
    int SelectedGame() const;
    void FillPaletteCombo();
    void AddPaletteFiles(const QString &folder, int prefixLength);
    // The image-list entry of a palette list caption (TD/..., RA1..., USE...).
    static int PaletteIconIndex(const QString &caption);
    void SelectPaletteComboItem(const QString &name);
    void RefreshAfterGameOrType();
    void GameTDButtonClick();
    void TypeBoxChange();
    void PaletteComboChange();

    // --- drawing helpers shared with the palette panel and display options --
    // The 16 x 16 palette grid of the current frame (a grey ramp without sprite).
    void DrawPaletteImage();
    // Switches the sprite's side colour (packed 0x00RRGGBB) and redraws unless
    // Updating.
    void ApplySideColour(bool on, uint32_t colour);

    // Runs f behind the window's error boundary.
    template <class F> void Guarded(F &&f);

protected:
    // Shows an error in a message box; tests override it to collect messages.
    virtual void ShowErrorMessage(const QString &text);
    // Asks for a sprite file to open; empty when cancelled.
    virtual QString AskSpriteFileName();

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void BuildLayout();
    void ConnectHandlers();
    void ApplyFocusRule(QWidget *now);
    void Open1Click();
    void EnableSpriteCommands();
    void ShowPicture(const QImage &picture);
    void FreeCachesOfFrame(int frame, int next);
    void BackgroundMenuItemClick(const QString &path);
    bool IsoFrameSwitch(int from, int to) const;
    void UpdatePaletteComboEnabling();
    static QString LocalPathOfDrop(const class QMimeData *mime);
    void ReportException(const std::exception &e);

    TDataFolders m_folders;
    TMainActions *m_actions = nullptr;
    TLeftPanel *m_leftPanel = nullptr;
    TViewArea *m_viewArea = nullptr;
    QTimer m_animateTimer;

    std::unique_ptr<TSHP> m_currentSprite;
    int m_currentFrame = 0;
    int m_zoomLevel = 0;
    bool m_updating = false;
    bool m_paletteChosenByUser = false;
    int m_playStartFrame = 0;
    int m_overlayMode = 0;
    int m_primaryIndex = 0;
    int m_secondaryIndex = 0;
    QImage m_levelBackground;
    QString m_openFolder;
};

template <class F> void TFrmMain::Guarded(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        ReportException(e);
    }
}
