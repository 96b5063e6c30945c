// SPDX-License-Identifier: MIT
// The main window: start-up, layout, title, loading a sprite, the error
// boundary and the focus rule. Opening files (the Open command and drops)
// lives in FormMainOpen.cpp, frame display and animation live in
// FormMainDisplay.cpp, the game/type/palette controls in FormMainSelection.cpp,
// the side colour, luminosity and shadow options in FormMainOptions.cpp,
// saving in FormMainSave.cpp and the Debug menu in FormMainDebug.cpp; the
// palette panel is TPalettePanel, which observes the window's TDocument.
#include "FormMain.h"
#include "FormImport_SpriteMap.h"

#include "EditActionHandler.h"
#include "Errors.h"
#include "FormColourSwitcher.h"
#include "FormOpen.h"
#include "FormSaveOptions.h"
#include "FrameImage.h"
#include "FramesActionHandler.h"
#include "Icons.h"
#include "LeftPanel.h"
#include "LoadWarnings.h"
#include "MainActions.h"
#include "Palette.h"
#include "PalettePanel.h"
#include "SHP.h"
#include "TestSprites.h"
#include "Version.h"
#include "ViewArea.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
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

TFrmMain::TFrmMain(TDataFolders folders, QWidget *parent) : QMainWindow(parent), m_folders(std::move(folders))
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(Title);
    setWindowIcon(Icons::Application());
    setAcceptDrops(true);

    m_actions = new TMainActions(this);
    BuildLayout();
    ConnectDocument();
    m_palettePanel = new TPalettePanel(*m_document, m_renderer, *m_leftPanel, this);
    // The open dialog is made once and keeps its folder from one Open to the
    // next. A start folder it could not enter is reported once the window
    // runs; the dialog then starts in the working folder.
    m_openDialog = new TFrmOpen(m_folders, this);
    if (!m_openDialog->StartError().isEmpty())
        QTimer::singleShot(0, this, [this] { ShowErrorMessage(m_openDialog->StartError()); });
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
    AddExportFormatCommands();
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
    on(a.Open, [this] { AskAndOpenSprite(); });
    m_editHandler = new TEditActionHandler(*m_document, a.Undo, a.Redo, this);
    on(a.Undo, [this] { m_editHandler->Undo(); });
    on(a.Redo, [this] { m_editHandler->Redo(); });
    connect(a.Exit, &QAction::triggered, this, &QWidget::close);
    on(a.DebugSHPsFolder, [this] { ReportSHPsFolder(TReportFrames::All); });
    on(a.DebugSHPsFolderIgnoreBoringFrames, [this] { ReportSHPsFolder(TReportFrames::Interesting); });
    on(a.MakeTestSHP, [this] { ShowTestSprite(PaletteTestFrames); });
    on(a.MakeHighFrameTest, [this] { ShowTestSprite(HighFrameTestFrames); });

    on(a.OriginalSize, [this] { SetZoom(0); });
    on(a.ZoomOut, [this] { SetZoom(ZoomLevel() - 1); });
    on(a.ZoomIn, [this] { SetZoom(ZoomLevel() + 1); });
    // The document follows the View menu's toggles before their handlers run
    // (a checkable action toggles before it triggers); the palette panel
    // redraws its overlay from the document.
    for (QAction *toggle : {a.DrawBackground, a.DrawShadows, a.TransparentShadows, a.PaletteOverlay})
        connect(toggle, &QAction::toggled, this, [this] { Guarded([this] { SyncDisplayOptions(); }); });
    on(a.DrawBackground, [this] { ShowFrame(CurrentFrame()); });
    on(a.ColourSwitcher, [this] { ColourSwitchButtonClick(); });
    // A damaged scheme bank is reported in the status bar.
    connect(m_colourSwitcher, &TFrmColourSwitcher::SchemeWarning, this,
            [this](const QString &text) { statusBar()->showMessage(text); });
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

