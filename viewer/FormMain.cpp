// SPDX-License-Identifier: MIT
// The main window: start-up, layout, the wiring of panels and handlers, the
// title, a new sprite, drops and the focus rule. Frame display and animation
// live in FormMainDisplay.cpp, the game/type/palette controls in
// FormMainSelection.cpp, the side colour, luminosity and shadow options in
// FormMainOptions.cpp; the menu commands are in the handlers
// (*ActionHandler.cpp).
#include "FormMain.h"
#include "FormImport_SpriteMap.h"

#include "DebugActionHandler.h"
#include "DrawingTools.h"
#include "EditActionHandler.h"
#include "Errors.h"
#include "ExportActionHandler.h"
#include "FileActionHandler.h"
#include "FormColourSwitcher.h"
#include "FormOpen.h"
#include "FormSaveOptions.h"
#include "FrameImage.h"
#include "FramesActionHandler.h"
#include "Icons.h"
#include "LeftPanel.h"
#include "LoadWarnings.h"
#include "MainActions.h"
#include "PalettePanel.h"
#include "RecolourActionHandler.h"
#include "SHP.h"
#include "Version.h"
#include "ViewArea.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace korvane::viewer {

const QString TFrmMain::Title = QStringLiteral(" Korvane v") + QString::fromLatin1(korvane::Version);

namespace {

constexpr QSize InitialSize(1142, 656);
constexpr int ToolTipDuration = 5000;

} // namespace

TFrmMain::TFrmMain(TDataFolders folders, std::unique_ptr<TMainDialogs> dialogs, QWidget *parent)
    : QMainWindow(parent), m_folders(std::move(folders)), m_dialogs(std::move(dialogs))
{
    if (!m_dialogs)
        m_dialogs = std::make_unique<TQtMainDialogs>(this);
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(Title);
    setWindowIcon(Icons::Application());
    setAcceptDrops(true);

    m_actions = new TMainActions(this);
    BuildLayout();
    ConnectDocument();
    m_palettePanel = new TPalettePanel(*m_document, m_renderer, *m_leftPanel, this);
    m_drawingTools = new TDrawingTools(*m_document, m_renderer, *m_viewArea, *m_palettePanel, this);
    m_drawingTools->Actions().AddTo(*this, *m_actions->EditMenu);
    statusBar()->addWidget(&m_drawingTools->StatusLabel());
    connect(m_drawingTools, &TDrawingTools::failed, this, [this](const QString &text) { m_dialogs->ShowError(text); });
    // The open dialog is made once and keeps its folder from one Open to the
    // next. A start folder it could not enter is reported once the window
    // runs; the dialog then starts in the working folder.
    m_openDialog = new TFrmOpen(m_folders, this);
    if (!m_openDialog->StartError().isEmpty())
        QTimer::singleShot(0, this, [this] { m_dialogs->ShowError(m_openDialog->StartError()); });
    // Made once; keeps its choices from one save to the next.
    m_saveOptions = new TFrmSaveOptions(this);
    m_importSpriteMap = new TFrmImport_SpriteMap(this);
    m_saveOptions->OpenFolder = m_folders.ProgramDir;
    m_colourSwitcher = new TFrmColourSwitcher(ToLibraryPath(m_folders.CScheme), this);

    SetEnabledDeep(m_leftPanel, false);
    for (int type = 0; type < SpriteTypeCount; ++type)
        m_leftPanel->TypeBox->addItem(Icons::SpriteType(type), QString::fromLatin1(SpriteTypeNames[type]));
    m_leftPanel->TypeBox->setCurrentIndex(-1); // no sprite, no type
    FillPaletteCombo();
    BuildBackgroundMenu();
    // A missing or broken default background leaves the level background
    // empty; start-up goes on without a message.
    try {
        m_levelBackground = LoadPNGImage(ToLibraryPath(m_folders.Backgrounds + QStringLiteral("TS-Temperate.png")));
    } catch (const std::exception &) {
        m_levelBackground = QImage();
    }

    SyncDisplayOptions();
    ConnectHandlers();
    // The Frames menu and Palette > Convert to Palette, before the Debug menu.
    auto *frames = new TFramesActionHandler(*m_document, this, m_folders.PaletteDir, m_leftPanel->PaletteCombo);
    menuBar()->insertMenu(m_actions->DebugMenu->menuAction(), frames->FramesMenu());
    menuBar()->insertMenu(m_actions->DebugMenu->menuAction(), frames->PaletteMenu());
    connect(frames, &TFramesActionHandler::ShowFrame, this, [this](int f) { Guarded([this, f] { ShowFrame(f); }); });
    connect(m_document, &TDocument::pixelsChanged, this, &TFrmMain::UpdateTitle); // a resized canvas

    DrawPaletteImage();
    ResizeCheckerBackground(256, 256);

    for (QWidget *widget : findChildren<QWidget *>())
        widget->setToolTipDuration(ToolTipDuration);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, InitialSize, screen()->availableGeometry()));
}

