// SPDX-License-Identifier: MIT
#include "ExportActionHandler.h"

#include "Animation.h"
#include "DataFolders.h"
#include "Document.h"
#include "Errors.h"
#include "FrameFiles.h"
#include "FramePlayer.h"
#include "MainActions.h"
#include "MainDialogs.h"
#include "SpriteMap.h"
#include "SpriteMapFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace korvane::viewer {

// Connects the three export actions, each behind Guarded, to commands that share one order: take
// the document's sprite, refuse one that can't be exported, ask for a name, announce it with
// fileChosen, then write. Without a sprite or a chosen name a command returns quietly. A refusal
// or a failed write leaves as an exception, which Guarded handles for the actions and a direct
// caller has to handle itself.
TExportActionHandler::TExportActionHandler(TDocument &document, TMainDialogs &dialogs, TRenderer &renderer,
                                           const TFramePlayer &player, std::function<QString()> dialogFolder,
                                           TMainActions &actions, QObject *parent)
    : QObject(parent), m_document(document), m_dialogs(dialogs), m_renderer(renderer), m_player(player),
      m_dialogFolder(std::move(dialogFolder))
{
    const auto on = [this](QAction *action, auto command) {
        // The command is captured by value, because the parameter is gone once the constructor
        // returns.
        connect(action, &QAction::triggered, this, [this, command] { Guarded(m_dialogs, command); });
    };
    on(actions.ExportSpriteMap, [this] { ExportSpriteMap(); });
    on(actions.ExportAnimatedGIF, [this] { ExportAnimatedGIF(); });
    on(actions.ExportPNGFrames, [this] { ExportPNGFrames(); });
}

QString TExportActionHandler::PresetName() const
{
    // Only the last extension is dropped: "tank.v2.shp" gives "tank.v2".
    return QFileInfo(QString::fromStdString(m_document.File().FileName)).completeBaseName();
}

void TExportActionHandler::ExportSpriteMap()
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return;
    // A sprite without frames or area is refused before any question.
    const TBitmap8 sheet = MakeSpriteMap(*sprite);
    const std::optional<TMainDialogs::TSpriteMapTarget> target =
        m_dialogs.AskSpriteMapSaveName(PresetName(), m_dialogFolder());
    if (!target)
        return;
    // Sent before the write, so the folder is made known even when writing fails.
    emit fileChosen(target->Path);
    // The suffix depends on the format picked in the dialog, so it can't be built earlier.
    const std::string suffix = SpriteMapSuffix(sprite->Width, sprite->Height, sprite->FrameCount(), target->Format);
    WriteSpriteMapFile(sheet, ReplaceSpriteMapExtension(ToLibraryPath(target->Path), suffix), target->Format);
}

void TExportActionHandler::ExportAnimatedGIF()
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return;
    TAnimationOptions options;
    // The interval is in milliseconds: 50 gives 20 frames per second. The lower bound of 1 keeps
    // an interval of 0 from dividing by zero and caps the speed at 1000.
    options.FramesPerSecond = 1000.0 / std::max(1, m_player.Interval());
    options.Shadows = m_document.Display().DrawShadows;
    // A sprite the animation can't be made of is refused before any question.
    if (const std::string problem = AnimationProblem(*sprite, options, m_renderer.PixelMemoryLimit()); !problem.empty())
        throw ESpriteError(problem);
    const QString path = m_dialogs.AskAnimationSaveName(PresetName(), m_dialogFolder());
    if (path.isEmpty())
        return;
    emit fileChosen(path);
    SaveAnimatedGIF(m_renderer, options, ToLibraryPath(path));
}

void TExportActionHandler::ExportPNGFrames()
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return;
    // Checked here by hand, so the refusal comes before the dialog as in the other exports.
    if (sprite->FrameCount() == 0 || sprite->Width <= 0 || sprite->Height <= 0)
        throw ESpriteError("The sprite has no pictures to write: it has no frames or its canvas has no area.");
    const std::optional<TMainDialogs::TFramesTarget> target =
        m_dialogs.AskFramesSaveName(PresetName(), m_dialogFolder());
    if (!target)
        return;
    emit fileChosen(target->Path);
    const QFileInfo chosen(target->Path);
    // The extension is cut off because the frame numbers follow the prefix: "out/tank.png" becomes
    // "out/tank", and its first frame "out/tank_00000.png".
    const QString prefix = chosen.dir().filePath(chosen.completeBaseName());
    SaveFramePNGs(m_renderer, ToLibraryPath(prefix), target->Indexed, m_document.Display().DrawShadows);
}

} // namespace korvane::viewer
