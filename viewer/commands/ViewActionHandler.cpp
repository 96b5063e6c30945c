// SPDX-License-Identifier: MIT
#include "ViewActionHandler.h"

#include "Document.h"
#include "FrameView.h"
#include "Icons.h"
#include "LeftPanel.h"
#include "MainActions.h"
#include "MainDialogs.h"
#include "SHP.h"

#include <QDir>
#include <QMenu>
#include <QMouseEvent>

#include <optional>
#include <utility>

namespace korvane::viewer {

namespace {

// Turns toolbar, keyboard, slider and colour swatch input into calls on the frame view, and keeps
// the actions in step with what the view and document report. Commands run from an action's
// triggered signal, mostly through Guarded. In the other direction, FollowView enables or checks
// actions from change signals; setChecked emits toggled but not triggered, so this feedback does
// not start the command again. The four display toggles are copied to the document as one set
// before their commands run.
constexpr int SideColourNone = 0;
// Doubles as an index into SideColourPresets; all three values must agree with the item data of
// the side colour menu.
constexpr int SideColourRed = 2;
constexpr int SideColourCustom = 9;

} // namespace

// The qualified name reaches the free function; a plain Guarded would find this member instead.
template <class F> void TViewActionHandler::Guarded(F &&f)
{
    viewer::Guarded(m_dialogs, std::forward<F>(f));
}

TViewActionHandler::TViewActionHandler(TDocument &document, TMainDialogs &dialogs, TFrameView &view,
                                       TMainActions &actions, TLeftPanel &panel, const QString &backgrounds,
                                       QObject *parent)
    : QObject(parent), m_document(document), m_dialogs(dialogs), m_view(view), m_actions(actions), m_panel(panel)
{
    BuildBackgroundMenu(backgrounds);
    // toggled fires only on a change, so the start states have to be copied to the document here.
    SyncDisplayOptions();
    ConnectActions();
    FollowView();
}

void TViewActionHandler::ConnectActions()
{
    TMainActions &a = m_actions;
    // Each connection keeps its own copy of the handler and ends when this object is destroyed.
    const auto on = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler); });
    };
    on(a.OriginalSize, [this] { m_view.SetZoom(0); });
    // FollowView enables this from level 1 up, so the lowest request is 1 - 1 = 0; Zoom In
    // likewise stops at MaxZoomLevel.
    on(a.ZoomOut, [this] { m_view.SetZoom(m_document.ZoomLevel() - 1); });
    on(a.ZoomIn, [this] { m_view.SetZoom(m_document.ZoomLevel() + 1); });
    on(a.FitToWindow, [this] { m_view.FitToWindow(); });
    // The document follows the toggles before their commands run (a
    // checkable action toggles before it triggers); the palette panel redraws
    // its overlay from the document.
    for (QAction *toggle : {a.DrawBackground, a.DrawShadows, a.TransparentShadows, a.PaletteOverlay})
        connect(toggle, &QAction::toggled, this, [this] { Guarded([this] { SyncDisplayOptions(); }); });
    // A click reaches this after the toggled handler has updated the document. Calling setChecked
    // from code updates the document but does not come here.
    on(a.DrawBackground, [this] { m_view.Redraw(); });
    on(a.DrawShadows, [this] { m_view.DrawShadowsClick(); });
    on(a.TransparentShadows, [this] { m_view.TransparentShadowsClick(); });

    on(a.Play, [this] { m_view.PlayAnimation(); });
    on(a.Stop, [this] { m_view.StopAnimation(); });
    on(a.PrevFrame, [this] { m_view.GoBackFrame(); });
    on(a.NextFrame, [this] { m_view.GoForwardFrame(); });
    // Triggers the button's action instead of calling the view, so the checked button changes
    // along with playback.
    on(a.PlayOrStop, [this] {
        if (m_view.Playing())
            m_actions.Stop->trigger();
        else
            m_actions.Play->trigger();
    });
    connect(a.SpeedGroup, &QActionGroup::triggered, this,
            [this](QAction *item) { m_view.SetAnimationInterval(item->data().toInt()); });
    connect(a.SideColourGroup, &QActionGroup::triggered, this,
            [this](QAction *item) { Guarded([&] { SideColourMenuItemClick(item->data().toInt()); }); });

    m_panel.FrameTrackBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_panel.FrameTrackBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_actions.SpeedMenu->popup(m_panel.FrameTrackBar->mapToGlobal(pos)); });
    m_sideColPanel = m_panel.SideColPanel;
    // Lets eventFilter see the swatch's mouse presses before the swatch does.
    m_sideColPanel->installEventFilter(this);
}

