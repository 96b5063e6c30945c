// SPDX-License-Identifier: MIT
// info [--json] FILE...: describes each sprite file.
#include "Command.h"
#include "JsonLine.h"
#include "Options.h"

#include "Errors.h"
#include "SHP.h"

#include <nlohmann/json.hpp>

#include <iomanip>

namespace korvane::cli {

namespace {

const char *TheaterName(uint8_t theater)
{
    return theater < TheaterCount ? TheaterNames[theater] : "";
}

// One object a line, keys in this order.
void PrintInfoJson(const TSHP &sprite, const std::string &file, std::ostream &out)
{
    nlohmann::ordered_json boxes = nlohmann::ordered_json::array();
    for (int i = 0; i < sprite.FrameCount(); ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        boxes.push_back({f.X, f.Y, f.Width, f.Height});
    }
    nlohmann::ordered_json info = {
        {"file", file},
        {"format", FormatName(sprite.FileFormat)},
        {"width", sprite.Width},
        {"height", sprite.Height},
        {"frames", sprite.FrameCount()},
        {"game", GameShortName(sprite.Game)},
        {"sprite_type", SpriteTypeName(sprite.SpriteType)},
        {"theater", TheaterName(sprite.Theater)},
        {"embedded_palette", sprite.EmbeddedPalette},
        {"boxes", boxes},
    };
    // Only a damaged file has the key: a sound one's line stays as it was.
    if (!sprite.Warnings().empty()) {
        nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
        for (const TLoadWarning &w : sprite.Warnings())
            warnings.push_back({{"frame", w.Frame}, {"offset", w.Offset}, {"what", w.What}});
        info["warnings"] = warnings;
    }
    out << JsonLine(info) << "\n";
}

void PrintInfoText(const TSHP &sprite, const std::string &file, std::ostream &out)
{
    out << file << "\n"
        << "  format:   " << FormatName(sprite.FileFormat) << "\n"
        << "  canvas:   " << sprite.Width << " x " << sprite.Height << "\n"
        << "  frames:   " << sprite.FrameCount() << "\n"
        << "  game:     " << GameName(sprite.Game) << "\n"
        << "  type:     " << SpriteTypeName(sprite.SpriteType) << "\n"
        << "  theater:  " << TheaterName(sprite.Theater) << "\n"
        << "  palette:  " << (sprite.EmbeddedPalette ? "embedded" : "not embedded") << "\n";
    for (int i = 0; i < sprite.FrameCount(); ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        out << "  frame " << std::setw(5) << i << ": box " << f.X << ", " << f.Y << ", " << f.Width << " x " << f.Height
            << "\n";
    }
    for (const TLoadWarning &w : sprite.Warnings())
        out << "  problem:  " << FormatWarning(w) << "\n";
}

class TInfoCommand : public TCommand {
public:
    const char *Usage() const override { return "  info [--json] FILE...            describe each sprite file\n"; }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *info = app.add_subcommand("info", "Describe each sprite file.");
        info->add_flag("--json", m_json, "One JSON object a line per file");
        info->add_option("FILE", m_files, "Sprite files")->required();
        return info;
    }

    // Every file is described that could be read, also one that no reader
    // accepts (as layout "none"); such a file and an unreadable one give
    // status 1.
    int Run(const TContext &, std::ostream &out, std::ostream &err) override
    {
        int status = 0;
        for (const std::string &file : m_files) {
            TSHP sprite;
            try {
                sprite.LoadFromFile(file);
            } catch (const ESpriteError &e) {
                err << "korvane-cli: " << file << ": " << e.what() << "\n";
                status = 1;
                continue;
            }
            if (sprite.FileFormat == ffNone) {
                err << "korvane-cli: " << file << ": " << NotSHPFileMessage << "\n";
                status = 1;
            }
            if (m_json)
                PrintInfoJson(sprite, file, out);
            else
                PrintInfoText(sprite, file, out);
        }
        return status;
    }

private:
    bool m_json = false;
    std::vector<std::string> m_files;
};

} // namespace

TCommandPtr MakeInfoCommand()
{
    return std::make_unique<TInfoCommand>();
}

} // namespace korvane::cli