TFrmMain::~TFrmMain()
{
    m_player.Stop();
    // The child windows destroyed after this body move the focus; the
    // application must not call back into a window that is no longer whole.
    disconnect(m_focusConnection);
}

void TFrmMain::BuildLayout()
{
    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_leftPanel = new TLeftPanel(central);
    m_viewArea = new TViewArea(central);
    layout->addWidget(m_leftPanel, 0, Qt::AlignTop);
    layout->addWidget(m_viewArea, 1);
    setCentralWidget(central);

    m_leftPanel->PlayButton->setDefaultAction(m_actions->Play);
    m_leftPanel->StopButton->setDefaultAction(m_actions->Stop);
    m_leftPanel->PrevFrameButton->setDefaultAction(m_actions->PrevFrame);
    m_leftPanel->NextFrameButton->setDefaultAction(m_actions->NextFrame);
    m_leftPanel->FrameTrackBar->setContextMenuPolicy(Qt::CustomContextMenu);

    // One section, 50 pixels wide, that nothing writes to.
    auto *section = new QLabel(statusBar());
    section->setFixedWidth(50);
    statusBar()->addWidget(section);
    // The problems a load found in the file, on the right.
    statusBar()->addPermanentWidget(new TLoadWarningsLabel(*m_document, statusBar()));
}

void TFrmMain::ConnectHandlers()
{
    TMainActions &a = *m_actions;
    TLeftPanel &panel = *m_leftPanel;
    // Every handler runs behind the error boundary.
    const auto on = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler); });
    };
    // The menu commands: each handler connects the actions of its menu.
    TMainDialogs &dialogs = *m_dialogs;
    m_fileHandler = new TFileActionHandler(*m_document, dialogs, m_folders, *m_openDialog, *m_saveOptions,
                                           *m_importSpriteMap, a, this);
    m_exportHandler = new TExportActionHandler(
        *m_document, dialogs, m_renderer, m_player, [this] { return m_fileHandler->DialogFolder(); }, a, this);
    m_editHandler = new TEditActionHandler(*m_document, dialogs, a, this);
    m_recolourHandler = new TRecolourActionHandler(*m_document, dialogs, m_renderer, *m_colourSwitcher, a, this);
    m_debugHandler = new TDebugActionHandler(dialogs, m_folders, *m_fileHandler, a, this);
    connect(a.Exit, &QAction::triggered, this, &QWidget::close);

    on(a.OriginalSize, [this] { SetZoom(0); });
    on(a.ZoomOut, [this] { SetZoom(ZoomLevel() - 1); });
    on(a.ZoomIn, [this] { SetZoom(ZoomLevel() + 1); });
    // The document follows the View menu's toggles before their handlers run
    // (a checkable action toggles before it triggers); the palette panel
    // redraws its overlay from the document.
    for (QAction *toggle : {a.DrawBackground, a.DrawShadows, a.TransparentShadows, a.PaletteOverlay})
        connect(toggle, &QAction::toggled, this, [this] { Guarded([this] { SyncDisplayOptions(); }); });
    on(a.DrawBackground, [this] { ShowFrame(CurrentFrame()); });
    on(a.DrawShadows, [this] { DrawShadowsClick(); });

    on(a.Play, [this] { PlayAnimation(); });
    on(a.Stop, [this] { StopAnimation(); });
    on(a.PrevFrame, [this] { GoBackFrame(); });
    on(a.NextFrame, [this] { GoForwardFrame(); });
    on(a.PlayOrStop, [this] {
        if (Playing())
            m_actions->Stop->trigger();
        else
            m_actions->Play->trigger();
    });
    connect(&m_player, &TFramePlayer::Tick, this, [this] { Guarded([this] { AnimateTimerTimer(); }); });
    connect(a.SpeedGroup, &QActionGroup::triggered, this,
            [this](QAction *item) { SetAnimationInterval(item->data().toInt()); });
    connect(panel.FrameTrackBar, &QSlider::valueChanged, this,
            [this](int position) { Guarded([this, position] { TrackBarChange(position); }); });
    connect(panel.FrameTrackBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_actions->SpeedMenu->popup(m_leftPanel->FrameTrackBar->mapToGlobal(pos)); });

    connect(panel.GameGroup, &QButtonGroup::idClicked, this, [this] { Guarded([this] { GameTDButtonClick(); }); });
    connect(panel.TypeBox, &QComboBox::activated, this, [this] { Guarded([this] { TypeBoxChange(); }); });
    connect(panel.PaletteCombo, &QComboBox::activated, this, [this] { Guarded([this] { PaletteComboChange(); }); });

    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { ApplyFocusRule(now); });
    ConnectPanelHandlers();
}

