// SPDX-License-Identifier: MIT
// report [--interesting] [--crlf] FOLDER: the header report of the sprite
// files below a folder, as Korvane's Debug menu writes it.
#include "ReportCommand.h"

#include "Command.h"

#include "Errors.h"
#include "Report.h"

namespace korvane::cli {

int RunReport(const TReportOptions &options, std::ostream &out, std::ostream &err)
{
    // Printed file by file, as the batch commands do: the memory a report
    // takes does not grow with the number of files.
    const std::string_view lineEnd = options.CRLF ? "\r\n" : "\n";
    TReportCounts counts;
    try {
        counts =
            ReportFolderFiles(options.Folder, options.Interesting ? TReportFrames::Interesting : TReportFrames::All,
                              [&](const std::vector<std::string> &lines) { out << JoinReportLines(lines, lineEnd); });
    } catch (const ESpriteError &e) {
        out << std::flush;
        err << "korvane-cli: " << e.what() << '\n';
        return 1;
    }
    out << std::flush;
    err << ReportSummary(counts) << '\n';
    return 0;
}

namespace {

// The parser writes straight into the options struct, so the object has to live until Run.
class TReportCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  report [--interesting] [--crlf] FOLDER\n"
               "                                   print the header report of the sprite files below FOLDER\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *r = app.add_subcommand(
            "report", "Print the stored file and frame headers of every TS/RA2 sprite below FOLDER, as Korvane's "
                      "Debug menu writes them; the counts go to stderr.");
        r->add_option("FOLDER", m_options.Folder, "The folder to scan, sub-folders included")->required();
        r->add_flag("--interesting", m_options.Interesting, "Leave out the boring frames");
        r->add_flag("--crlf", m_options.CRLF, "End the lines with CR LF, as the report files do");
        return r;
    }

    int Run(const TContext &, std::ostream &out, std::ostream &err) override { return RunReport(m_options, out, err); }

private:
    TReportOptions m_options;
};

} // namespace

TCommandPtr MakeReportCommand()
{
    return std::make_unique<TReportCommand>();
}

} // namespace korvane::cli
