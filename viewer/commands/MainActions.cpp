// SPDX-License-Identifier: MIT
#include "MainActions.h"

#include "FramePlayer.h"
#include "Icons.h"

#include <QMainWindow>
#include <QMenuBar>

namespace korvane::viewer {

namespace {

// Creates the window's commands once as QActions and then hands the same pointers to the menu bar,
// the toolbar and the popup menus, so enabling, checking or renaming an action shows wherever it
// appears. The constructor sets the order: the actions, then their shortcuts, then the three Build
// methods, with the popup menus last because they attach to toolbar buttons. Popup items carry
// their choice in QAction::data, and action groups report the picked item. Apart from opening two
// popups on a right click, nothing here connects a command to its work.
const TMainActions::TSideColourItem SideColourItems[] = {
    {"None", 0},   {nullptr, -1},   {"Gold", 1}, {"Red", 2},    {"Blue", 3},   {"Green", 4},
    {"Orange", 5}, {"Sky Blue", 6}, {"Pink", 7}, {"Purple", 8}, {nullptr, -1}, {"Custom", 9},
};

// The position is the overlay mode: BuildPopupMenus walks indexes 0 to 3 and stores each as its
// item's data, so moving a caption changes the mode it stands for.
const char *const OverlayCaptions[] = {
    "Used Colours (Single Frame)",
    "Used Colours (All Frames)",
    "Un-Used Colours (Single Frame)",
    "Un-Used Colours (All Frames)",
};

} // namespace

// The member pointers have no initial values, so each action must be made before a list, KeyTable
// or a Build method reads it. The actions belong to the window and the groups to this object; Qt
// deletes them with those parents.
TMainActions::TMainActions(QMainWindow *window) : QObject(window)
{
    New = Make(QStringLiteral("New"), QStringLiteral("new"), window);
    // Takes only the first sequence the platform binds to New; there is no row in KeyTable to add
    // a fallback.
    New->setShortcut(QKeySequence::New);
    New->setEnabled(false); // there is nothing to make a new sprite from
    Open = Make(QStringLiteral("Open"), QStringLiteral("open"), window);
    // Made without Make, so it has no icon and no tooltip of its own; Qt derives the hint from the
    // text.
    OpenArchive = new QAction(QStringLiteral("Open Archive..."), window);
    OpenArchive->setObjectName(QStringLiteral("OpenArchive"));
    Save = Make(QStringLiteral("Save"), QStringLiteral("save"), window);
    Save->setEnabled(false);
    SaveAs = Make(QStringLiteral("Save As"), QStringLiteral("save-as"), window);
    SaveAs->setEnabled(false);
    Exit = Make(QStringLiteral("Exit"), QStringLiteral("exit"), window);
    // With an explicit role, macOS moves the action to the application menu without having to
    // guess from its text.
    Exit->setMenuRole(QAction::QuitRole);
    Undo = Make(QStringLiteral("Undo"), QStringLiteral("undo"), window);
    Undo->setEnabled(false);
    Redo = Make(QStringLiteral("Redo"), QStringLiteral("redo"), window);
    Redo->setEnabled(false);

    ExportSpriteMap = Make(QStringLiteral("Sprite Map"), QString(), window);
    ExportAnimatedGIF = Make(QStringLiteral("Animated GIF\u2026"), QString(), window);
    ExportPNGFrames = Make(QStringLiteral("PNG Frames\u2026"), QString(), window);
    ImportSpriteMap = Make(QStringLiteral("Sprite Map"), QString(), window);

    DebugSHPsFolder = Make(QStringLiteral("Debug SHPs Folder"), QString(), window);
    DebugSHPsFolderIgnoreBoringFrames =
        Make(QStringLiteral("Debug SHPs Folder (Ignore Boring Frames)"), QString(), window);
    MakeTestSHP = Make(QStringLiteral("Make Test SHP (Palette 64x64 Unit)"), QString(), window);
    MakeHighFrameTest = Make(QStringLiteral("Make HighFrame Test"), QString(), window);

    DrawBackground =
        Make(QStringLiteral("Draw Background - Right Click for Settings"), QStringLiteral("background"), window);
    DrawBackground->setCheckable(true);
    OriginalSize = Make(QStringLiteral("Original Size"), QStringLiteral("zoom-original"), window);
    ZoomOut = Make(QStringLiteral("Zoom Out"), QStringLiteral("zoom-out"), window);
    ZoomIn = Make(QStringLiteral("Zoom In"), QStringLiteral("zoom-in"), window);
    FitToWindow = Make(QStringLiteral("Fit to Window"), QStringLiteral("zoom-fit"), window);
    // Replaces the hint set by Make; the key named here must match the FitToWindow row of
    // KeyTable.
    FitToWindow->setToolTip(QStringLiteral("Fit to Window (Ctrl+9)"));
    TransparentShadows = Make(QStringLiteral("Transparent Shadows"), QStringLiteral("transparent-shadows"), window);
    TransparentShadows->setCheckable(true);
    DrawShadows = Make(QStringLiteral("Draw Shadows"), QStringLiteral("draw-shadows"), window);
    DrawShadows->setCheckable(true);
    PaletteOverlay =
        Make(QStringLiteral("Palette Overlay - Right Click for Settings"), QStringLiteral("palette-overlay"), window);
    PaletteOverlay->setCheckable(true);
    ColourSwitcher = Make(QStringLiteral("Colour Switcher"), QStringLiteral("colour-switcher"), window);
    // A disabled action ignores its shortcut as well, so the zoom keys do nothing until these are
    // enabled.
    for (QAction *action : {DrawBackground, OriginalSize, ZoomOut, ZoomIn, FitToWindow, TransparentShadows, DrawShadows,
                            PaletteOverlay, ColourSwitcher})
        action->setEnabled(false);

    Play = Make(QStringLiteral("Play Animation"), QStringLiteral("play"), window);
    Play->setCheckable(true);
    Stop = Make(QStringLiteral("Stop Animation"), QStringLiteral("stop"), window);
    Stop->setCheckable(true);
    // Checked before it joins the group, which then takes it as the current action and unchecks it
    // when Play is checked.
    Stop->setChecked(true);
    PlayStopGroup = new QActionGroup(this);
    PlayStopGroup->setExclusive(true);
    PlayStopGroup->addAction(Play);
    PlayStopGroup->addAction(Stop);
    PrevFrame = Make(QStringLiteral("Go Back a Frame"), QStringLiteral("prev-frame"), window);
    NextFrame = Make(QStringLiteral("Go Forward a Frame"), QStringLiteral("next-frame"), window);
    PlayOrStop = Make(QStringLiteral("Play/Stop Animation"), QString(), window);
    for (QAction *action : {Play, Stop, PrevFrame, NextFrame, PlayOrStop})
        action->setEnabled(false);
    // Actions that are in no menu reach the keyboard through the window.
    window->addActions({PrevFrame, NextFrame, PlayOrStop});

    // setShortcuts replaces the whole list, and the first sequence is the one menus display, so
    // the platform's own key is shown where there is one.
    for (const TKeyRow &row : KeyTable())
        row.Action->setShortcuts(KeysWithFallback(row.Standard, row.Keys));

    BuildMenus(window);
    BuildToolBar(window);
    BuildPopupMenus(window);
}

QList<TMainActions::TKeyRow> TMainActions::KeyTable() const
{
    using K = QKeySequence;
    // Qt maps CTRL to the Command key on macOS. Left, Right and Space have no modifier: while
    // their actions are enabled, the window's shortcut takes the key before the focused widget
    // does, unless that widget claims it through ShortcutOverride.
    return {
        {Open, K::Open, {K(Qt::CTRL | Qt::Key_O)}},
        {Save, K::Save, {K(Qt::CTRL | Qt::Key_S)}},
        {SaveAs, K::SaveAs, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
        {Undo, K::Undo, {K(Qt::CTRL | Qt::Key_Z)}},
        {Redo, K::Redo, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)}},
        // "Ctrl++" needs Shift on most layouts; "Ctrl+=" is the same key without it.
        {ZoomIn, K::ZoomIn, {K(Qt::CTRL | Qt::Key_Plus), K(Qt::CTRL | Qt::Key_Equal)}},
        {ZoomOut, K::ZoomOut, {K(Qt::CTRL | Qt::Key_Minus)}},
        {OriginalSize, K::UnknownKey, {K(Qt::CTRL | Qt::Key_0)}},
        {FitToWindow, K::UnknownKey, {K(Qt::CTRL | Qt::Key_9)}},
        {PrevFrame, K::UnknownKey, {K(Qt::Key_Left)}},
        {NextFrame, K::UnknownKey, {K(Qt::Key_Right)}},
        {PlayOrStop, K::UnknownKey, {K(Qt::Key_Space)}},
        {Exit, K::Quit, {K(Qt::CTRL | Qt::Key_Q)}},
    };
}

