// SPDX-License-Identifier: MIT
#pragma once

#include "DataFolders.h"
#include "Report.h"

#include <QString>

// The folder reports of Korvane's Debug menu, without the window: the SHPs/
// folder beside the program reported into a text file in the program folder.

namespace korvane::viewer {

struct TDebugReportOutcome {
    bool Saved = false;
    QString Message; // for the message box that ends the command
};

// Reports folders.SHPs into folders.ProgramDir + ReportFileName(frames)
// (SaveFolderReport). Saved: the message is "SHPs_debug.txt saved. P SHP(s)
// Processed. I SHP(s) ignored (Not TD/TS SHP)" in both kinds. When the report
// file cannot be written (an installed program's folder), Saved is false and
// the message names the program folder and the system's reason. A folder that
// cannot be listed or a file that cannot be loaded raises its ESpriteError:
// no report is written then.
TDebugReportOutcome RunDebugFolderReport(const TDataFolders &folders, TReportFrames frames);

} // namespace korvane::viewer
