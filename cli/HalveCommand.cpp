// SPDX-License-Identifier: MIT
// halve FILE [--shadows] [--compression 0|1|2|3]: halves like Bisectra's
// "Go!", into the same output file, from any layout a reader accepts.
#include "Command.h"
#include "Options.h"

#include "Halve.h"

namespace korvane::cli {

namespace {

class THalveCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  halve FILE [--shadows] [--compression 0|1|2|3]\n"
               "                                   halve the frames into <name>_HALFED.shp beside FILE\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *h = app.add_subcommand("halve", "Halve the frames into <name>_HALFED.shp beside FILE.");
        h->add_option("FILE", m_file, "The sprite file")->required();
        h->add_flag("--shadows", m_shadows, "The second half of the frames are shadows");
        AddChoice(*h, "--compression", m_compression, "0 auto (default), 1 first half, 2 all, 3 none",
                  CompressionChoices(), false);
        return h;
    }

    // Prints the path written.
    int Run(const TContext &, std::ostream &out, std::ostream &err) override
    {
        try {
            out << HalveFile(m_file, m_shadows, CompressionFromInt(m_compression).value()) << "\n";
        } catch (const std::exception &e) {
            err << "korvane-cli: " << m_file << ": " << e.what() << "\n";
            return 1;
        }
        return 0;
    }

private:
    std::string m_file;
    bool m_shadows = false;
    int m_compression = 0;
};

} // namespace

TCommandPtr MakeHalveCommand()
{
    return std::make_unique<THalveCommand>();
}

} // namespace korvane::cli
