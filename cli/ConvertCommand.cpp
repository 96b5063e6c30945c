// SPDX-License-Identifier: MIT
// convert IN OUT [--compression 0|1|2|3] [--layout ts|td] [--td-format
// deltas|keyframes]: writes any sprite as a TS/RA2 SHP (the default) or a
// TD/RA1 SHP, the latter in either mode of the window's Save Options; "-"
// reads standard input or writes standard output.
#include "Batch.h"
#include "Command.h"
#include "EditSupport.h"
#include "Options.h"

#include "Detect.h"
#include "Errors.h"
#include "Load.h"
#include "SHP.h"
#include "Save.h"
#include "Stream.h"

#include <filesystem>

namespace korvane::cli {

namespace {

class TConvertCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  convert IN OUT [--compression 0|1|2|3] [--layout ts|td] [--td-format deltas|keyframes]\n"
               "                                   write any sprite as a TS/RA2 SHP (default) or,\n"
               "                                   with --layout td, a TD/RA1 SHP; compression\n"
               "                                   0 auto (default), 1 first half, 2 all, 3 none;\n"
               "                                   TD/RA1 frames as key frames and XOR deltas\n"
               "                                   (default) or as key frames only\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *c = app.add_subcommand("convert", "Write any sprite as a TS/RA2 or TD/RA1 SHP.");
        c->add_option("IN", m_in, "The sprite file read (- for standard input)")->required();
        c->add_option("OUT", m_out, "The SHP file written, replaced only when complete (- for standard output)")
            ->required();
        m_compressionOption =
            AddChoice(*c, "--compression", m_compression, "TS/RA2 only: 0 auto (default), 1 first half, 2 all, 3 none",
                      CompressionChoices(), false);
        m_layoutOption = AddChoice(*c, "--layout", m_layout, "ts (default) or td", LayoutChoices(), false);
        m_tdFormat.AddTo(*c);
        return c;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        if (m_layout == ToIndex(ffTD) && m_compressionOption->count() > 0)
            throw TUsageError{"--compression only goes with --layout ts"};
        m_tdFormat.CheckLayout(FileFormatFromInt(m_layout).value());
        const std::vector<TInput> inputs = ExpandInputs({m_in}, false);
        TLoadResult loaded;
        if (!LoadInput(loaded, inputs.front(), context, err, false))
            return 1;
        // IN itself, read as TD/RA1, is a TD/RA1 file replaced as well.
        std::error_code ec;
        const bool inPlaceTD = loaded.Format == ffTD && std::filesystem::equivalent(m_in, m_out, ec);
        if (const std::string problem = TDFileReplacedProblem(m_out, FileFormatFromInt(m_layout).value(),
                                                              m_layoutOption->count() > 0, inPlaceTD);
            !problem.empty()) {
            err << "korvane-cli: " << problem << "\n";
            return 1;
        }
        // Whatever layout was read, the same frames are written in the one
        // asked for: TS/RA2 with the compression mode, or TD/RA1 with key and
        // delta frames, every frame a whole canvas.
        TSaveOptions options;
        options.Layout = FileFormatFromInt(m_layout).value();
        options.Compression = CompressionFromInt(m_compression).value();
        options.TDMode = m_tdFormat.Mode();
        try {
            if (m_out == "-") {
                // Written in memory first: nothing reaches standard output
                // when the writer refuses the sprite.
                TMemoryStream stream;
                SaveToStream(loaded.Sprite, stream, options);
                out.write(reinterpret_cast<const char *>(stream.Data().data()),
                          static_cast<std::streamsize>(stream.Data().size()));
                out.flush();
            } else {
                SaveToFile(loaded.Sprite, m_out, options);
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
    TTDFormatOption m_tdFormat;
    CLI::Option *m_compressionOption = nullptr;
    CLI::Option *m_layoutOption = nullptr;
};

} // namespace

TCommandPtr MakeConvertCommand()
{
    return std::make_unique<TConvertCommand>();
}

} // namespace korvane::cli
