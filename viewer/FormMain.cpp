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

#include "DisplaySettings.h"
#include "Errors.h"
#include "FormColourSwitcher.h"
#include "FormOpen.h"
#include "FormSaveOptions.h"
#include "FrameImage.h"
#include "Icons.h"
#include "LeftPanel.h"
#include "LoadWarnings.h"
#include "MainActions.h"
#include "PalettePanel.h"
#include "SHP.h"
#include "TestSprites.h"
#include "Version.h"
#include "ViewArea.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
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

    // Every new sprite gets a renderer of its own before any observer of the
    // document (the palette panel, the warnings label) draws it: a new
    // sprite starts from the default display settings.
    connect(m_document, &TDocument::spriteReplaced, this, [this](TSHP *sprite) { m_renderer = TRenderer(sprite); });
    m_actions = new TMainActions(this);
    BuildLayout();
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
    if (m_currentSprite) {
        const TSHP &sprite = *m_currentSprite;
        title +=
            QStringLiteral(" [%1%2] %3x%4")
                .arg(QFileInfo(FromLibraryPath(file.FileName)).fileName(), file.Saved ? QString() : QStringLiteral("*"))
                .arg(sprite.Width)
                .arg(sprite.Height);
    }
    if (windowTitle() != title)
        setWindowTitle(title);
    // The menu item and the toolbar button share the action.
    m_actions->Save->setEnabled(m_currentSprite && file.FromFile && !file.Saved);
}

// --- loading -----------------------------------------------------------------

void TFrmMain::PrepareLoadedSprite(std::optional<TSpriteKind> fromOpenDialog)
{
    TSHP &sprite = *m_currentSprite;
    // Updating is cleared again on every way out, an exception included, so a
    // failure can't leave the change handlers switched off for good.
    struct TUpdatingScope {
        bool &Flag;
        explicit TUpdatingScope(bool &flag) : Flag(flag) { Flag = true; }
        ~TUpdatingScope() { Flag = false; }
    } updating(m_updating);
    m_playStartFrame = 0;

    // The library prepares the sprite as every viewer does: side colour off,
    // the shadow toggle, a game and type from the open dialog, the palette and
    // the luminosity. A sprite that brought its palette keeps its own game,
    // type and palette, and is drawn at luminosity 0 whatever the slider shows.
    TDisplaySettings settings;
    settings.TransparentShadows = m_actions->TransparentShadows->isChecked();
    settings.PaletteFolder = ToLibraryPath(m_folders.PaletteDir);
    if (!sprite.EmbeddedPalette) {
        if (fromOpenDialog) {
            settings.Game = fromOpenDialog->Game;
            settings.SpriteType = fromOpenDialog->SpriteType;
        }
        settings.Luminosity = static_cast<int16_t>(m_leftPanel->AmbientBar->value());
    }
    // A palette file that exists but can't be read is reported once the
    // window shows the new sprite; the palette comes last, so every other
    // setting is in place by then.
    QString paletteError;
    try {
        m_document->File().PaletteName = ApplyDisplaySettings(sprite, m_renderer, settings);
    } catch (const ESpriteError &e) {
        paletteError = QString::fromLocal8Bit(e.what());
    }
    // The swatch follows the side colour, which is off now.
    ApplySideColour(false, RGBToColour(m_renderer.RemapColour()));
    if (!sprite.EmbeddedPalette) {
        SetGameButton(ToIndex(sprite.Game));
        m_leftPanel->TypeBox->setCurrentIndex(ToIndex(sprite.SpriteType));
        SelectPaletteComboItem(FromLibraryPath(m_document->File().PaletteName));
    }

    m_document->SetFrame(0);
    DrawPaletteImage();
    m_document->SetZoomLevel(0);
    SetZoom(2);
    m_leftPanel->FrameTrackBar->setMaximum(std::max(sprite.FrameCount() - 1, 0));
    ShowFrame(0);

    EnableSpriteCommands();
    m_updating = false;
    m_palettePanel->ResetSelection();
    UpdateColourPanels();

    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    UpdateTitle();
    if (!paletteError.isEmpty())
        throw ESpriteError(paletteError.toLocal8Bit().toStdString());
}

void TFrmMain::EnableSpriteCommands()
{
    TMainActions &a = *m_actions;
    for (QAction *action : {a.SaveAs, a.ExportMenu->menuAction(), a.ImportMenu->menuAction(), a.OriginalSize,
                            a.DrawBackground, a.TransparentShadows, a.DrawShadows, a.PaletteOverlay, a.ColourSwitcher,
                            a.Play, a.Stop, a.PrevFrame, a.NextFrame, a.PlayOrStop})
        action->setEnabled(true);
    m_leftPanel->FrameTrackBar->setEnabled(true);
    SetEnabledDeep(m_leftPanel, true);
    UpdatePaletteComboEnabling();
}

void TFrmMain::SetCurrentSprite(TSHP sprite, std::optional<TSpriteKind> fromOpenDialog)
{
    SetCurrentSprite(std::move(sprite), TSpriteFile{}, fromOpenDialog);
}

void TFrmMain::SetCurrentSprite(TSHP sprite, TSpriteFile file, std::optional<TSpriteKind> fromOpenDialog)
{
    m_document->ReplaceSprite(std::move(sprite), std::move(file));
    PrepareLoadedSprite(fromOpenDialog);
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
