// SPDX-License-Identifier: MIT
// import SHEET OUT.shp [--frame-size WxH] [--frames N] [--compression 0|1|2|3]:
// cuts a sprite map (8-bit BMP or palette PNG) into a new TS/RA2 sprite, as
// Korvane's File > Import > Sprite Map does.
#include "Command.h"
#include "Options.h"

#include "Errors.h"
#include "SpriteMap.h"

#include <limits>

namespace korvane::cli {

namespace {

constexpr int Largest = std::numeric_limits<int>::max();

class TImportCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  import SHEET OUT.shp [--frame-size WxH] [--frames N] [--compression 0|1|2|3]\n"
               "                                   cut a sprite map (8-bit BMP or palette PNG) into a TS/RA2 SHP\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *i = app.add_subcommand(
            "import", "Cut a sprite map (8-bit BMP or palette PNG) into a TS/RA2 SHP file. The frame size and count "
                      "come from the name's ending (0032x0040-000010.bmp), else one frame of the whole picture; the "
                      "options override them.");
        i->add_option("SHEET", m_sheet, "The sprite map picture")->required();
        i->add_option("OUT", m_out, "The SHP file to write")->required()->check(NotEmpty("a file"));
        i->add_option("--frame-size", m_frameSize, "Width and height of one frame")
            ->type_name("WxH")
            ->check(FrameSize());
        i->add_option("--frames", m_frames, "Number of frames, left to right, then top to bottom")
            ->transform(WholeNumber(1, Largest))
            ->type_name("N");
        AddChoice(*i, "--compression", m_compression, "0 auto (default), 1 first half, 2 all, 3 none",
                  CompressionChoices(), false);
        return i;
    }

    int Run(const TContext &, std::ostream &out, std::ostream &err) override
    {
        TSpriteMapImportOptions options;
        if (!m_frameSize.empty()) {
            const size_t x = m_frameSize.find_first_of("xX");
            options.FrameWidth = std::stoi(m_frameSize.substr(0, x));
            options.FrameHeight = std::stoi(m_frameSize.substr(x + 1));
        }
        if (m_frames > 0)
            options.FrameCount = m_frames;
        options.Compression = CompressionFromInt(m_compression).value();
        try {
            ImportSpriteMapFile(m_sheet, m_out, options);
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << m_sheet << ": " << e.what() << "\n";
            return 1;
        }
        out << m_out << "\n";
        return 0;
    }

private:
    // WxH, each a whole number from 1 to 65535 without sign.
    static CLI::Validator FrameSize()
    {
        return CLI::Validator(
            [](std::string &value) -> std::string {
                const size_t x = value.find_first_of("xX");
                const auto side = [](const std::string &text) {
                    return !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == text.npos &&
                           std::stoi(text) >= 1 && std::stoi(text) <= 0xFFFF;
                };
                if (x == std::string::npos || !side(value.substr(0, x)) || !side(value.substr(x + 1)))
                    return "needs WIDTHxHEIGHT, each 1 to 65535, not " + value;
                return {};
            },
            "WxH");
    }

    std::string m_sheet, m_out, m_frameSize;
    int m_frames = 0; // 0: from the name
    int m_compression = 0;
};

} // namespace

TCommandPtr MakeImportCommand()
{
    return std::make_unique<TImportCommand>();
}

} // namespace korvane::cli
