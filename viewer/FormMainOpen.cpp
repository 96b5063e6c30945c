// SPDX-License-Identifier: MIT
// The main window's ways to open a sprite file: the Open command, a file
// dropped on the window, the file named on the command line and the file
// name given to OpenFile.
#include "FormMain.h"

#include "FormOpen.h"
#include "Load.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

namespace korvane::viewer {

bool TFrmMain::OpenFile(const QString &path, std::optional<TSpriteKind> fromOpenDialog)
{
    const QString shown = QDir::toNativeSeparators(path);
    TSpriteFile file;
    file.FileName = ToLibraryPath(path);
    TLoadResult loaded;
    try {
        loaded = LoadFromFile(file.FileName);
    } catch (const std::exception &e) {
        ShowErrorMessage(QStringLiteral("Could not open %1.\n\n%2").arg(shown, QString::fromLocal8Bit(e.what())));
        return false;
    }
    if (loaded.Format == ffNone || loaded.Sprite.FrameCount() == 0) {
        ShowErrorMessage(QStringLiteral("%1 is not an SHP file that Korvane can read.").arg(shown));
        return false;
    }
    file.Format = loaded.Format;
    file.FromFile = true;
    file.Warnings = std::move(loaded.Warnings);
    SetCurrentSprite(std::move(loaded.Sprite), std::move(file), fromOpenDialog);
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
// chosen in the dialog's preview.
void TFrmMain::AskAndOpenSprite()
{
    if (!SaveOrDiscardChanges())
        return;
    if (!ExecOpenDialog())
        return;
    const TFrmOpen &dialog = *m_openDialog;
    if (dialog.SelectedPath().isEmpty())
        return;
    OpenFile(dialog.SelectedPath(), TSpriteKind{GameFromInt(dialog.PressedGame()).value_or(TD),
                                                SpriteTypeFromInt(dialog.SelectedType()).value_or(stAnimation)});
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
