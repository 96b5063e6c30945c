// SPDX-License-Identifier: MIT
// export --format raw|png FILE --out DIR [display options]: writes every
// frame into DIR as frame_00000.raw / .png, ...; export --format spritemap
// writes all frames as one sprite map picture into DIR.
#include "Command.h"
#include "Options.h"

#include "DisplaySettings.h"
#include "Errors.h"
#include "FileWrite.h"
#include "PNGHelpers.h"
#include "SHP.h"
#include "SpriteMap.h"

#include <filesystem>
#include <iomanip>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace korvane::cli {

namespace {

const char *const ExportUsage =
    "  export --format raw FILE --out DIR\n"
    "                                   write every frame's canvas of palette indices\n"
    "  export --format png FILE --out DIR [--palette FILE.pal] [--game td|ra1|ts|ra2]\n"
    "         [--type animation|building|building-isosnow|building-isotemperate|\n"
    "                 building-isourban|cameo|unit]\n"
    "         [--side-colour RRGGBB] [--luminosity -50..50] [--transparent-shadows] [--shadows]\n"
    "                                   write every frame as an 8-bit RGBA PNG image\n"
    "  export --format spritemap FILE --out DIR [--sheet bmp|png] [--palette FILE.pal]\n"
    "         [--game td|ra1|ts|ra2] [--type ...]\n"
    "                                   write all frames as one 8-bit sprite map <name><suffix>\n";

std::string FrameFileName(const std::string &dir, int index, const char *ext)
{
    std::ostringstream name;
    name << "frame_" << std::setw(5) << std::setfill('0') << index << ext;
    return (fs::path(dir) / name.str()).string();
}

bool IsIsoBuilding(TSpriteType type)
{
    return type == stBuildingIsoSnow || type == stBuildingIsoTemperate || type == stBuildingIsoUrban;
}

class TExportCommand : public TCommand {
public:
    const char *Usage() const override { return ExportUsage; }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *e = app.add_subcommand("export", "Write every frame as a raw canvas or an 8-bit RGBA PNG image.");
        e->add_option("FILE", m_file, "The sprite file")->required();
        AddChoice(*e, "--format", m_format,
                  "raw: palette indices; png: the frames as drawn; spritemap: all frames in one 8-bit picture",
                  {{"raw", Raw}, {"png", Png}, {"spritemap", SpriteMap}}, false)
            ->required();
        m_sheetOption = AddChoice(*e, "--sheet", m_sheet, "The sprite map's picture format (default bmp)",
                                  {{"bmp", int(TSheetFormat::BMP)}, {"png", int(TSheetFormat::PNG)}}, false);
        e->add_option("--out", m_dir, "Folder of the frame files, made when missing")
            ->required()
            ->type_name("DIR")
            ->check(NotEmpty("a folder"));
        // The display options, for --format png only; those that choose the
        // palette go with --format spritemap too.
        m_paletteOptions = {
            e->add_option("--palette", m_palette, "A palette file instead of the automatic choice")
                ->type_name("FILE.pal")
                ->check(NotEmpty("a file")),
            AddChoice(*e, "--game", m_game, "Draw as this game's sprite", GameChoices(), true),
            AddChoice(*e, "--type", m_type, "Draw as this sprite type", SpriteTypeChoices(), true),
        };
        m_displayOptions = {
            e->add_option("--side-colour", m_sideColour, "Side colour, six hexadecimal digits")
                ->check(SideColour())
                ->type_name("RRGGBB"),
            e->add_option("--luminosity", m_luminosity, "Luminosity offset")
                ->transform(WholeNumber(-50, 50))
                ->type_name("-50..50"),
            e->add_flag("--transparent-shadows", m_transparentShadows, "Shadows drawn translucent"),
            e->add_flag("--shadows", m_shadows, "Draw each frame over its shadow frame"),
        };
        return e;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        if (m_format != Png)
            for (const CLI::Option *option : m_displayOptions)
                if (option->count() > 0)
                    throw TUsageError{option->get_name() + " only goes with --format png"};
        if (m_format == Raw)
            for (const CLI::Option *option : m_paletteOptions)
                if (option->count() > 0)
                    throw TUsageError{option->get_name() + " only goes with --format png or spritemap"};
        if (m_format != SpriteMap && m_sheetOption->count() > 0)
            throw TUsageError{"--sheet only goes with --format spritemap"};
        if (m_format == SpriteMap)
            return ExportSpriteMap(context, out, err);
        TSHP sprite;
        if (!LoadSprite(sprite, m_file, err))
            return 1;
        try {
            return m_format == Png ? ExportPNG(sprite, context, err) : ExportRaw(sprite, err);
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << e.what() << "\n";
            return 1;
        }
    }

private:
    static CLI::Validator SideColour()
    {
        return CLI::Validator(
            [](std::string &value) -> std::string {
                const bool hex = value.size() == 6 && value.find_first_not_of("0123456789abcdefABCDEF") == value.npos;
                return hex ? std::string() : "needs six hexadecimal digits RRGGBB, not " + value;
            },
            "RRGGBB");
    }

