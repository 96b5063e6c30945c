// SPDX-License-Identifier: MIT
// The main window's ways to open a sprite file: the Open command, a file
// dropped on the window and the file name given to OpenFile.
#include "FormMain.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>

namespace korvane::viewer {

bool TFrmMain::OpenFile(const QString &path)
{
    auto sprite = std::make_unique<TSHP>();
    const QString shown = QDir::toNativeSeparators(path);
    try {
        sprite->LoadFromFile(ToLibraryPath(path));
    } catch (const std::exception &e) {
        ShowErrorMessage(QStringLiteral("Could not open %1.\n\n%2").arg(shown, QString::fromLocal8Bit(e.what())));
        return false;
    }
    if (sprite->FileFormat == ffNone || sprite->FrameCount() == 0) {
        ShowErrorMessage(QStringLiteral("%1 is not an SHP file that Korvane can read.").arg(shown));
        return false;
    }
    SetCurrentSprite(std::move(sprite));
    return true;
}

QString TFrmMain::AskSpriteFileName()
{
    QFileDialog dialog(this, QStringLiteral("Open"));
    // Qt's own dialog matches the name filters in any letter case.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QStringLiteral("SHP Files (%1)").arg(SpriteNameFilters().join(QLatin1Char(' '))),
                           QStringLiteral("All Files (*)")});
    dialog.setDirectory(QDir(m_openFolder).exists() ? m_openFolder : m_folders.ProgramDir);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().constFirst();
    m_openFolder = QFileInfo(path).absolutePath();
    return path;
}

QStringList TFrmMain::SpriteNameFilters()
{
    QStringList filters;
    for (const TPalExt &row : TheaterExtensions)
        filters << QStringLiteral("*") + QString::fromLatin1(row.Ext);
    return filters;
}

// The one step the thumbnail open dialog will replace: it will also hand over
// the game and sprite type chosen in its preview.
void TFrmMain::AskAndOpenSprite()
{
    const QString path = AskSpriteFileName();
    if (!path.isEmpty())
        OpenFile(path);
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
    Guarded([&] { OpenFile(path); });
}

} // namespace korvane::viewer
