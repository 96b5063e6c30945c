// SPDX-License-Identifier: MIT
// palettes [--json]: lists the palette files of the palette folder, each with
// the game whose folder it lies in, the names --palette takes.
#include "Command.h"
#include "JsonLine.h"

#include "DataFolder.h"
#include "Errors.h"
#include "Palette.h"
#include "PaletteList.h"

#include <filesystem>

namespace korvane::cli {

namespace {

class TPalettesCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  palettes [--json]                list the palette folder: name, game, size in bytes\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *p = app.add_subcommand(
            "palettes", "List the palette files of the palette folder (names relative to it, as --palette takes "
                        "them), the game each belongs to and its size; a file that isn't 768 bytes is marked.");
        p->add_flag("--json", m_json, "One JSON object a line per palette");
        return p;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        const std::string folder = context.PaletteFolder.empty() ? DefaultPaletteFolder() : context.PaletteFolder;
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            err << "korvane-cli: no palette folder " << folder
                << " (--data DIR names a data folder with a palette/ folder)\n";
            return 1;
        }
        std::vector<TPaletteEntry> palettes;
        try {
            palettes = ListPalettes(folder);
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << e.what() << "\n";
            return 1;
        }
        if (!m_json)
            out << folder << "\n";
        for (const TPaletteEntry &palette : palettes) {
            if (m_json) {
                out << JsonLine({{"name", palette.Name}, {"game", palette.Game}, {"size", palette.Size}}) << "\n";
                continue;
            }
            out << "  " << palette.Name << "\t" << (palette.Game.empty() ? "-" : palette.Game) << "\t" << palette.Size;
            if (palette.Size != PaletteFileSize)
                out << "\tnot 768 bytes";
            out << "\n";
        }
        return 0;
    }

private:
    bool m_json = false;
};

} // namespace

TCommandPtr MakePalettesCommand()
{
    return std::make_unique<TPalettesCommand>();
}

} // namespace korvane::cli