// The handlers of the palette panel and the display options.
void TFrmMain::ConnectPanelHandlers()
{
    TMainActions &a = *m_actions;
    TLeftPanel &panel = *m_leftPanel;
    const auto on = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler); });
    };
    on(a.TransparentShadows, [this] { TransparentShadowsClick(); });
    connect(a.OverlayGroup, &QActionGroup::triggered, this,
            [this](QAction *item) { Guarded([&] { OverlayMenuItemClick(item->data().toInt()); }); });
    connect(a.SideColourGroup, &QActionGroup::triggered, this,
            [this](QAction *item) { Guarded([&] { SideColourMenuItemClick(item->data().toInt()); }); });
    panel.SideColPanel->installEventFilter(this);

    connect(panel.PaletteOverlay, &TImageView::MouseDown, this, [this](Qt::MouseButton button, const QPoint &pos) {
        Guarded([&] { m_palettePanel->OverlayMouseDown(button, pos); });
    });
    connect(m_viewArea->SHPImage(), &TImageView::MouseDown, this, [this](Qt::MouseButton button, const QPoint &pos) {
        Guarded([&] { m_palettePanel->SpriteImageMouseDown(button, pos); });
    });

    connect(panel.AmbientBar, &QSlider::valueChanged, this, [this] { Guarded([this] { AmbientBarChange(); }); });
    connect(panel.AmbientResetButton, &QToolButton::clicked, this,
            [this] { Guarded([this] { AmbientResetButtonClick(); }); });
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_leftPanel->SideColPanel && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        SideColPanelMouseDown(press->button(), press->globalPosition().toPoint());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- title -----------------------------------------------------------------

void TFrmMain::UpdateTitle()
{
    QString title = Title;
    const TSpriteFile &file = m_document->File();
    const bool modified = m_document->IsModified();
    if (const TSHP *sprite = CurrentSprite()) {
        title +=
            QStringLiteral(" [%1%2] %3x%4")
                .arg(QFileInfo(FromLibraryPath(file.FileName)).fileName(), modified ? QStringLiteral("*") : QString())
                .arg(sprite->Width)
                .arg(sprite->Height);
    }
    if (windowTitle() != title)
        setWindowTitle(title);
}

// --- a new sprite -------------------------------------------------------------

void TFrmMain::ConnectDocument()
{
    // Every new sprite gets a renderer of its own before any other observer
    // of the document (the palette panel, the warnings label) draws it: this
    // connection is made first.
    connect(m_document, &TDocument::spriteReplaced, this, [this] { Guarded([this] { ShowNewSprite(); }); });
    connect(m_document, &TDocument::pixelsChanged, this, [this] { Guarded([this] { PixelsChanged(); }); });
    connect(m_document, &TDocument::lookChanged, this, [this] { Guarded([this] { LookChanged(); }); });
    connect(m_document, &TDocument::modifiedChanged, this, &TFrmMain::UpdateTitle);
    connect(m_document, &TDocument::fileChanged, this, &TFrmMain::UpdateTitle);
}

void TFrmMain::ShowNewSprite()
{
    const TSHP *sprite = CurrentSprite();
    m_renderer = TRenderer(sprite);
    // Updating is cleared again on every way out, an exception included, so a
    // failure can't leave the change handlers switched off for good.
    struct TUpdatingScope {
        bool &Flag;
        explicit TUpdatingScope(bool &flag) : Flag(flag) { Flag = true; }
        ~TUpdatingScope() { Flag = false; }
    } updating(m_updating);
    m_playStartFrame = 0;

    // The display settings of a new sprite: side colour off, the shadow
    // toggle, and the luminosity slider's value, except that a sprite that
    // brought its palette is drawn at luminosity 0 whatever the slider shows.
    m_renderer.SetPaletteFolder(ToLibraryPath(m_folders.PaletteDir));
    m_renderer.SetRemapEnabled(false);
    m_renderer.SetTransparentShadows(m_actions->TransparentShadows->isChecked());
    m_renderer.SetAmbient(sprite && !sprite->EmbeddedPalette ? static_cast<int16_t>(m_leftPanel->AmbientBar->value())
                                                             : int16_t(0));
    // The swatch follows the side colour, which is off now.
    ApplySideColour(false, RGBToColour(m_renderer.RemapColour()));
    ShowSpriteLook();

    DrawPaletteImage();
    if (!sprite) {
        // Back to the empty window of the start.
        m_leftPanel->FrameTrackBar->setMaximum(0);
        ShowFrame(0);
        for (QAction *action : SpriteActions())
            action->setEnabled(false);
        m_actions->ZoomIn->setEnabled(false);
        m_actions->ZoomOut->setEnabled(false);
        SetEnabledDeep(m_leftPanel, false);
        UpdateTitle();
        return;
    }
    SetZoom(2);
    m_leftPanel->FrameTrackBar->setMaximum(std::max(sprite->FrameCount() - 1, 0));
    ShowFrame(0);

    EnableSpriteCommands();
    m_updating = false;
    m_palettePanel->ResetSelection();
    UpdateColourPanels();

    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    UpdateTitle();
}

