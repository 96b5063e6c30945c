// SPDX-License-Identifier: MIT
// palettes [--json]: lists the palette files of the palette folder, each with
// the game whose folder it lies in, the names --palette takes.
#include "Command.h"
#include "JsonLine.h"

#include "ArchivePath.h"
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
        return "  palettes [--json] [ARCHIVE...]   list the palette folder: name, game, size in bytes\n"
               "                                   (with ARCHIVE: the palettes inside it, as --palette takes them)\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *p = app.add_subcommand(
            "palettes", "List the palette files of the palette folder (names relative to it, as --palette takes "
                        "them), the game each belongs to and its size; a file that isn't 768 bytes is marked.");
        p->add_flag("--json", m_json, "One JSON object a line per palette");
        p->add_option("ARCHIVE", m_archives,
                      "List the palettes inside these archives instead (nested ones too), as paths into them");
        return p;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        if (!m_archives.empty())
            return ListInArchives(out, err);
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
    int ListInArchives(std::ostream &out, std::ostream &err) const
    {
        int status = 0;
        for (const std::string &archive : m_archives) {
            std::vector<std::string> palettes;
            try {
                palettes = ListArchivePalettes(archive);
            } catch (const ESpriteError &e) {
                err << "korvane-cli: " << archive << ": " << e.what() << "\n";
                status = 1;
                continue;
            }
            for (const std::string &palette : palettes) {
                if (m_json)
                    out << JsonLine({{"name", palette}, {"game", ""}, {"size", PaletteFileSize}}) << "\n";
                else
                    out << "  " << palette << "\t-\t" << PaletteFileSize << "\n";
            }
        }
        return status;
    }

    bool m_json = false;
    std::vector<std::string> m_archives;
};

} // namespace

TCommandPtr MakePalettesCommand()
{
    return std::make_unique<TPalettesCommand>();
}

} // namespace korvane::cli
