// SPDX-License-Identifier: MIT
// Adding a menu: make its QActions (and the menu) here; write a
// T<Menu>ActionHandler (FileActionHandler.h is the model) whose constructor
// takes the document, TMainDialogs, what else it works on, and this object,
// and connects its actions behind Guarded; make it in
// TFrmMain::BuildHandlers. The handler asks every question through
// TMainDialogs (add a seam there and to the fake in
// tests/viewer/ViewerTestSupport.h for a new dialog) and never touches a
// panel: the panels redraw from the document's signals.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QObject>
#include <QToolBar>
#include <QToolButton>

#include <array>

class QMainWindow;

namespace korvane::viewer {

// The commands of the main window as QActions, shared by the main menu, the
// toolbar, the left panel's buttons and the keyboard, with the window's
// captions, hints, icons, shortcuts and start states; plus the right-click
// menus. Builds the menu bar and the toolbar of the window it is given. The
// command handlers (FileActionHandler.h and its siblings) connect the actions
// of their menu; the window wires the rest.
class TMainActions : public QObject {
    Q_OBJECT
public:
    // One item of the side colour menu; Value 0 is "None", 9 "Custom".
    struct TSideColourItem {
        const char *Caption;
        int Value;
    };

    explicit TMainActions(QMainWindow *window);

    // One row of the key table: a command and the keys that reach it on every
    // desktop. The platform's sequences of Standard come first (none for
    // QKeySequence::UnknownKey); Keys are added where the platform lacks them,
    // for example Save As without a desktop environment.
    struct TKeyRow {
        QAction *Action;
        QKeySequence::StandardKey Standard;
        QList<QKeySequence> Keys;
    };
    // Open, Save, Save As, Undo, Redo, Zoom In, Zoom Out, Original Size, Fit to Window, Go Back a Frame,
    // Go Forward a Frame, Play/Stop Animation and Exit with their keys.
    QList<TKeyRow> KeyTable() const;
    // The platform's sequences of standard, then every key of fallback that
    // is not among them.
    static QList<QKeySequence> KeysWithFallback(QKeySequence::StandardKey standard,
                                                const QList<QKeySequence> &fallback);

    // File menu and toolbar.
    QAction *New;
    QAction *Open;
    QAction *OpenArchive; // File > Open Archive...: the archive window
    QAction *Save;
    QAction *SaveAs;
    QMenu *ExportMenu;
    QAction *ExportSpriteMap;
    QAction *ExportAnimatedGIF; // "Animated GIF…"
    QAction *ExportPNGFrames;   // "PNG Frames…"
    QMenu *ImportMenu;
    QAction *ImportSpriteMap;
    QAction *Exit;

    // Edit menu and toolbar: the document's history. Their texts name the
    // step they undo or redo ("Undo Recolour"); the window keeps them so.
    QAction *Undo;
    QAction *Redo;

    // Debug menu.
    QAction *DebugSHPsFolder;
    QAction *DebugSHPsFolderIgnoreBoringFrames;
    QAction *MakeTestSHP;
    QAction *MakeHighFrameTest;

    // Toolbar only.
    QAction *DrawBackground;
    QAction *OriginalSize;
    QAction *ZoomOut;
    QAction *ZoomIn;
    QAction *FitToWindow; // the largest zoom at which the whole sprite is in view
    QAction *TransparentShadows;
    QAction *DrawShadows;
    QAction *PaletteOverlay;
    QAction *ColourSwitcher;

    // Animation: the left panel's buttons and the keyboard.
    QAction *Play;
    QAction *Stop;
    QActionGroup *PlayStopGroup; // Play and Stop, exclusive; Stop checked at start
    QAction *PrevFrame;
    QAction *NextFrame;
    QAction *PlayOrStop; // keyboard only: plays when stopped, stops when playing

    QMenu *FileMenu;
    QMenu *EditMenu;
    QMenu *DebugMenu;
    QMenu *TestMenu;
    QToolBar *ToolBar;

    // Right-click menus.
    QMenu *BackgroundMenu;         // of the "Draw Background" button, filled by the window
    QMenu *OverlayMenu;            // of the "Palette Overlay" button
    QActionGroup *OverlayGroup;    // data: OverlayMode 0 to 3
    QMenu *SpeedMenu;              // of the frame slider
    QActionGroup *SpeedGroup;      // data: the interval in ms
    QMenu *SideColourMenu;         // of the side colour swatch
    QActionGroup *SideColourGroup; // data: the item's value 0 to 9

    // The toolbar button showing an action of the toolbar.
    QToolButton *ToolButton(QAction *action) const;
    // The speed menu item with the interval given, or null.
    QAction *SpeedItem(int interval) const;

private:
    QAction *Make(const QString &text, const QString &icon, QObject *parent);
    void BuildMenus(QMainWindow *window);
    void BuildToolBar(QMainWindow *window);
    void BuildPopupMenus(QMainWindow *window);
};

} // namespace korvane::viewer