    TDisplaySettings Settings(const TContext &context) const
    {
        TDisplaySettings settings;
        settings.PaletteFolder = context.PaletteFolder;
        settings.Game = GameFromInt(m_game);             // none for -1
        settings.SpriteType = SpriteTypeFromInt(m_type); // none for -1
        settings.PaletteFile = m_palette;
        if (!m_sideColour.empty())
            settings.SideColour = static_cast<uint32_t>(std::stoul(m_sideColour, nullptr, 16));
        settings.Luminosity = static_cast<int16_t>(m_luminosity);
        settings.TransparentShadows = m_transparentShadows;
        return settings;
    }

    // Makes the output folder; false, with the reason and the first file
    // that would have gone into it on err, when it can't.
    bool MakeFolder(const char *ext, std::ostream &err) const
    {
        std::error_code ec;
        fs::create_directories(m_dir, ec);
        if (ec || !fs::is_directory(m_dir, ec)) {
            err << "korvane-cli: Cannot create folder \"" << m_dir << "\" for \"" << FrameFileName(m_dir, 0, ext)
                << "\". " << (ec ? ec.message() : std::string("Not a directory")) << "\n";
            return false;
        }
        return true;
    }

    // After a failure part-way: which frames are there, complete.
    void ReportWritten(int written, int count, std::ostream &err) const
    {
        if (written == 1)
            err << "korvane-cli: only frame 0 of " << count << " was written to " << m_dir << "\n";
        else if (written > 1)
            err << "korvane-cli: only frames 0 to " << written - 1 << " of " << count << " were written to " << m_dir
                << "\n";
    }

    int ExportRaw(const TSHP &sprite, std::ostream &err) const
    {
        if (!MakeFolder(".raw", err))
            return 1;
        const std::vector<uint8_t> blank(static_cast<size_t>(sprite.Width) * sprite.Height, 0);
        int written = 0;
        try {
            for (; written < sprite.FrameCount(); ++written) {
                const TSHPFrame &frame = sprite.GetFrame(written);
                WriteFileReplacing(FrameFileName(m_dir, written, ".raw"), frame.HasPixels() ? frame.Pixels : blank);
            }
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << e.what() << "\n";
            ReportWritten(written, sprite.FrameCount(), err);
            return 1;
        }
        return 0;
    }

    // Prints the path written.
    int ExportSpriteMap(const TContext &context, std::ostream &out, std::ostream &err) const
    {
        std::error_code ec;
        fs::create_directories(m_dir, ec);
        if (ec || !fs::is_directory(m_dir, ec)) {
            err << "korvane-cli: Cannot create folder \"" << m_dir << "\". "
                << (ec ? ec.message() : std::string("Not a directory")) << "\n";
            return 1;
        }
        try {
            out << ExportSpriteMapFile(m_file, m_dir, static_cast<TSheetFormat>(m_sheet), Settings(context)) << "\n";
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << m_file << ": " << e.what() << "\n";
            return 1;
        }
        return 0;
    }

    int ExportPNG(TSHP &sprite, const TContext &context, std::ostream &err) const
    {
        // Everything that reads a file comes before the first frame is
        // written: the palette, and the iso palette that frame 3 of an iso
        // building is drawn with.
        ApplyDisplaySettings(sprite, Settings(context));
        const bool drawable = sprite.Width > 0 && sprite.Height > 0;
        if (drawable && IsIsoBuilding(sprite.SpriteType) && sprite.FrameCount() > 3) {
            TPalette iso;
            sprite.GetIsoPalette(iso);
        }
        if (!MakeFolder(".png", err))
            return 1;
        const int half = sprite.FrameCount() / 2;
        int written = 0;
        try {
            for (; written < sprite.FrameCount(); ++written) {
                const std::optional<TPNGImage> image = MakeFramePNG(sprite, written, m_shadows);
                if (!image || image->Empty()) {
                    err << "korvane-cli: " << m_file << ": the canvas has no area, so there are no pictures to write\n";
                    return 0;
                }
                SavePNGFile(*image, FrameFileName(m_dir, written, ".png"));
                // Keep about one rendered frame in memory, however long the sprite.
                sprite.FreeFrameCaches(written);
                sprite.FreeFrameCaches(written + half);
            }
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << e.what() << "\n";
            ReportWritten(written, sprite.FrameCount(), err);
            return 1;
        }
        return 0;
    }

    std::string m_file, m_dir, m_palette, m_sideColour;
    enum { Raw, Png, SpriteMap };
    int m_format = Raw;
    int m_sheet = int(TSheetFormat::BMP);
    CLI::Option *m_sheetOption = nullptr;
    std::vector<CLI::Option *> m_paletteOptions;
    int m_game = -1, m_type = -1; // -1: the sprite's own
    int m_luminosity = 0;
    bool m_transparentShadows = false, m_shadows = false;
    std::vector<CLI::Option *> m_displayOptions;
};

} // namespace

TCommandPtr MakeExportCommand()
{
    return std::make_unique<TExportCommand>();
}

} // namespace korvane::cli
