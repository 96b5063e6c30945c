// SPDX-License-Identifier: MIT
#include "DebugActionHandler.h"

#include "DebugFolderReport.h"
#include "FileActionHandler.h"
#include "MainActions.h"
#include "MainDialogs.h"
#include "QtHelpers.h"
#include "TestSprites.h"

#include <utility>

namespace korvane::viewer {

// Wires the four debug actions to this handler's two commands, each run through Guarded so that an
// exception reaches the dialogs. A report reads the SHPs folder and ends in a message box without
// touching the document. A test sprite is built in memory and handed to the file handler, which
// must ask its save question first, because its replacement step depends on the answer.
TDebugActionHandler::TDebugActionHandler(TMainDialogs &dialogs, TDataFolders folders, TFileActionHandler &files,
                                         TMainActions &actions, QObject *parent)
    : QObject(parent), m_dialogs(dialogs), m_folders(std::move(folders)), m_files(files)
{
    const auto on = [this](QAction *action, auto command) {
        connect(action, &QAction::triggered, this, [this, command] { Guarded(m_dialogs, command); });
    };
    on(actions.DebugSHPsFolder, [this] { ReportSHPsFolder(TReportFrames::All); });
    on(actions.DebugSHPsFolderIgnoreBoringFrames, [this] { ReportSHPsFolder(TReportFrames::Interesting); });
    on(actions.MakeTestSHP, [this] { ShowTestSprite(PaletteTestFrames); });
    on(actions.MakeHighFrameTest, [this] { ShowTestSprite(HighFrameTestFrames); });
}

void TDebugActionHandler::ReportSHPsFolder(TReportFrames frames)
{
    TDebugReportOutcome outcome;
    {
        // The inner block ends the wait cursor before the message box opens.
        const TWaitCursor wait;
        outcome = RunDebugFolderReport(m_folders, frames);
    }
    if (outcome.Saved)
        m_dialogs.ShowMessage(outcome.Message);
    else
        m_dialogs.ShowError(outcome.Message);
}

void TDebugActionHandler::ShowTestSprite(int frameCount)
{
    if (!m_files.SaveOrDiscardChanges())
        return;
    // Set only after the save question, so that no dialog waits for an answer under a wait cursor.
    const TWaitCursor wait;
    TSHP sprite;
    MakePaletteTestSprite(sprite, frameCount);
    m_files.ReplaceSpriteUndoably(std::move(sprite), TSpriteFile{}, QStringLiteral("Make Test Sprite"));
}

} // namespace korvane::viewer
