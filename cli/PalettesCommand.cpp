// SPDX-License-Identifier: MIT
// palettes [-v] [--json]: lists the games' own palettes (of the game folders
// in use), each with where in the game's files it lies, then the palette
// files of the palette folder, each with the game whose folder it lies in:
// the names --palette takes.
#include "Command.h"
#include "JsonLine.h"

#include "ArchivePath.h"
#include "DataFolder.h"
#include "Errors.h"
#include "GameData.h"
#include "Palette.h"
#include "PaletteList.h"

#include <filesystem>

namespace korvane::cli {

namespace {

// Prints palettes as tab-separated text or as one JSON object a line, from one of two sources. Run
// hands over to ListInArchives when archives were named; otherwise it prints the palettes of the
// game folders and then those of the palette folder. Warnings and errors go to err, apart from the
// listing. AddTo must come first, since the parse fills the members that Run and its helpers read.
class TPalettesCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  palettes [-v] [--json] [ARCHIVE...]\n"
               "                                   list the games' own palettes (name, game, size, where in\n"
               "                                   the game folder), then the palette folder: name, game, size\n"
               "                                   (-v: which game folders were found and where)\n"
               "                                   (with ARCHIVE: the palettes inside it, as --palette takes them)\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        // CLI11 keeps references to m_json, m_verbose and m_archives and writes them while it
        // parses, so this object has to stay alive at the same address from here until the parse
        // is over.
        CLI::App *p = app.add_subcommand(
            "palettes", "List the palette files of the palette folder (names relative to it, as --palette takes "
                        "them), the game each belongs to and its size; a file that isn't 768 bytes is marked.");
        p->add_flag("--json", m_json, "One JSON object a line per palette");
        p->add_flag("-v,--verbose", m_verbose,
                    "Say which game folders were found and where (or what was looked at), first");
        p->add_option("ARCHIVE", m_archives,
                      "List the palettes inside these archives instead (nested ones too), as paths into them");
        return p;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        // The archive listing replaces everything below: no game folder is mounted, no palette
        // folder is needed and --verbose has no effect.
        if (!m_archives.empty())
            return ListInArchives(out, err);
        // With --json the folder report moves to err, so that each line on out stays a JSON object
        // that a reader can parse by itself.
        if (m_verbose)
            ReportGameFolders(context, m_json ? err : out);
        // Runs before the palette folder is checked, so the games' palettes are already printed
        // when a missing folder makes the command return 1. A game folder that fails to mount
        // costs a warning and leaves the exit status alone.
        ListGamePalettes(context, out, err);
        const std::string folder = context.PaletteFolder.empty() ? DefaultPaletteFolder() : context.PaletteFolder;
        // The overload with an error code doesn't throw: a path that cannot be examined counts as
        // no directory and ends in the same message as a missing one.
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
            // A palette with no game prints as "-", so the tab-separated columns keep their
            // places; the JSON object gives the empty string instead. A file of 1024 bytes ends in
            // "1024", a tab and "not 768 bytes", while JSON carries only the size.
            out << "  " << palette.Name << "\t" << (palette.Game.empty() ? "-" : palette.Game) << "\t" << palette.Size;
            if (palette.Size != PaletteFileSize)
                out << "\tnot 768 bytes";
            out << "\n";
        }
        return 0;
    }

private:
    static void ReportGameFolders(const TContext &context, std::ostream &out)
    {
        out << "game folders:\n";
        // The index g serves the folder choices and the short names alike, and ListGamePalettes
        // casts it to TGame as well, so all three must keep one order.
        for (int g = 0; g < GameCount; ++g) {
            const TGameFolderChoice &choice = context.GameFolders[g];
            out << "  " << GameShortNames[g] << ": ";
            if (choice.Folder.empty())
                out << "none\n";
            else
                out << choice.Folder << " (" << choice.Source << ")\n";
            for (const std::string &message : choice.Messages)
                out << "    " << message << "\n";
        }
    }

    // The palettes of each game's data, as their own group before the data
    // folder's.
    void ListGamePalettes(const TContext &context, std::ostream &out, std::ostream &err) const
    {
        for (int g = 0; g < GameCount; ++g) {
            const std::string &folder = context.GameFolders[g].Folder;
            if (folder.empty())
                continue;
            const auto game = static_cast<TGame>(g);
            const std::shared_ptr<const TGameData> data = MountGameFolder(game, folder);
            if (!data) {
                err << "korvane-cli: warning: cannot list the " << GameShortNames[g] << " game folder " << folder
                    << "\n";
                continue;
            }
            // Problems don't keep the palettes from being listed: they are printed first and the
            // loop below runs all the same.
            for (const std::string &problem : data->Problems)
                err << "korvane-cli: warning: " << problem << "\n";
            if (!m_json)
                out << GameShortNames[g] << " game: " << folder << "\n";
            for (const TGameFile &palette : data->Palettes()) {
                if (m_json) {
                    out << JsonLine({{"name", GamePaletteLabel(game, palette)},
                                     {"game", GameShortNames[g]},
                                     {"size", palette.Size},
                                     {"where", palette.Path}})
                        << "\n";
                    continue;
                }
                out << "  " << GamePaletteLabel(game, palette) << "\t" << GameShortNames[g] << "\t" << palette.Size
                    << "\t" << palette.Where;
                if (palette.Size != PaletteFileSize)
                    out << "\tnot 768 bytes";
                out << "\n";
            }
        }
    }

    int ListInArchives(std::ostream &out, std::ostream &err) const
    {
        int status = 0;
        for (const std::string &archive : m_archives) {
            std::vector<std::string> palettes;
            try {
                palettes = ListArchivePalettes(archive);
            } catch (const ESpriteError &e) {
                err << "korvane-cli: " << archive << ": " << e.what() << "\n";
                // Remembered, not returned at once: of three archives with a bad second one, the
                // first and third are still listed and the command returns 1.
                status = 1;
                continue;
            }
            for (const std::string &palette : palettes) {
                // The size printed is the constant, since ListArchivePalettes returns names only;
                // no size is measured here.
                if (m_json)
                    out << JsonLine({{"name", palette}, {"game", ""}, {"size", PaletteFileSize}}) << "\n";
                else
                    out << "  " << palette << "\t-\t" << PaletteFileSize << "\n";
            }
        }
        return status;
    }

    bool m_json = false;
    bool m_verbose = false;
    std::vector<std::string> m_archives;
};

} // namespace

TCommandPtr MakePalettesCommand()
{
    return std::make_unique<TPalettesCommand>();
}

} // namespace korvane::cli
