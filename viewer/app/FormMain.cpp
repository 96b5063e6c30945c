// SPDX-License-Identifier: MIT
// The main window: start-up, layout, the wiring of panels and handlers, the
// title, drops and the focus rule. The frame display is TFrameView's, the
// game/type/palette controls TLookPresenter's, the menu commands are in the
// handlers (*ActionHandler.cpp).
#include "FormMain.h"

#include "ArchiveNames.h"
#include "ArtistActionHandler.h"
#include "DebugActionHandler.h"
#include "DrawingTools.h"
#include "EditActionHandler.h"
#include "ExportActionHandler.h"
#include "FileActionHandler.h"
#include "FormColourSwitcher.h"
#include "FormGameFolders.h"
#include "FormImport_SpriteMap.h"
#include "FormOpen.h"
#include "FormSaveOptions.h"
#include "FrameView.h"
#include "FramesActionHandler.h"
#include "Icons.h"
#include "LeftPanel.h"
#include "LoadWarningsLabel.h"
#include "LookPresenter.h"
#include "MainActions.h"
#include "PalettePanel.h"
#include "RecolourActionHandler.h"
#include "SHP.h"
#include "Version.h"
#include "ViewActionHandler.h"
#include "ViewArea.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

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
    BuildViews();
    BuildDialogs();
    SetEnabledDeep(m_leftPanel, false);
    BuildHandlers();
    m_palettePanel->DrawPaletteImage();

    for (QWidget *widget : findChildren<QWidget *>())
        widget->setToolTipDuration(ToolTipDuration);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, InitialSize, screen()->availableGeometry()));
}

TFrmMain::~TFrmMain()
{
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

    // One section, 50 pixels wide, that nothing writes to.
    auto *section = new QLabel(statusBar());
    section->setFixedWidth(50);
    statusBar()->addWidget(section);
    // The problems a load found in the file, on the right.
    statusBar()->addPermanentWidget(new TLoadWarningsLabel(*m_document, statusBar()));
}

// The views over the document, in the order they hear of a new sprite: the
// frame view first (it makes the renderer the others draw with), then the
// game/type/palette controls (the palette list's state before the palette
// panel may fail to draw a frame's own palette), the window's commands and
// title, the palette panel and the drawing tools.
void TFrmMain::BuildViews()
{
    // The game folders (the saved setting, else the usual places) before
    // any view chooses a palette.
    UseGameFolders(SavedGameFolders());
    TDocument &document = *m_document;
    m_frameView = new TFrameView(document, *m_dialogs, *m_leftPanel, *m_viewArea, m_folders.PaletteDir,
                                 m_folders.Backgrounds + QStringLiteral("TS-Temperate.png"), this);
    m_lookPresenter = new TLookPresenter(document, *m_dialogs, *m_leftPanel, m_folders.PaletteDir, this);
    connect(&document, &TDocument::spriteReplaced, this, [this] { Guarded([this] { SpriteReplaced(); }); });
    connect(&document, &TDocument::modifiedChanged, this, &TFrmMain::UpdateTitle);
    connect(&document, &TDocument::fileChanged, this, &TFrmMain::UpdateTitle);
    connect(&document, &TDocument::pixelsChanged, this, [this](const TChangedFrames &frames) {
        if (frames.All)
            UpdateTitle(); // a resized canvas
    });

    m_palettePanel = new TPalettePanel(document, m_frameView->Renderer(), *m_leftPanel, this);
    // The grid shows a new palette (after the frame view, which reports a
    // palette missing for it once); the overlay follows a frame drawn anew
    // while its checker is on.
    connect(&document, &TDocument::lookChanged, this, [this] {
        if (!m_frameView->LookFailed())
            Guarded([this] { m_palettePanel->DrawPaletteImage(); });
    });
    connect(m_frameView, &TFrameView::redrawn, this, [this] {
        if (m_document->Display().PaletteOverlay)
            m_palettePanel->DrawPaletteOverlay();
    });
    connect(m_actions->OverlayGroup, &QActionGroup::triggered, this,
            [this](QAction *item) { Guarded([&] { m_palettePanel->SetOverlayMode(item->data().toInt()); }); });
    connect(m_leftPanel->PaletteOverlay, &TImageView::MouseDown, this,
            [this](Qt::MouseButton button, const QPoint &pos) {
                Guarded([&] { m_palettePanel->OverlayMouseDown(button, pos); });
            });

    m_drawingTools = new TDrawingTools(document, m_frameView->Renderer(), *m_viewArea, *m_palettePanel, this);
    m_drawingTools->Actions().AddTo(*this, *m_actions->EditMenu);
    statusBar()->addWidget(&m_drawingTools->StatusLabel());
    connect(m_drawingTools, &TDrawingTools::failed, this, [this](const QString &text) { m_dialogs->ShowError(text); });
}

