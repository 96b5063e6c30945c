// SPDX-License-Identifier: MIT
// The main window's File > Export > Animated GIF… and PNG Frames…. The work
// is the library's (Animation.h, FrameFiles.h); this file asks for the name
// and hands over what the window shows: the sprite as drawn now, the "Draw
// Shadows" toggle and the animation speed.
#include "FormMain.h"
#include "FormOpen.h"
#include "MainActions.h"

#include "Animation.h"
#include "Errors.h"
#include "FrameFiles.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace korvane::viewer {

namespace {

const QString GIFFilter = QStringLiteral("Animated GIF (*.gif)");
const QString DrawnFramesFilter = QStringLiteral("PNG Frames as Shown (*.png)");
const QString PaletteFramesFilter = QStringLiteral("Palette PNG Frames (*.png)");

} // namespace

void TFrmMain::AddExportFormatCommands()
{
    QMenu *menu = m_actions->ExportMenu;
    m_exportAnimatedGIF = menu->addAction(QStringLiteral("Animated GIF\u2026"));
    m_exportPNGFrames = menu->addAction(QStringLiteral("PNG Frames\u2026"));
    connect(m_exportAnimatedGIF, &QAction::triggered, this, [this] { Guarded([this] { ExportAnimatedGIF(); }); });
    connect(m_exportPNGFrames, &QAction::triggered, this, [this] { Guarded([this] { ExportPNGFrames(); }); });
}

void TFrmMain::ExportAnimatedGIF()
{
    if (!CurrentSprite())
        return;
    const TSHP &sprite = *CurrentSprite();
    TAnimationOptions options;
    options.FramesPerSecond = 1000.0 / std::max(1, m_player.Interval());
    options.Shadows = m_actions->DrawShadows->isChecked();
    // A sprite the animation can't be made of is refused before any question.
    if (const std::string problem = AnimationProblem(sprite, options, m_renderer.PixelMemoryLimit()); !problem.empty())
        throw ESpriteError(problem);
    const QString preset = QFileInfo(QString::fromStdString(m_document->File().FileName)).completeBaseName();
    const QString path = AskAnimationSaveName(preset);
    if (path.isEmpty())
        return;
    SaveAnimatedGIF(m_renderer, options, ToLibraryPath(path));
}

void TFrmMain::ExportPNGFrames()
{
    if (!CurrentSprite())
        return;
    const TSHP &sprite = *CurrentSprite();
    if (sprite.FrameCount() == 0 || sprite.Width <= 0 || sprite.Height <= 0)
        throw ESpriteError("The sprite has no pictures to write: it has no frames or its canvas has no area.");
    const QString preset = QFileInfo(QString::fromStdString(m_document->File().FileName)).completeBaseName();
    const std::optional<TFramesTarget> target = AskFramesSaveName(preset);
    if (!target)
        return;
    const QFileInfo chosen(target->Path);
    const QString prefix = chosen.dir().filePath(chosen.completeBaseName());
    SaveFramePNGs(m_renderer, ToLibraryPath(prefix), target->Indexed, m_actions->DrawShadows->isChecked());
}

QString TFrmMain::AskAnimationSaveName(const QString &preset)
{
    QFileDialog dialog(this, QStringLiteral("Export - Animated GIF"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({GIFFilter});
    dialog.setDefaultSuffix(QStringLiteral("gif"));
    dialog.setDirectory(QDir(OpenDialog().CurrentFolder()).exists() ? OpenDialog().CurrentFolder()
                                                                    : m_folders.ProgramDir);
    dialog.selectFile(preset);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

std::optional<TFrmMain::TFramesTarget> TFrmMain::AskFramesSaveName(const QString &preset)
{
    QFileDialog dialog(this, QStringLiteral("Export - PNG Frames"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The frames are written as <name>_00000.png, ...: the chosen name itself
    // is never written, so there is nothing to confirm.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters({DrawnFramesFilter, PaletteFramesFilter});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.setDirectory(QDir(OpenDialog().CurrentFolder()).exists() ? OpenDialog().CurrentFolder()
                                                                    : m_folders.ProgramDir);
    dialog.selectFile(preset);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return TFramesTarget{dialog.selectedFiles().constFirst(), dialog.selectedNameFilter() == PaletteFramesFilter};
}

} // namespace korvane::viewer
