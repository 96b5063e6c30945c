// SPDX-License-Identifier: MIT
// halve FILE... [--shadows] [--compression 0|1|2|3] [--layout ts|td]
// [--td-format deltas|keyframes]: halves like Bisectra's "Go!", each file
// into its own output file, from any layout a reader accepts.
#include "Batch.h"
#include "Command.h"
#include "EditSupport.h"
#include "Options.h"

#include "Halve.h"
#include "HalveFiles.h"

#include <set>

#include <sys/stat.h>

namespace korvane::cli {

namespace {

class THalveCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  halve FILE... [--shadows] [--compression 0|1|2|3] [--layout ts|td]\n"
               "         [--td-format deltas|keyframes] [--recursive] [-q] [-v] [-j N]\n"
               "                                   halve the frames into <name>_HALFED.shp beside FILE\n"
               "                                   (every second frame; an odd last frame is dropped)\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *h = app.add_subcommand(
            "halve", "Halve the frames into <name>_HALFED.shp beside each FILE: every second frame is kept (0, 2, 4, "
                     "...), an odd last frame is dropped; with --shadows each half on its own. The result is a TS/RA2 "
                     "SHP, also for a TD/RA1 file (a note says so), unless --layout td.");
        h->add_option("FILE", m_files, "The sprite files (folders with --recursive)")->required();
        h->add_flag("--shadows", m_shadows, "The second half of the frames are shadows");
        m_compressionOption =
            AddChoice(*h, "--compression", m_compression, "TS/RA2 only: 0 auto (default), 1 first half, 2 all, 3 none",
                      CompressionChoices(), false);
        m_layoutOption =
            AddChoice(*h, "--layout", m_layout, "The halved file's layout: ts (default) or td", LayoutChoices(), false);
        m_tdFormat.AddTo(*h);
        AddBatchOptions(*h, m_batch, m_recursive);
        return h;
    }

    // Prints the path written for each file.
    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        if (m_layout == ToIndex(ffTD) && m_compressionOption->count() > 0)
            throw TUsageError{"--compression only goes with --layout ts"};
        m_tdFormat.CheckLayout(FileFormatFromInt(m_layout).value());
        std::vector<std::string> skipped;
        const std::vector<TInput> inputs = ExpandInputs(m_files, m_recursive, &skipped);
        std::set<std::string> seen;
        std::set<std::pair<dev_t, ino_t>> files;
        for (const TInput &input : inputs) {
            if (input.Path == "-")
                throw TUsageError{"halve writes beside its file: - (standard input) has none"};
            // Two halvings of one file would write one output file.
            if (!seen.insert(input.Path).second)
                throw TUsageError{input.Path + " given twice"};
            struct stat file {};
            if (!input.Folder && ::stat(input.Path.c_str(), &file) == 0)
                files.emplace(file.st_dev, file.st_ino);
        }
        // A halved file that is one of the inputs would be read or replaced
        // depending on the order the jobs run in.
        for (const TInput &input : inputs) {
            const std::string output = HalvedFileName(input.Path);
            struct stat file {};
            if (!input.Folder && input.Problem.empty() &&
                (seen.count(output) > 0 ||
                 (::stat(output.c_str(), &file) == 0 && files.count({file.st_dev, file.st_ino}) > 0)))
                throw TUsageError{output + " is one of the inputs and the halved file of " + input.Path +
                                  ": halve them one at a time"};
        }
        PrintSkipped(skipped, m_batch, err);
        const auto task = [&](const TInput &input) {
            TFileResult result;
            if (input.Folder) {
                result.Err = FolderGivenMessage(input.Path, true);
                result.Failed = true;
                return result;
            }
            if (!input.Problem.empty()) {
                result.Err = "korvane-cli: " + input.Problem + "\n";
                result.Failed = true;
                return result;
            }
            const TFileFormat layout = FileFormatFromInt(m_layout).value();
            if (const std::string problem =
                    TDFileReplacedProblem(HalvedFileName(input.Path), layout, m_layoutOption->count() > 0);
                !problem.empty()) {
                result.Err = "korvane-cli: " + problem + "\n";
                result.Failed = true;
                return result;
            }
            try {
                const THalvedFile done =
                    HalveSpriteFile(input.Path, m_shadows, CompressionFromInt(m_compression).value(),
                                    FileFormatFromInt(m_layout).value(), m_tdFormat.Mode());
                result.Out = done.Output + "\n";
                result.Frames = done.Frames;
                if (done.LayoutRead == ffTD && done.LayoutWritten == ffTS && m_layoutOption->count() == 0)
                    result.Err = "korvane-cli: note: " + input.Path +
                                 " is a TD/RA1 sprite; its halved file is written in the TS/RA2 layout (--layout td "
                                 "keeps the TD/RA1 layout)\n";
            } catch (const std::exception &e) {
                result.Err = "korvane-cli: " + input.Path + ": " + e.what() + "\n";
                result.Failed = true;
            }
            return result;
        };
        return RunBatch(inputs, task, context, m_batch, out, err);
    }

private:
    std::vector<std::string> m_files;
    bool m_shadows = false, m_recursive = false;
    int m_compression = 0;
    int m_layout = ToIndex(ffTS);
    TTDFormatOption m_tdFormat;
    // Kept to ask count(), which tells an option given with its default value from one not given;
    // the CLI::App owns both.
    CLI::Option *m_compressionOption = nullptr, *m_layoutOption = nullptr;
    TBatchOptions m_batch;
};

} // namespace

TCommandPtr MakeHalveCommand()
{
    return std::make_unique<THalveCommand>();
}

} // namespace korvane::cli
