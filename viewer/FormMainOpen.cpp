// SPDX-License-Identifier: MIT
// The main window's ways to open a sprite file: the Open command, a file
// dropped on the window, the file named on the command line and the file
// name given to OpenFile.
#include "FormMain.h"

#include "FormOpen.h"
#include "Load.h"
#include "LoadedSprite.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

namespace korvane::viewer {

bool TFrmMain::OpenFile(const QString &path, std::optional<TSpriteKind> fromOpenDialog)
{
    TLoadedSprite loaded{path, {}};
    try {
        loaded.Loaded = LoadFromFile(ToLibraryPath(path));
    } catch (const std::exception &e) {
        ShowErrorMessage(QStringLiteral("Could not open %1.\n\n%2")
                             .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(e.what())));
        return false;
    }
    return OpenLoaded(std::move(loaded), fromOpenDialog);
}

bool TFrmMain::OpenLoaded(TLoadedSprite loaded, std::optional<TSpriteKind> fromOpenDialog)
{
    if (!OpensAsSprite(loaded.Loaded)) {
        ShowErrorMessage(QString::fromStdString(NotSpriteMessage(QDir::toNativeSeparators(loaded.Path).toStdString())));
        return false;
    }
    TSpriteFile file;
    file.FileName = ToLibraryPath(loaded.Path);
    file.Format = loaded.Loaded.Format;
    file.FromFile = true;
    file.Warnings = std::move(loaded.Loaded.Warnings);
    SetCurrentSprite(std::move(loaded.Loaded.Sprite), std::move(file), fromOpenDialog);
    return true;
}

void TFrmMain::OpenStartFile(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QTimer::singleShot(0, this, [this, absolute] { Guarded([&] { OpenFile(absolute); }); });
}

bool TFrmMain::ExecOpenDialog()
{
    m_openDialog->exec();
    return m_openDialog->Accepted();
}

QStringList TFrmMain::SpriteNameFilters()
{
    QStringList filters;
    for (const TPalExt &row : TheaterExtensions)
        filters << QStringLiteral("*") + QString::fromLatin1(row.Ext);
    return filters;
}

// Open: the open dialog, then the chosen file with the game and sprite type
// chosen in the dialog's preview. The sprite the preview loaded is taken
// over, so the file is read once; only when the dialog has none is it loaded
// here.
void TFrmMain::AskAndOpenSprite()
{
    if (!SaveOrDiscardChanges())
        return;
    if (!ExecOpenDialog())
        return;
    TFrmOpen &dialog = *m_openDialog;
    if (dialog.SelectedPath().isEmpty())
        return;
    const TSpriteKind kind{GameFromInt(dialog.PressedGame()).value_or(TD),
                           SpriteTypeFromInt(dialog.SelectedType()).value_or(stAnimation)};
    if (std::optional<TLoadedSprite> loaded = dialog.TakeSelectedSprite())
        OpenLoaded(std::move(*loaded), kind);
    else
        OpenFile(dialog.SelectedPath(), kind);
}

// --- drops ---------------------------------------------------------------------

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
    Guarded([&] {
        if (SaveOrDiscardChanges())
            OpenFile(path);
    });
}

} // namespace korvane::viewer
