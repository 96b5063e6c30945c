// SPDX-License-Identifier: MIT
// halve FILE... [--shadows] [--compression 0|1|2|3]: halves like Bisectra's
// "Go!", each file into its own output file, from any layout a reader
// accepts.
#include "Batch.h"
#include "Command.h"
#include "Options.h"

#include "Halve.h"

#include <set>

namespace korvane::cli {

namespace {

class THalveCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  halve FILE... [--shadows] [--compression 0|1|2|3] [--recursive] [-q] [-v]\n"
               "                                   halve the frames into <name>_HALFED.shp beside FILE\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *h = app.add_subcommand("halve", "Halve the frames into <name>_HALFED.shp beside each FILE.");
        h->add_option("FILE", m_files, "The sprite files (folders with --recursive)")->required();
        h->add_flag("--shadows", m_shadows, "The second half of the frames are shadows");
        AddChoice(*h, "--compression", m_compression, "0 auto (default), 1 first half, 2 all, 3 none",
                  CompressionChoices(), false);
        AddBatchOptions(*h, m_verbosity, m_recursive);
        return h;
    }

    // Prints the path written for each file.
    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        const std::vector<TInput> inputs = ExpandInputs(m_files, m_recursive);
        std::set<std::string> seen;
        for (const TInput &input : inputs) {
            if (input.Path == "-")
                throw TUsageError{"halve writes beside its file: - (standard input) has none"};
            // Two halvings of one file would write one output file.
            if (!seen.insert(input.Path).second)
                throw TUsageError{input.Path + " given twice"};
        }
        const auto task = [&](const TInput &input) {
            TFileResult result;
            if (input.Folder) {
                result.Err = FolderGivenMessage(input.Path, true);
                result.Failed = true;
                return result;
            }
            try {
                result.Out = HalveFile(input.Path, m_shadows, CompressionFromInt(m_compression).value()) + "\n";
            } catch (const std::exception &e) {
                result.Err = "korvane-cli: " + input.Path + ": " + e.what() + "\n";
                result.Failed = true;
            }
            return result;
        };
        return RunBatch(inputs, task, context, m_verbosity, out, err);
    }

private:
    std::vector<std::string> m_files;
    bool m_shadows = false, m_recursive = false;
    int m_compression = 0;
    TBatchVerbosity m_verbosity;
};

} // namespace

TCommandPtr MakeHalveCommand()
{
    return std::make_unique<THalveCommand>();
}

} // namespace korvane::cli
