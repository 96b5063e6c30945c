// SPDX-License-Identifier: MIT
#include "DebugFolderReport.h"

#include <QDir>

namespace korvane::viewer {

// Turns the report's result or its failed write into one outcome that the caller can show, and
// lets other errors pass through. The target is plain concatenation, so ProgramDir has to end in a
// separator.
TDebugReportOutcome RunDebugFolderReport(const TDataFolders &folders, TReportFrames frames)
{
    const QString target = folders.ProgramDir + QString::fromLatin1(ReportFileName(frames));
    try {
        const TReportCounts counts = SaveFolderReport(ToLibraryPath(folders.SHPs), ToLibraryPath(target), frames);
        return {true, QString::fromStdString(ReportSavedMessage(counts))};
    } catch (const EReportNotSaved &e) {
        // Only EReportNotSaved becomes an outcome here.
        return {false, QStringLiteral("The report could not be saved: the program folder \"%1\" cannot be written.\n%2")
                           .arg(QDir::toNativeSeparators(folders.ProgramDir), QString::fromLocal8Bit(e.what()))};
    }
}

} // namespace korvane::viewer