// The actions show the view's state.
void TViewActionHandler::FollowView()
{
    connect(&m_document, &TDocument::zoomChanged, this, [this](int level) {
        m_actions.ZoomOut->setEnabled(level >= 1);
        m_actions.ZoomIn->setEnabled(level < TFrameView::MaxZoomLevel);
    });
    // The view has set the new sprite's zoom by now (it observes first),
    // maybe to the level the document held already.
    connect(&m_document, &TDocument::spriteReplaced, this, [this](const TSHP *sprite) {
        const int level = m_document.ZoomLevel();
        // A null sprite disables both zoom actions, whatever the level.
        m_actions.ZoomIn->setEnabled(sprite && level < TFrameView::MaxZoomLevel);
        m_actions.ZoomOut->setEnabled(sprite && level >= 1);
    });
    // Checking one action is enough, since the exclusive group unchecks the other.
    connect(&m_view, &TFrameView::playingChanged, this,
            [this](bool playing) { (playing ? m_actions.Play : m_actions.Stop)->setChecked(true); });
    connect(&m_view, &TFrameView::intervalChanged, this, [this](int milliseconds) {
        if (QAction *item = m_actions.SpeedItem(milliseconds))
            item->setChecked(true);
    });
}

// Compares with the swatch's pointer kept at construction, not through the
// panel: the swatch gets its last events while the panel is half destroyed.
bool TViewActionHandler::eventFilter(QObject *watched, QEvent *event)
{
    // Every press on the swatch is consumed, even of a button that opens no menu; other events go
    // on as usual.
    if (watched == m_sideColPanel && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        SideColPanelMouseDown(press->button(), press->globalPosition().toPoint());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Always sends all four states, even when one toggle changed, because SetDisplay receives a whole
// new TDisplayOptions. An option added to the struct must be filled in here too, or each toggle
// sends its default.
void TViewActionHandler::SyncDisplayOptions()
{
    const TMainActions &a = m_actions;
    TDisplayOptions display;
    display.DrawBackground = a.DrawBackground->isChecked();
    display.DrawShadows = a.DrawShadows->isChecked();
    display.TransparentShadows = a.TransparentShadows->isChecked();
    display.PaletteOverlay = a.PaletteOverlay->isChecked();
    m_document.SetDisplay(display);
}

// --- level backgrounds -------------------------------------------------------------

int TViewActionHandler::BackgroundIconIndex(const QString &caption)
{
    // The match is case-sensitive and the first one wins, so a short name that begins another must
    // come after it.
    for (int game = 0; game < GameCount; ++game)
        if (caption.startsWith(QString::fromLatin1(GameShortNames[game])))
            return Icons::GameIconBase + game;
    return Icons::UserIcon;
}

void TViewActionHandler::BuildBackgroundMenu(const QString &folder)
{
    QMenu *menu = m_actions.BackgroundMenu;
    // Lets a repeated call replace the entries; a missing folder then leaves the menu empty.
    menu->clear();
    const QDir dir(folder);
    if (!dir.exists())
        return;
    // QDir matches name filters without regard to case by default, so "A.PNG" is listed too.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &file : files) {
        // Drops only the last suffix: "snow.v2.png" becomes "snow.v2".
        const QString caption = file.completeBaseName();
        // "&" in a file name is shown, not taken as a mnemonic.
        QAction *item = menu->addAction(Icons::ImageListEntry(BackgroundIconIndex(caption)),
                                        QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // Copied into the connection, since file refers into a list that ends with this method.
        const QString path = file.filePath();
        connect(item, &QAction::triggered, this, [this, path] { Guarded([&] { m_view.ShowLevelBackground(path); }); });
    }
}

// --- side colour ---------------------------------------------------------------------

void TViewActionHandler::SideColourMenuItemClick(int value)
{
    if (!m_document.Sprite())
        return;
    const auto &presets = TFrameView::SideColourPresets;
    // Switching the side colour off still passes a colour, the red preset.
    if (value == SideColourNone) {
        m_view.ApplySideColour(false, RGBToColour(presets[SideColourRed]));
    } else if (value >= 1 && value < static_cast<int>(presets.size())) {
        // Value 3, "Blue", takes presets[3]. This range is tested before Custom, so a tenth preset
        // would capture value 9.
        m_view.ApplySideColour(true, RGBToColour(presets[static_cast<size_t>(value)]));
    } else if (value == SideColourCustom) {
        const uint32_t current = RGBToColour(m_view.Renderer().RemapColour());
        // Empty when the user cancels. The mask drops the top byte before comparing, so 0xFF123456
        // counts as 0x123456.
        const std::optional<uint32_t> chosen = m_dialogs.AskColour(current);
        // The colour the sprite already has changes nothing, not even a side
        // colour that is off.
        if (!chosen || (*chosen & 0xFFFFFFu) == current)
            return;
        m_view.ApplySideColour(true, *chosen & 0xFFFFFFu);
    }
}

// Expects global coordinates, as popup does; other mouse buttons open nothing.
void TViewActionHandler::SideColPanelMouseDown(Qt::MouseButton button, const QPoint &globalPos)
{
    if (button == Qt::LeftButton || button == Qt::RightButton)
        m_actions.SideColourMenu->popup(globalPos);
}

} // namespace korvane::viewer
