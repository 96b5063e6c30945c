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
    const TWaitCursor wait;
    TSHP sprite;
    MakePaletteTestSprite(sprite, frameCount);
    SetCurrentSprite(std::move(sprite));
}

} // namespace korvane::viewer
