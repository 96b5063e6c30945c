// SPDX-License-Identifier: MIT
// check FILE...: names every problem the readers found in each sprite file.
#include "Batch.h"
#include "Command.h"
#include "Options.h"

#include "Errors.h"
#include "Load.h"
#include "SHP.h"

#include <atomic>
#include <sstream>

namespace korvane::cli {

namespace {

class TCheckCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  check FILE... [--recursive [--into-archives]] [-q] [-v] [-j N]\n"
               "                                   one line per problem found in each sprite file;\n"
               "                                   status 1 when any file has one\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *check = app.add_subcommand("check", "Name every problem found in each sprite file.");
        check->add_option("FILE", m_files, "Sprite files, folders with --recursive, - for standard input")->required();
        check->add_flag("-r,--recursive", m_recursive, "Check every sprite file below a folder given");
        CLI::Option *quiet = check->add_flag("-q,--quiet", m_quiet, "Only the problems: no summary line");
        check->add_flag("-v,--verbose", m_verbose, "Also a line for each file without problems")->excludes(quiet);
        AddJobsOption(*check, m_batch);
        AddIntoArchivesOption(*check, m_batch);
        return check;
    }

    // One line on out per problem ("FILE: frame 3, byte 1234: ..."; with -v
    // "FILE: no problems" for a sound file), a file that cannot be read or
    // recognised counting as one (its line goes to err, as with the other
    // commands), then the summary line (not with -q). Status 1 when
    // any file has a problem. Files are checked on the batch workers; the
    // lines come out in input order.
    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        CheckIntoArchives(m_batch, m_recursive);
        const std::vector<TInput> inputs = ExpandInputs(m_files, m_recursive, nullptr, m_batch.IntoArchives);
        std::atomic<size_t> damaged = 0, problems = 0;
        const auto task = [&](const TInput &input) {
            TFileResult result;
            TLoadResult loaded;
            std::ostringstream lines, errors;
            if (!LoadInput(loaded, input, context, errors, true, BatchLoadOptions(context))) {
                ++damaged;
                ++problems;
                result.Err = errors.str();
                result.Failed = true;
                return result;
            }
            for (const TLoadWarning &w : loaded.Warnings)
                lines << input.Path << ": " << FormatWarning(w) << "\n";
            if (m_verbose && loaded.Warnings.empty())
                lines << input.Path << ": no problems\n";
            problems += loaded.Warnings.size();
            damaged += !loaded.Warnings.empty();
            result.Out = lines.str();
            return result;
        };
        // The batch's own summary and progress line stay off: check ends
        // with its summary on out, of the files checked before a signal
        // stopped it.
        m_batch.Quiet = true;
        size_t files = 0;
        const int status = RunBatch(inputs, task, context, m_batch, out, err, &files);
        const size_t d = damaged, p = problems;
        if (!m_quiet)
            out << files << (files == 1 ? " file" : " files") << " checked, " << d << (d == 1 ? " has" : " have")
                << " problems (" << p << (p == 1 ? " problem" : " problems") << ")\n";
        if (status > 1)
            return status;
        return d == 0 && status == 0 ? 0 : 1;
    }

private:
    std::vector<std::string> m_files;
    bool m_recursive = false, m_quiet = false, m_verbose = false;
    TBatchOptions m_batch;
};

} // namespace

TCommandPtr MakeCheckCommand()
{
    return std::make_unique<TCheckCommand>();
}

} // namespace korvane::cli
