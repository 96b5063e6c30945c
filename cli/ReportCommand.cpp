// SPDX-License-Identifier: MIT
#include "ReportCommand.h"

#include "Errors.h"
#include "Report.h"

namespace korvane::cli {

int RunReport(const TReportOptions &options, std::ostream &out, std::ostream &err)
{
    TFolderReport report;
    try {
        report =
            MakeFolderReport(options.Folder, options.Interesting ? TReportFrames::Interesting : TReportFrames::All);
    } catch (const ESpriteError &e) {
        err << e.what() << '\n';
        return 1;
    }
    out << JoinReportLines(report.Lines, options.CRLF ? "\r\n" : "\n") << std::flush;
    err << ReportSummary(report.Counts) << '\n';
    return 0;
}

} // namespace korvane::cli