// The dialogs made once with the window, which keep their choices from one
// use to the next.
void TFrmMain::BuildDialogs()
{
    // The open dialog keeps its folder from one Open to the next. A start
    // folder it could not enter is reported once the window runs; the dialog
    // then starts in the working folder.
    m_openDialog = new TFrmOpen(m_folders, this);
    if (!m_openDialog->StartError().isEmpty())
        QTimer::singleShot(0, this, [this] { m_dialogs->ShowError(m_openDialog->StartError()); });
    m_saveOptions = new TFrmSaveOptions(this);
    m_saveOptions->OpenFolder = m_folders.ProgramDir;
    m_importSpriteMap = new TFrmImport_SpriteMap(this);
    m_colourSwitcher = new TFrmColourSwitcher(ToLibraryPath(m_folders.CScheme), this);
}

// The menu commands: each handler connects the actions of its menu.
void TFrmMain::BuildHandlers()
{
    TMainActions &a = *m_actions;
    TDocument &document = *m_document;
    TMainDialogs &dialogs = *m_dialogs;
    TFrameView &view = *m_frameView;
    m_fileHandler = new TFileActionHandler(document, dialogs, m_folders, *m_openDialog, *m_saveOptions,
                                           *m_importSpriteMap, a, this);
    m_exportHandler = new TExportActionHandler(
        document, dialogs, view.Renderer(), view.Player(), [this] { return m_fileHandler->DialogFolder(); }, a, this);
    connect(m_exportHandler, &TExportActionHandler::fileChosen, m_fileHandler, &TFileActionHandler::NoteFolderUsed);
    m_editHandler = new TEditActionHandler(document, dialogs, a, this);
    m_recolourHandler = new TRecolourActionHandler(document, dialogs, view.Renderer(), *m_colourSwitcher, a, this);
    m_viewHandler = new TViewActionHandler(document, dialogs, view, a, *m_leftPanel, m_folders.Backgrounds, this);
    // The Frames menu and Palette > Convert to Palette, before the Debug menu.
    m_framesHandler =
        new TFramesActionHandler(document, dialogs, this, m_folders.PaletteDir, m_lookPresenter->PaletteNames());
    menuBar()->insertMenu(a.DebugMenu->menuAction(), m_framesHandler->FramesMenu());
    menuBar()->insertMenu(a.DebugMenu->menuAction(), m_framesHandler->PaletteMenu());
    QAction *gameFolders = m_framesHandler->PaletteMenu()->addAction(QStringLiteral("Game Folders..."));
    gameFolders->setObjectName(QStringLiteral("GameFoldersAction"));
    connect(gameFolders, &QAction::triggered, this,
            [this] { Guarded([this] { m_lookPresenter->EditGameFolders(); }); });
    connect(m_framesHandler, &TFramesActionHandler::ShowFrame, this,
            [this](int f) { Guarded([this, f] { m_frameView->ShowFrame(f); }); });
    // Palette files of every format, Aseprite files and 3D renders.
    m_artistHandler = new TArtistActionHandler(
        document, dialogs, view.Player(), m_framesHandler->PaletteMenu(), a, m_folders.PaletteDir,
        [this] { return m_fileHandler->DialogFolder(); }, this);
    m_debugHandler = new TDebugActionHandler(dialogs, m_folders, *m_fileHandler, a, this);
    connect(a.Exit, &QAction::triggered, this, &QWidget::close);

    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { ApplyFocusRule(now); });
}

// --- title -----------------------------------------------------------------

void TFrmMain::UpdateTitle()
{
    QString title = Title;
    const TSpriteFile &file = m_document->File();
    const bool modified = m_document->IsModified();
    if (const TSHP *sprite = m_document->Sprite()) {
        title += QStringLiteral(" [%1%2] %3x%4")
                     .arg(TitleName(FromLibraryPath(file.FileName)), modified ? QStringLiteral("*") : QString())
                     .arg(sprite->Width)
                     .arg(sprite->Height);
    }
    if (windowTitle() != title)
        setWindowTitle(title);
}

// --- a new sprite -------------------------------------------------------------

void TFrmMain::SpriteReplaced()
{
    const bool any = m_document->Sprite() != nullptr;
    for (QAction *action : SpriteActions())
        action->setEnabled(any);
    SetEnabledDeep(m_leftPanel, any);
    if (any) {
        // The palette list stays off while a frame with its own palette shows.
        m_lookPresenter->UpdatePaletteComboEnabling();
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
    }
    UpdateTitle();
}

QList<QAction *> TFrmMain::SpriteActions() const
{
    const TMainActions &a = *m_actions;
    return {a.SaveAs,
            a.ExportMenu->menuAction(),
            a.ImportMenu->menuAction(),
            a.OriginalSize,
            a.FitToWindow,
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
