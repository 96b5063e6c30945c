// SPDX-License-Identifier: MIT
#pragma once

#include "DataFolders.h"
#include "Document.h"
#include "MainDialogs.h"

#include <QMainWindow>

#include <memory>
#include <utility>

class QMimeData;

namespace korvane::viewer {

class TArtistActionHandler;
class TDebugActionHandler;
class TDrawingTools;
class TEditActionHandler;
class TExportActionHandler;
class TFileActionHandler;
class TFramesActionHandler;
class TFrameView;
class TFrmColourSwitcher;
class TFrmOpen;
class TFrmSaveOptions;
class TFrmImport_SpriteMap;
class TLeftPanel;
class TLookPresenter;
class TMainActions;
class TPalettePanel;
class TRecolourActionHandler;
class TViewActionHandler;
class TViewArea;

// Korvane's main window: lays out its panels and wires them, the command
// handlers and the TDocument together. The document holds the sprite on
// screen with its file record, its history and the view state (frame, zoom,
// display toggles); the panels and the handlers observe it and none of them
// reaches into another.
//
// Its parts, the rooms they live in and the way a change travels between
// them are mapped in docs/ARCHITECTURE.md. The operations are plain methods
// of the parts that work the same on a window that is never shown.
//
// Every handler runs behind the error boundary (Guarded): an ESpriteError or
// other exception ends the handler and is shown in a message box; the
// program and the sprite on screen carry on. Every modal question goes
// through the TMainDialogs the window is built with (by default the dialogs
// on the screen, TQtMainDialogs), so tests answer them with a fake.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    static const QString Title; // " Korvane v" and the version, e.g. " Korvane v1.0.0.0"

    // Start-up: builds the window over the data folders given (by default the
    // folders beside the executable) and the dialogs given (by default the
    // ones on the screen).
    explicit TFrmMain(TDataFolders folders = TDataFolders::OfApplication(),
                      std::unique_ptr<TMainDialogs> dialogs = nullptr, QWidget *parent = nullptr);
    ~TFrmMain() override;

    // --- parts ------------------------------------------------------------
    TDocument &Document() const { return *m_document; }
    const TDataFolders &Folders() const { return m_folders; }
    TMainDialogs &MainDialogs() const { return *m_dialogs; }
    TMainActions &Actions() const { return *m_actions; }
    TFileActionHandler &Files() const { return *m_fileHandler; }
    TExportActionHandler &Exports() const { return *m_exportHandler; }
    TEditActionHandler &Edit() const { return *m_editHandler; }
    TRecolourActionHandler &Recolour() const { return *m_recolourHandler; }
    TFramesActionHandler &Frames() const { return *m_framesHandler; }
    TViewActionHandler &View() const { return *m_viewHandler; }
    TDebugActionHandler &Debug() const { return *m_debugHandler; }
    TArtistActionHandler &Artist() const { return *m_artistHandler; }
    TFrameView &FrameView() const { return *m_frameView; }
    TLookPresenter &Look() const { return *m_lookPresenter; }
    TPalettePanel &PalettePanel() const { return *m_palettePanel; }
    TDrawingTools &DrawingTools() const { return *m_drawingTools; }
    TLeftPanel &LeftPanel() const { return *m_leftPanel; }
    TViewArea &ViewArea() const { return *m_viewArea; }
    TFrmOpen &OpenDialog() const { return *m_openDialog; }
    TFrmSaveOptions &SaveOptions() const { return *m_saveOptions; }
    TFrmImport_SpriteMap &ImportSpriteMapDialog() const { return *m_importSpriteMap; }
    TFrmColourSwitcher &ColourSwitcher() const { return *m_colourSwitcher; }

    // Title " Korvane v1.0.0.0 [name*] WxH" ("*" while the document is
    // modified).
    void UpdateTitle();
    // Sets the enabled state of a control and of everything inside it.
    static void SetEnabledDeep(QWidget *control, bool enabled);
    // Runs f behind the window's error boundary.
    template <class F> void Guarded(F &&f);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildLayout();
    void BuildDialogs();
    void BuildViews();
    void BuildHandlers();
    // A new sprite (or none): the commands that need one, the title.
    void SpriteReplaced();
    // The commands that need a sprite (Zoom In and Out aside: the view
    // handler follows the zoom).
    QList<QAction *> SpriteActions() const;
    void ApplyFocusRule(QWidget *now);
    static QString LocalPathOfDrop(const QMimeData *mime);

    TDataFolders m_folders;
    std::unique_ptr<TMainDialogs> m_dialogs;
    TDocument *m_document = new TDocument(this);
    TMainActions *m_actions = nullptr;
    TFileActionHandler *m_fileHandler = nullptr;
    TExportActionHandler *m_exportHandler = nullptr;
    TEditActionHandler *m_editHandler = nullptr;
    TRecolourActionHandler *m_recolourHandler = nullptr;
    TFramesActionHandler *m_framesHandler = nullptr;
    TViewActionHandler *m_viewHandler = nullptr;
    TDebugActionHandler *m_debugHandler = nullptr;
    TArtistActionHandler *m_artistHandler = nullptr;
    TFrameView *m_frameView = nullptr;
    TLookPresenter *m_lookPresenter = nullptr;
    TPalettePanel *m_palettePanel = nullptr;
    TDrawingTools *m_drawingTools = nullptr;
    TLeftPanel *m_leftPanel = nullptr;
    TViewArea *m_viewArea = nullptr;
    TFrmSaveOptions *m_saveOptions = nullptr;
    TFrmImport_SpriteMap *m_importSpriteMap = nullptr;
    TFrmColourSwitcher *m_colourSwitcher = nullptr;
    TFrmOpen *m_openDialog = nullptr;
    QMetaObject::Connection m_focusConnection; // QApplication::focusChanged
};

template <class F> void TFrmMain::Guarded(F &&f)
{
    viewer::Guarded(*m_dialogs, std::forward<F>(f));
}

} // namespace korvane::viewer
