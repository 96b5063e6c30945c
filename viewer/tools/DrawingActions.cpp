// SPDX-License-Identifier: MIT
#include "DrawingActions.h"

#include "Draw.h"
#include "Icons.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QToolBar>

namespace korvane::viewer {

namespace {

// Builds the QActions of the drawing tools from a table and places them in a Tools menu, a tool
// bar and the Edit menu. A row's position in the table is the tool's TTool value: the constructor
// stores it in the action, and CurrentTool reads it back from whichever action the exclusive group
// has checked. Menu and bar show the same action objects, so checks and enabling stay in step. The
// constructor leaves everything disabled until SetEnabled(true), and AddTo hands the size box over
// to the tool bar.
struct TToolEntry {
    const char *Caption;
    const char *Hint; // with the key, so that the tooltip names it
    Qt::Key Key;
    const char *Icon; // the picture of icons/
};

// In the order of TTool.
const std::array<TToolEntry, ToolCount> ToolEntries = {{
    {"Pencil", "Pencil (B): draws with the left button's index, or the right's", Qt::Key_B, "tool-pencil"},
    {"Eraser", "Eraser (E): paints index 0", Qt::Key_E, "tool-eraser"},
    {"Line", "Line (L): drag from one end to the other", Qt::Key_L, "tool-line"},
    {"Rectangle", "Rectangle (U): drag corner to corner; hold Shift for a filled one", Qt::Key_U, "tool-rectangle"},
    {"Fill", "Fill (G): fills the area of one index around the pixel clicked", Qt::Key_G, "tool-fill"},
    {"Eyedropper", "Eyedropper (I): picks the index under the pointer", Qt::Key_I, "tool-eyedropper"},
    {"Selection", "Selection (M): drag a rectangle; drag inside it to move its pixels", Qt::Key_M, "tool-selection"},
}};

} // namespace

TDrawingActions::TDrawingActions(QObject *parent) : QObject(parent), ToolGroup(new QActionGroup(this))
{
    // Checking one tool unchecks the one before it, which is what lets CurrentTool ask for a
    // single checked action.
    ToolGroup->setExclusive(true);
    for (size_t i = 0; i < ToolEntries.size(); ++i) {
        const TToolEntry &entry = ToolEntries[i];
        auto *action = new QAction(QString::fromLatin1(entry.Caption), this);
        action->setToolTip(QString::fromLatin1(entry.Hint));
        action->setIcon(Icons::Named(QString::fromLatin1(entry.Icon)));
        action->setCheckable(true);
        action->setShortcut(QKeySequence(entry.Key));
        // CurrentTool casts this number back to TTool, so the table and the enum must be reordered
        // together.
        action->setData(static_cast<int>(i));
        ToolGroup->addAction(action);
        m_tools[i] = action;
    }
    // setChecked does not emit the group's triggered signal, so choosing the first tool here runs
    // no handler for a tool change.
    ToolAction(TTool::Eyedropper)->setChecked(true);

    OnionSkin = new QAction(QStringLiteral("Onion Skin"), this);
    OnionSkin->setToolTip(QStringLiteral("Onion Skin: the previous frame faintly under the current one"));
    OnionSkin->setCheckable(true);
    OnionSkin->setIcon(Icons::Named(QStringLiteral("onion-skin")));
    PixelGrid = new QAction(QStringLiteral("Pixel Grid"), this);
    PixelGrid->setToolTip(QStringLiteral("Pixel Grid: lines between the pixels at 4x and above"));
    PixelGrid->setCheckable(true);
    PixelGrid->setIcon(Icons::Named(QStringLiteral("pixel-grid")));

    Copy = new QAction(QStringLiteral("Copy"), this);
    // The standard key brings in every binding the platform has for the command, not just one key
    // sequence.
    Copy->setShortcuts(QKeySequence::Copy);
    Cut = new QAction(QStringLiteral("Cut"), this);
    Cut->setShortcuts(QKeySequence::Cut);
    Paste = new QAction(QStringLiteral("Paste"), this);
    Paste->setShortcuts(QKeySequence::Paste);
    Delete = new QAction(QStringLiteral("Delete"), this);
    Delete->setShortcuts(QKeySequence::Delete);

    // Created without a parent: there is no tool bar to own it yet. Until AddTo runs, the
    // destructor is responsible for it.
    m_brushSize = new QSpinBox;
    m_brushSize->setObjectName(QStringLiteral("BrushSize"));
    m_brushSize->setRange(MinBrushSize, MaxBrushSize);
    m_brushSize->setPrefix(QStringLiteral("Size "));
    m_brushSize->setToolTip(QStringLiteral("Brush size of the pencil and the eraser"));
    // Only a click gives the box the focus, so tabbing or turning the wheel over it does not take
    // the keyboard from the sprite's window.
    m_brushSize->setFocusPolicy(Qt::ClickFocus);
    // Comes last because it touches the actions and the size box made above.
    SetEnabled(false);
}

TDrawingActions::~TDrawingActions()
{
    // Deletes the box only if it never got a parent. If a tool bar owned it and has already gone,
    // the QPointer is null; if the bar still lives, the bar deletes it.
    if (m_brushSize && !m_brushSize->parent())
        delete m_brushSize;
}

TTool TDrawingActions::CurrentTool() const
{
    const QAction *checked = ToolGroup->checkedAction();
    // With no action checked, the tool falls back to the one checked at start.
    return checked ? static_cast<TTool>(checked->data().toInt()) : TTool::Eyedropper;
}

int TDrawingActions::BrushSize() const
{
    return m_brushSize->value();
}

void TDrawingActions::AddTo(QMainWindow &window, QMenu &editMenu)
{
    editMenu.addSeparator();
    editMenu.addActions({Cut, Copy, Paste, Delete});

    ToolsMenu = new QMenu(QStringLiteral("&Tools"), &window);
    ToolsMenu->setObjectName(QStringLiteral("ToolsMenu"));
    ToolsMenu->addActions(ToolGroup->actions());
    ToolsMenu->addSeparator();
    ToolsMenu->addActions({OnionSkin, PixelGrid});
    // After the Edit menu.
    QMenuBar *bar = window.menuBar();
    const QList<QAction *> menus = bar->actions();
    const qsizetype edit = menus.indexOf(editMenu.menuAction());
    // With File, Edit and View in the bar, Edit is at 1 and Tools goes in before entry 2, View. If
    // Edit is last, or not in the bar (index -1), Tools is appended.
    if (edit >= 0 && edit + 1 < menus.size())
        bar->insertMenu(menus[edit + 1], ToolsMenu);
    else
        bar->addMenu(ToolsMenu);

    ToolBar = window.addToolBar(QStringLiteral("Tools"));
    ToolBar->setObjectName(QStringLiteral("ToolsBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    // Pictures, as on the main toolbar; the tooltips name the tool and its key.
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Disables the entry that would let the user hide the bar from the window's context menu.
    ToolBar->toggleViewAction()->setEnabled(false);
    ToolBar->addActions(ToolGroup->actions());
    // The bar becomes the parent of the box here, which ends this object's duty to delete it.
    ToolBar->addWidget(m_brushSize);
    ToolBar->addSeparator();
    ToolBar->addActions({OnionSkin, PixelGrid});
}

void TDrawingActions::SetEnabled(bool enabled)
{
    // Disabling the group disables the tool actions in it, and with them their one-letter
    // shortcuts.
    ToolGroup->setEnabled(enabled);
    for (QAction *action : {OnionSkin, PixelGrid, Copy, Cut, Paste, Delete})
        action->setEnabled(enabled);
    m_brushSize->setEnabled(enabled);
}

} // namespace korvane::viewer
