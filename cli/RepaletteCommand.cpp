// SPDX-License-Identifier: MIT
// repalette IN OUT --palette ...: a sprite moved from its palette and game to
// another's (RepaletteSprite), and palette-usage FILE: the indices a sprite
// uses (PaletteUsage).
#include "Command.h"
#include "EditSupport.h"
#include "JsonLine.h"
#include "Options.h"

#include "ArchivePath.h"
#include "DataFolder.h"
#include "Errors.h"
#include "GamePalettes.h"
#include "Palette.h"
#include "PaletteList.h"
#include "Repalette.h"

namespace korvane::cli {

namespace {

// Moves a sprite from one palette and game to another, and lists the palette indices a sprite
// uses. The first command loads the sprite, settles its source game and palette, reads the target
// palette, lets RepaletteSprite change the sprite in memory and only then writes it; the second
// loads and prints, and writes no file. Both take -1 in a game member as not given and fall back
// to the sprite's game. Palette names go through ReadNamedPalette, and an ESpriteError from there
// becomes a message and a return value of 1.
std::string PaletteFolderOf(const TContext &context)
{
    return context.PaletteFolder.empty() ? DefaultPaletteFolder() : context.PaletteFolder;
}

// A palette a user names: a file, or a name below the palette folder for
// game, or a palette of the game's own data; read as given when found nowhere, so that the read names the file.
void ReadNamedPalette(const std::string &given, const TContext &context, TGame game, TPalette &palette,
                      std::ostream &err)
{
    const std::string found = FindPaletteWithGame(given, PaletteFolderOf(context), game);
    const std::string path = found.empty() ? given : found;
    // The size check only warns, and comes before the read so that the warning is out even when
    // the read then fails.
    const std::string warning = PaletteSizeWarning(path);
    if (!warning.empty())
        err << "korvane-cli: warning: " << warning << "\n";
    ReadPaletteFromPath(path, palette);
}

void PrintReport(const TRepaletteReport &report, std::ostream &out)
{
    for (const std::string &line : RepaletteReportLines(report))
        out << line << "\n";
}

class TRepaletteCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  repalette IN OUT --palette FILE.pal|NAME [--game td|ra1|ts|ra2] [--from FILE.pal|NAME]\n"
               "            [--from-game ...] [--keep LIST] [--report] [--compression 0|1|2|3] [--layout ts|td]\n"
               "            [--td-format deltas|keyframes]\n"
               "                                   move a sprite onto another palette and game: the\n"
               "                                   nearest colour in OKLab, the game's special indices\n"
               "                                   by their class (korvane-cli repalette --help)\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        m_description = "Move a sprite drawn for palette A of game G onto palette B of game H. The special indices "
                        "of a game map by their class when the target game has the class, otherwise they are "
                        "ordinary. Every ordinary index i goes to the index of B nearest to A[i] in OKLab (squared "
                        "distance, sRGB to linear light, then Ottosson's matrices, in double precision) among the "
                        "indices of B in no class of H and not kept; a tie goes to i itself when it is one of the "
                        "tied, otherwise to the lowest index. The pixels of shadow frames keep their indices. The "
                        "result takes B as its palette (embedded when the source's was) and H as its game.\n\n" +
                        IndexClassTable();
        CLI::App *c = app.add_subcommand("repalette", m_description);
        c->add_option("IN", m_in, "The sprite file read (- for standard input)")->required();
        c->add_option("OUT", m_out, "The SHP file written, replaced only when complete (- for standard output)")
            ->required();
        c->add_option("--palette", m_palette,
                      "B: a palette file, or a name below the palette folder (korvane-cli palettes)")
            ->type_name("FILE.pal|NAME")
            ->required()
            ->check(NotEmpty("a palette"));
        AddChoice(*c, "--game", m_game, "H, the target game (default: G)", GameChoices(), true);
        // Run reads an empty m_from as no --from at all, so an empty value is refused here instead
        // of silently bringing in the embedded or automatic palette.
        c->add_option("--from", m_from,
                      "A: a palette file or name (default: the sprite's embedded palette, else the automatic choice)")
            ->type_name("FILE.pal|NAME")
            ->check(NotEmpty("a palette"));
        AddChoice(*c, "--from-game", m_fromGame, "G, the sprite's game (default: the one the reader found)",
                  GameChoices(), true);
        c->add_option("--keep", m_keep, "Indices that stay as they are and that no other index maps onto: 1,4,7-9")
            ->type_name("LIST");
        c->add_flag("--report", m_report,
                    "Print the mapping: indices merged, the largest colour error, colours without a close match");
        m_output.AddOptions(*c);
        return c;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        m_output.CheckUsage();
        // A sprite and the report on one stream would leave a file with text behind its data, so
        // the pair is refused before anything is loaded.
        if (m_report && m_out == "-")
            throw TUsageError{"--report prints on standard output, where OUT - goes"};
        std::vector<int> keep;
        if (!m_keep.empty())
            keep = ParseList(m_keep, "--keep");
        TLoadResult loaded;
        if (!LoadOne(loaded, m_in, context, err))
            return 1;
        // Needs the format the reader found, so it can't join the usage checks above the load.
        m_output.CheckFor(loaded.Format);
        TSHP &sprite = loaded.Sprite;
        // This must precede the target game and the palette lookups, which read sprite.Game. With
        // a sprite found to be ts, --from-game ra2 and no --game, the source becomes ra2 and so
        // does the target; set later, the target would stay ts.
        if (m_fromGame >= 0)
            sprite.Game = GameFromInt(m_fromGame).value();
        const TGame targetGame = m_game >= 0 ? GameFromInt(m_game).value() : sprite.Game;
        TPalette target{};
        TRepaletteReport report;
        try {
            // The source palette comes from --from first, even over an embedded one; a sprite with
            // an embedded palette and no --from enters neither branch and keeps what was loaded.
            if (!m_from.empty()) {
                ReadNamedPalette(m_from, context, sprite.Game, sprite.Palette, err);
            } else if (!sprite.EmbeddedPalette) {
                // Run uses the returned name for the warnings only and stores no palette itself,
                // so the sprite's palette from here on rests on this call. A palette from a game's
                // own data skips the warnings.
                const std::string chosen = ChooseGamePalette(sprite, PaletteFolderOf(context));
                if (!IsGamePaletteLabel(chosen))
                    for (const std::string &warning :
                         AutomaticPaletteWarnings(sprite, PaletteFolderOf(context), chosen))
                        err << "korvane-cli: warning: " << warning << "\n";
            }
            // Looked up for the target game, while --from is looked up for the source game, so one
            // name given to both can lead to two different palettes.
            ReadNamedPalette(m_palette, context, targetGame, target, err);
            // Changes sprite itself and returns just the report. An ESpriteError from any step of
            // this block returns before the write and so leaves OUT untouched.
            report = RepaletteSprite(sprite, target, targetGame, keep);
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << e.what() << "\n";
            return 1;
        }
        if (!m_output.Write(sprite, loaded.Format, m_out, out, err))
            return 1;
        // Printed after the write, so a report on out means that OUT was written.
        if (m_report)
            PrintReport(report, out);
        return 0;
    }

private:
    std::string m_description;
    std::string m_in, m_out, m_palette, m_from, m_keep;
    // -1 stands for an option not given; 0 is a valid game, hence the tests with >= 0.
    int m_game = -1, m_fromGame = -1;
    bool m_report = false;
    TSpriteOutput m_output;
};

class TPaletteUsageCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  palette-usage FILE [--game td|ra1|ts|ra2] [--json]\n"
               "                                   the palette indices a sprite uses, in total, in each\n"
               "                                   class of its game and per frame\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *c = app.add_subcommand("palette-usage",
                                         "Print the palette indices a sprite uses: in total, those of each class of "
                                         "its game (see korvane-cli repalette --help) and per frame.");
        c->add_option("FILE", m_file, "The sprite file read (- for standard input)")->required();
        AddChoice(*c, "--game", m_game, "List the classes of this game instead of the sprite's", GameChoices(), true);
        c->add_flag("--json", m_json, "One JSON object");
        return c;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        TLoadResult loaded;
        if (!LoadOne(loaded, m_file, context, err))
            return 1;
        // --game picks the classes without touching the sprite, and the game printed is the one
        // picked.
        const TGame game = m_game >= 0 ? GameFromInt(m_game).value() : loaded.Sprite.Game;
        const TPaletteUsage usage = PaletteUsage(loaded.Sprite, game);
        if (m_json) {
            // An ordered object keeps the classes in the order of usage.Classes, where the plain
            // json type would sort them by name. Starting from object() makes an empty list print
            // as {} and not as null; array() gives [] for the frames in the same way.
            nlohmann::ordered_json classes = nlohmann::ordered_json::object();
            for (const TPaletteUsage::TClassUse &use : usage.Classes)
                classes[IndexClassName(use.Class)] = use.Indices;
            // A frame's place in the array is its number, so a frame that uses no index must still
            // add its [] or the later ones would shift.
            nlohmann::ordered_json frames = nlohmann::ordered_json::array();
            for (const std::vector<uint8_t> &indices : usage.Frames)
                frames.push_back(indices);
            out << JsonLine({{"file", m_file},
                             {"game", GameShortName(game)},
                             {"total", usage.Total},
                             {"classes", classes},
                             {"frames", frames}})
                << "\n";
            return 0;
        }
        // The number in brackets is the length of the index list, not a count of pixels.
        out << "game: " << GameShortName(game) << "\n"
            << "total: " << IndexRunsText(usage.Total) << " (" << usage.Total.size() << " indices)\n";
        for (const TPaletteUsage::TClassUse &use : usage.Classes)
            out << IndexClassName(use.Class) << ": " << IndexRunsText(use.Indices) << "\n";
        for (size_t f = 0; f < usage.Frames.size(); ++f)
            out << "frame " << f << ": " << IndexRunsText(usage.Frames[f]) << "\n";
        return 0;
    }

private:
    std::string m_file;
    int m_game = -1;
    bool m_json = false;
};

} // namespace

TCommandPtr MakeRepaletteCommand()
{
    return std::make_unique<TRepaletteCommand>();
}

TCommandPtr MakePaletteUsageCommand()
{
    return std::make_unique<TPaletteUsageCommand>();
}

} // namespace korvane::cli
