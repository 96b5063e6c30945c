// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QSpinBox>

#include <array>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QToolBar;

namespace korvane::viewer {

// The drawing tools, in the order of the Tools menu.
enum class TTool { Pencil, Eraser, Line, Rectangle, Fill, Eyedropper, Selection };
inline constexpr int ToolCount = 7;

// The commands of the drawing tools as QActions, and the Tools menu and tool
// bar that show them: the tools as exclusive checkable actions with their
// one-key shortcuts (Pencil B, Eraser E, Line L, Rectangle U, Fill G,
// Eyedropper I, Selection M; no modifier), the brush size box (1 to 8) of the
// pencil and the eraser, the "Onion Skin" and "Pixel Grid" toggles, and the
// selection's Copy, Cut, Paste and Delete (the desktop's keys) for the Edit
// menu. The eyedropper is checked at start: a click on the sprite picks its
// index, as it always did. Wiring the actions is the controller's business
// (TDrawingTools).
class TDrawingActions : public QObject {
    Q_OBJECT
public:
    explicit TDrawingActions(QObject *parent = nullptr);
    ~TDrawingActions() override;

    QAction *ToolAction(TTool tool) const { return m_tools[static_cast<size_t>(tool)]; }
    // The tool whose action is checked.
    TTool CurrentTool() const;
    // The brush size, 1 to 8.
    int BrushSize() const;
    QSpinBox *BrushSizeBox() const { return m_brushSize; }

    QActionGroup *ToolGroup;
    QAction *OnionSkin;
    QAction *PixelGrid;
    QAction *Copy;
    QAction *Cut;
    QAction *Paste;
    QAction *Delete;
    QMenu *ToolsMenu = nullptr;
    QToolBar *ToolBar = nullptr;

    // Adds the Tools menu to window's menu bar after editMenu, Copy, Cut,
    // Paste and Delete to editMenu, and the tool bar with the tools, the
    // brush size and the toggles. Called once.
    void AddTo(QMainWindow &window, QMenu &editMenu);
    // Enables every action and the size box (a sprite is on screen) or none.
    void SetEnabled(bool enabled);

private:
    std::array<QAction *, ToolCount> m_tools{};
    QPointer<QSpinBox> m_brushSize; // owned by the tool bar once AddTo ran
};

} // namespace korvane::viewer
