// SPDX-License-Identifier: MIT
// The main window's Debug menu: the header reports of the SHPs folder and the
// two palette chart test sprites.
#include "FormMain.h"

#include "DebugReports.h"
#include "QtHelpers.h"
#include "TestSprites.h"

namespace korvane::viewer {

void TFrmMain::ReportSHPsFolder(TReportFrames frames)
{
    TDebugReportOutcome outcome;
    {
        const TWaitCursor wait;
        outcome = RunDebugFolderReport(m_folders, frames);
    }
    if (outcome.Saved)
        ShowMessage(outcome.Message);
    else
        ShowErrorMessage(outcome.Message);
}

void TFrmMain::ShowTestSprite(int frameCount)
{
    if (!SaveOrDiscardChanges())
        return;
    const TWaitCursor wait;
    TSHP sprite;
    MakePaletteTestSprite(sprite, frameCount);
    ReplaceSpriteUndoably(std::move(sprite), TSpriteFile{}, QStringLiteral("Make Test Sprite"));
}

} // namespace korvane::viewer
