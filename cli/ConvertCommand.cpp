// SPDX-License-Identifier: MIT
// convert IN OUT [--compression 0|1|2|3] [--layout ts|td]: writes any sprite
// as a TS/RA2 SHP (the default) or a TD/RA1 SHP.
#include "Command.h"
#include "Options.h"

#include "Errors.h"
#include "SHP.h"
#include "TDEncode.h"

namespace korvane::cli {

namespace {

class TConvertCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  convert IN OUT [--compression 0|1|2|3] [--layout ts|td]\n"
               "                                   write any sprite as a TS/RA2 SHP (default) or,\n"
               "                                   with --layout td, a TD/RA1 SHP; compression\n"
               "                                   0 auto (default), 1 first half, 2 all, 3 none\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *c = app.add_subcommand("convert", "Write any sprite as a TS/RA2 or TD/RA1 SHP.");
        c->add_option("IN", m_in, "The sprite file read")->required();
        c->add_option("OUT", m_out, "The SHP file written (replaced only when complete)")->required();
        m_compressionOption =
            AddChoice(*c, "--compression", m_compression, "TS/RA2 only: 0 auto (default), 1 first half, 2 all, 3 none",
                      CompressionChoices(), false);
        AddChoice(*c, "--layout", m_layout, "ts (default) or td", LayoutChoices(), false);
        return c;
    }

    int Run(const TContext &, std::ostream &, std::ostream &err) override
    {
        if (m_layout == ToIndex(ffTD) && m_compressionOption->count() > 0)
            throw TUsageError{"--compression only goes with --layout ts"};
        TSHP sprite;
        if (!LoadSprite(sprite, m_in, err))
            return 1;
        try {
            if (m_layout == ToIndex(ffTD)) {
                // Every frame becomes a whole canvas; the writer picks key and
                // delta frames.
                SaveTDLayoutFile(sprite, m_out);
            } else {
                // Whatever layout was read, the same frames are written in the TS/RA2 one.
                sprite.FileFormat = ffTS;
                sprite.Compression = CompressionFromInt(m_compression).value();
                sprite.SaveToFile(m_out);
            }
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }

private:
    std::string m_in, m_out;
    int m_compression = 0;
    int m_layout = ToIndex(ffTS);
    CLI::Option *m_compressionOption = nullptr;
};

} // namespace

TCommandPtr MakeConvertCommand()
{
    return std::make_unique<TConvertCommand>();
}

} // namespace korvane::cli