void TFrmMain::ShowSpriteLook()
{
    const TSHP *sprite = CurrentSprite();
    if (!sprite) {
        m_leftPanel->TypeBox->setCurrentIndex(-1);
        m_leftPanel->PaletteCombo->setCurrentIndex(-1);
        return;
    }
    SetGameButton(ToIndex(sprite->Game));
    m_leftPanel->TypeBox->setCurrentIndex(ToIndex(sprite->SpriteType));
    // A sprite's own palette is none of the list's; a palette picked by hand
    // stays until a later sprite finds its own palette in the list.
    if (sprite->EmbeddedPalette) {
        m_leftPanel->PaletteCombo->setCurrentIndex(-1);
        m_paletteChosenByUser = false;
    } else {
        SelectPaletteComboItem(FromLibraryPath(m_document->File().PaletteName));
    }
}

// New pixel indices, the same palette: the frame, the palette grid and its
// overlay show them.
void TFrmMain::PixelsChanged()
{
    m_renderer.InvalidateFrames();
    {
        const QSignalBlocker block(m_leftPanel->FrameTrackBar);
        m_leftPanel->FrameTrackBar->setMaximum(std::max(CurrentSprite()->FrameCount() - 1, 0));
    }
    m_document->NotifyColoursChanged();
    ShowFrame(CurrentFrame());
}

// A new game, type or palette (also by Undo): the controls follow, the frame
// is drawn with the new palette.
void TFrmMain::LookChanged()
{
    {
        const bool wasUpdating = m_updating;
        m_updating = true;
        SetGameButton(ToIndex(CurrentSprite()->Game));
        m_leftPanel->TypeBox->setCurrentIndex(ToIndex(CurrentSprite()->SpriteType));
        m_updating = wasUpdating;
    }
    DrawPaletteImage();
    if (!Playing())
        ShowFrame(CurrentFrame());
    UpdatePaletteComboEnabling();
}

QList<QAction *> TFrmMain::SpriteActions() const
{
    const TMainActions &a = *m_actions;
    return {a.SaveAs,
            a.ExportMenu->menuAction(),
            a.ImportMenu->menuAction(),
            a.OriginalSize,
            a.DrawBackground,
            a.TransparentShadows,
            a.DrawShadows,
            a.PaletteOverlay,
            a.ColourSwitcher,
            a.Play,
            a.Stop,
            a.PrevFrame,
            a.NextFrame,
            a.PlayOrStop};
}

void TFrmMain::EnableSpriteCommands()
{
    for (QAction *action : SpriteActions())
        action->setEnabled(true);
    m_leftPanel->FrameTrackBar->setEnabled(true);
    SetEnabledDeep(m_leftPanel, true);
    UpdatePaletteComboEnabling();
}

// --- closing and drops ------------------------------------------------------------

void TFrmMain::closeEvent(QCloseEvent *event)
{
    if (m_fileHandler->SaveOrDiscardChanges())
        event->accept();
    else
        event->ignore();
}

QString TFrmMain::LocalPathOfDrop(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            return url.toLocalFile();
    return {};
}

void TFrmMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (!LocalPathOfDrop(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TFrmMain::dropEvent(QDropEvent *event)
{
    const QString path = LocalPathOfDrop(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    m_fileHandler->OpenDropped(path);
}

// --- controls ----------------------------------------------------------------

void TFrmMain::SyncDisplayOptions()
{
    const TMainActions &a = *m_actions;
    TDisplayOptions display;
    display.DrawBackground = a.DrawBackground->isChecked();
    display.DrawShadows = a.DrawShadows->isChecked();
    display.TransparentShadows = a.TransparentShadows->isChecked();
    display.PaletteOverlay = a.PaletteOverlay->isChecked();
    m_document->SetDisplay(display);
}

void TFrmMain::SetEnabledDeep(QWidget *control, bool enabled)
{
    for (QWidget *child : control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        SetEnabledDeep(child, enabled);
    control->setEnabled(enabled);
}

void TFrmMain::ApplyFocusRule(QWidget *now)
{
    if (now && now->window() == this && qobject_cast<QAbstractSlider *>(now))
        now->clearFocus();
}

} // namespace korvane::viewer