// The handlers of the palette panel, the display options and saving.
void TFrmMain::ConnectPanelHandlers()
{
    TMainActions &a = *m_actions;
    TLeftPanel &panel = *m_leftPanel;
    const auto on = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler); });
    };
    on(a.Save, [this] { SaveSprite(); });
    on(a.SaveAs, [this] { SaveSpriteAs(); });
    on(a.ExportSpriteMap, [this] { ExportSpriteMap(); });
    on(a.ImportSpriteMap, [this] { ImportSpriteMap(); });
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
    // The menu item and the toolbar button share the action.
    m_actions->Save->setEnabled(CurrentSprite() && file.FromFile && modified);
}

// --- loading -----------------------------------------------------------------

QString TFrmMain::PrepareSprite(TSHP &sprite, TSpriteFile &file, std::optional<TSpriteKind> fromOpenDialog) const
{
    // A sprite that brought its palette keeps its own game, type and palette.
    if (sprite.EmbeddedPalette)
        return {};
    if (fromOpenDialog) {
        sprite.Game = fromOpenDialog->Game;
        sprite.SpriteType = fromOpenDialog->SpriteType;
    }
    try {
        file.PaletteName = ChoosePalette(sprite, ToLibraryPath(m_folders.PaletteDir));
    } catch (const ESpriteError &e) {
        return QString::fromLocal8Bit(e.what());
    }
    return {};
}

void TFrmMain::SetCurrentSprite(TSHP sprite, std::optional<TSpriteKind> fromOpenDialog)
{
    SetCurrentSprite(std::move(sprite), TSpriteFile{}, fromOpenDialog);
}

void TFrmMain::SetCurrentSprite(TSHP sprite, TSpriteFile file, std::optional<TSpriteKind> fromOpenDialog)
{
    const QString paletteError = PrepareSprite(sprite, file, fromOpenDialog);
    m_document->ReplaceSprite(std::move(sprite), std::move(file));
    if (!paletteError.isEmpty())
        throw ESpriteError(paletteError.toLocal8Bit().toStdString());
}

void TFrmMain::ReplaceSpriteUndoably(TSHP sprite, TSpriteFile file, const QString &name)
{
    const QString paletteError = PrepareSprite(sprite, file, std::nullopt);
    m_document->PushReplacement(std::move(sprite), std::move(file), name);
    if (!paletteError.isEmpty())
        throw ESpriteError(paletteError.toLocal8Bit().toStdString());
}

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

// --- the save question ---------------------------------------------------------

bool TFrmMain::SaveOrDiscardChanges()
{
    if (!CurrentSprite() || !m_document->IsModified())
        return true;
    const QString name = QFileInfo(FromLibraryPath(m_document->File().FileName)).fileName();
    switch (AskSaveChanges(name)) {
    case TSaveAnswer::Discard:
        return true;
    case TSaveAnswer::Cancel:
        return false;
    case TSaveAnswer::Save:
        break;
    }
    // A save that fails is reported here: the caller goes on only once the
    // sprite is written.
    try {
        return m_document->File().FromFile ? SaveSprite() : SaveSpriteAs();
    } catch (const std::exception &e) {
        ReportException(e);
        return false;
    }
}

TFrmMain::TSaveAnswer TFrmMain::AskSaveChanges(const QString &name)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Korvane"), QStringLiteral("Save changes to %1?").arg(name),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return TSaveAnswer::Save;
    case QMessageBox::Discard:
        return TSaveAnswer::Discard;
    default:
        return TSaveAnswer::Cancel;
    }
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    if (SaveOrDiscardChanges())
        event->accept();
    else
        event->ignore();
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

// --- errors and questions ---------------------------------------------------

void TFrmMain::ReportException(const std::exception &e)
{
    ShowErrorMessage(QString::fromLocal8Bit(e.what()));
}

void TFrmMain::ShowErrorMessage(const QString &text)
{
    QMessageBox::critical(this, QStringLiteral("Korvane"), text);
}

void TFrmMain::ShowMessage(const QString &text)
{
    QMessageBox::information(this, QStringLiteral("Korvane"), text);
}

bool TFrmMain::AskYesNo(const QString &text)
{
    return QMessageBox::question(this, QStringLiteral("Korvane"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

} // namespace korvane::viewer