// The order matters, as the first key is the primary one. If the platform binds Redo to Ctrl+Y
// alone, the result is Ctrl+Y, then Ctrl+Shift+Z; the fallback's Ctrl+Y is dropped as a duplicate.
QList<QKeySequence> TMainActions::KeysWithFallback(QKeySequence::StandardKey standard,
                                                   const QList<QKeySequence> &fallback)
{
    QList<QKeySequence> keys;
    if (standard != QKeySequence::UnknownKey)
        keys = QKeySequence::keyBindings(standard);
    for (const QKeySequence &key : fallback)
        if (!keys.contains(key))
            keys << key;
    return keys;
}

// The tooltip is stored separately from the text, so a later setText alone leaves the hint as it
// was. An empty icon name gives an action without an icon.
QAction *TMainActions::Make(const QString &text, const QString &icon, QObject *parent)
{
    auto *action = new QAction(text, parent);
    action->setToolTip(text);
    if (!icon.isEmpty())
        action->setIcon(Icons::Named(icon));
    return action;
}

void TMainActions::BuildMenus(QMainWindow *window)
{
    QMenuBar *bar = window->menuBar();
    FileMenu = bar->addMenu(QStringLiteral("&File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    FileMenu->addAction(New);
    FileMenu->addAction(Open);
    FileMenu->addAction(OpenArchive);
    FileMenu->addSeparator();
    FileMenu->addAction(Save);
    FileMenu->addAction(SaveAs);
    FileMenu->addSeparator();
    ExportMenu = FileMenu->addMenu(QStringLiteral("Export"));
    ExportMenu->addActions({ExportSpriteMap, ExportAnimatedGIF, ExportPNGFrames});
    // Greys out the Export entry as a whole; the three actions inside keep their own enabled
    // state.
    ExportMenu->menuAction()->setEnabled(false);
    ImportMenu = FileMenu->addMenu(QStringLiteral("Import"));
    ImportMenu->addAction(ImportSpriteMap);
    FileMenu->addSeparator();
    FileMenu->addAction(Exit);

    EditMenu = bar->addMenu(QStringLiteral("&Edit"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    EditMenu->addAction(Undo);
    EditMenu->addAction(Redo);

    DebugMenu = bar->addMenu(QStringLiteral("&Debug"));
    DebugMenu->addAction(DebugSHPsFolder);
    DebugMenu->addAction(DebugSHPsFolderIgnoreBoringFrames);
    DebugMenu->addSeparator();
    DebugMenu->addAction(MakeTestSHP);
    DebugMenu->addAction(MakeHighFrameTest);

    TestMenu = bar->addMenu(QStringLiteral("&Test"));
}

void TMainActions::BuildToolBar(QMainWindow *window)
{
    ToolBar = window->addToolBar(QStringLiteral("Toolbar"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setFixedHeight(29);
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Qt lists this action in the main window's context menu; disabled, it stays there greyed out.
    ToolBar->toggleViewAction()->setEnabled(false); // the toolbar can't be hidden
    ToolBar->addActions({New, Open, Save, SaveAs});
    ToolBar->addSeparator();
    ToolBar->addActions({Undo, Redo});
    ToolBar->addSeparator();
    ToolBar->addAction(DrawBackground);
    ToolBar->addSeparator();
    ToolBar->addActions({OriginalSize, ZoomOut, ZoomIn, FitToWindow});
    ToolBar->addSeparator();
    ToolBar->addActions({TransparentShadows, DrawShadows});
    ToolBar->addSeparator();
    ToolBar->addAction(PaletteOverlay);
    ToolBar->addSeparator();
    ToolBar->addAction(ColourSwitcher);
    // The button exists only once its action is on the toolbar, so this must follow the addAction
    // call; ToolButton would return null before it.
    ToolButton(ColourSwitcher)->setObjectName(QStringLiteral("ColourSwitchButton"));
}

// Needs the finished toolbar for the right-click hookup at the end. The menus are children of the
// window but hang on no menu bar; they appear only through popup().
void TMainActions::BuildPopupMenus(QMainWindow *window)
{
    BackgroundMenu = new QMenu(window);
    BackgroundMenu->setObjectName(QStringLiteral("BackgroundMenu"));

    OverlayMenu = new QMenu(window);
    OverlayMenu->setObjectName(QStringLiteral("OverlayMenu"));
    OverlayGroup = new QActionGroup(this);
    for (int mode = 0; mode < 4; ++mode) {
        QAction *item = OverlayMenu->addAction(QString::fromLatin1(OverlayCaptions[mode]));
        item->setCheckable(true);
        item->setData(mode);
        // The group is exclusive by default, so exactly one mode stays checked, beginning with
        // mode 0.
        item->setChecked(mode == 0);
        OverlayGroup->addAction(item);
    }

    SpeedMenu = new QMenu(window);
    SpeedMenu->setObjectName(QStringLiteral("SpeedMenu"));
    SpeedGroup = new QActionGroup(this);
    for (const TFramePlayer::TSpeed &speed : TFramePlayer::Speeds) {
        QAction *item = SpeedMenu->addAction(QString::fromLatin1(speed.Caption));
        item->setCheckable(true);
        item->setData(speed.Interval);
        // Compares intervals, not positions, so the start item follows DefaultInterval even if the
        // speeds are reordered.
        item->setChecked(speed.Interval == TFramePlayer::DefaultInterval);
        SpeedGroup->addAction(item);
    }

    SideColourMenu = new QMenu(window);
    SideColourMenu->setObjectName(QStringLiteral("SideColourMenu"));
    SideColourGroup = new QActionGroup(this);
    // These items are not checkable; the group serves only to deliver every pick through one
    // triggered signal.
    SideColourGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (const TSideColourItem &entry : SideColourItems) {
        // A null caption marks a separator. It must be caught before the text is converted, and
        // its value of -1 is never stored.
        if (!entry.Caption) {
            SideColourMenu->addSeparator();
            continue;
        }
        QAction *item = SideColourMenu->addAction(QString::fromLatin1(entry.Caption));
        item->setData(entry.Value);
        SideColourGroup->addAction(item);
    }

    // Right-clicking these toolbar buttons opens their settings.
    for (auto [action, menu] : {std::pair{DrawBackground, BackgroundMenu}, std::pair{PaletteOverlay, OverlayMenu}}) {
        QToolButton *button = ToolButton(action);
        // Without this policy customContextMenuRequested is not emitted, and the right click would
        // pass on to the main window's own context menu.
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is captured by an initializer because C++17 lambdas can't capture a structured
        // binding by name. The position arrives in button coordinates, while popup needs global
        // ones.
        connect(button, &QWidget::customContextMenuRequested, menu,
                [button, m = menu](const QPoint &pos) { m->popup(button->mapToGlobal(pos)); });
    }
}

// Null when the action is not on the toolbar, as for PlayOrStop, or when its widget is not a
// QToolButton, as for a separator.
QToolButton *TMainActions::ToolButton(QAction *action) const
{
    return qobject_cast<QToolButton *>(ToolBar->widgetForAction(action));
}

// Searches the data BuildPopupMenus stored. An interval that no listed speed has gives null, so
// callers must check.
QAction *TMainActions::SpeedItem(int interval) const
{
    for (QAction *item : SpeedGroup->actions())
        if (item->data().toInt() == interval)
            return item;
    return nullptr;
}

} // namespace korvane::viewer
