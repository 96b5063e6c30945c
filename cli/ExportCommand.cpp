// SPDX-License-Identifier: MIT
// export --format raw|png FILE... --out DIR: writes every frame of each
// sprite into DIR (one sprite) or DIR/<sprite name>/ (several) as
// frame_00000.raw / .png, ... or as --name says; export --format spritemap
// writes all frames of each sprite as one sprite map picture into DIR;
// --format png8 writes every frame as a palette PNG; --format gif|apng writes
// the animation the window plays as DIR/<name>.gif or .png. Each format is
// one function over one loaded sprite, called from ExportSprite.
#include "Batch.h"
#include "Command.h"
#include "FrameNames.h"
#include "Options.h"
#include "PaletteNames.h"

#include "Animation.h"
#include "DisplaySettings.h"
#include "Errors.h"
#include "FileWrite.h"
#include "IndexedPNG.h"
#include "PNGHelpers.h"
#include "Palette.h"
#include "SHP.h"
#include "SpriteMap.h"

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace korvane::cli {

namespace {

const char *const ExportUsage =
    "  export --format raw FILE... --out DIR\n"
    "                                   write every frame's canvas of palette indices\n"
    "  export --format png FILE... --out DIR [--palette FILE.pal|NAME] [--game td|ra1|ts|ra2]\n"
    "         [--type animation|building|building-isosnow|building-isotemperate|\n"
    "                 building-isourban|cameo|unit]\n"
    "         [--side-colour RRGGBB] [--luminosity -50..50] [--transparent-shadows] [--shadows]\n"
    "                                   write every frame as an 8-bit RGBA PNG image\n"
    "         [--name TEMPLATE] [--overwrite] [--recursive] [-q] [-v]\n"
    "                                   frame file names ({name}, {frame}); replace the old\n"
    "                                   frame files; several sprites go to DIR/<name>/\n"
    "  export --format spritemap FILE... --out DIR [--sheet bmp|png] [--palette FILE.pal|NAME]\n"
    "         [--game td|ra1|ts|ra2] [--type ...]\n"
    "                                   write all frames as one 8-bit sprite map <name><suffix>\n"
    "  export --format png8 FILE... --out DIR [--palette FILE.pal|NAME] [--game ...] [--type ...]\n"
    "                                   write every frame as a palette PNG, indices as stored\n"
    "  export --format gif|apng FILE... --out DIR [--fps N] [--scale N] [display options of png]\n"
    "                                   write the animation as <name>.gif or an animated <name>.png\n";

bool IsIsoBuilding(TSpriteType type)
{
    return type == stBuildingIsoSnow || type == stBuildingIsoTemperate || type == stBuildingIsoUrban;
}

// Where one sprite's files go.
struct TTarget {
    std::string Dir;  // the folder of its files
    std::string Name; // the sprite's name, for {name}
};

class TExportCommand : public TCommand {
public:
    const char *Usage() const override { return ExportUsage; }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *e = app.add_subcommand("export", "Write every frame as a raw canvas or an 8-bit RGBA PNG image.");
        e->add_option("FILE", m_files, "The sprite files (- for standard input; folders with --recursive)")->required();
        AddChoice(*e, "--format", m_format,
                  "raw: palette indices; png: the frames as drawn; spritemap: all frames in one 8-bit picture; png8: "
                  "palette PNGs; gif, apng: the animation",
                  {{"raw", Raw}, {"png", Png}, {"spritemap", SpriteMap}, {"png8", Png8}, {"gif", Gif}, {"apng", Apng}},
                  false)
            ->required();
        m_sheetOption = AddChoice(*e, "--sheet", m_sheet, "The sprite map's picture format (default bmp)",
                                  {{"bmp", int(TSheetFormat::BMP)}, {"png", int(TSheetFormat::PNG)}}, false);
        e->add_option("--out", m_dir, "Folder of the frame files, made when missing")
            ->required()
            ->type_name("DIR")
            ->check(NotEmpty("a folder"));
        m_nameOption = e->add_option("--name", m_nameTemplate,
                                     "Frame file names: {name} the sprite's name, {frame} the frame number "
                                     "(default frame_{frame})")
                           ->type_name("TEMPLATE");
        e->add_flag("--overwrite", m_overwrite, "Remove the frame files of this naming already in the folder first");
        AddBatchOptions(*e, m_verbosity, m_recursive);
        // The display options, for --format png only; those that choose the
        // palette go with --format spritemap too.
        m_paletteOptions = {
            e->add_option("--palette", m_palette,
                          "A palette file, or a name below the palette folder (korvane-cli palettes), "
                          "instead of the automatic choice")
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
        m_animationOptions = {
            e->add_option("--fps", m_fps, "Frames a second of the animation (default 5)")
                ->check(CLI::Range(MinFramesPerSecond, MaxFramesPerSecond))
                ->type_name("N"),
            e->add_option("--scale", m_scale, "Enlarge the animation N times, nearest neighbour")
                ->transform(WholeNumber(1, MaxAnimationScale))
                ->type_name("N"),
        };
        return e;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        CheckUsage();
        std::vector<TInput> inputs = ExpandInputs(m_files, m_recursive);
        KeepExtensionsOfSameNames(inputs);
        // Several sprites, or the sprites below a folder: each into a folder
        // of its own name (sprite maps carry the name in the file name).
        bool perSprite = inputs.size() > 1;
        for (const TInput &input : inputs)
            perSprite = perSprite || (m_recursive && !input.Folder && input.Path != "-" && !IsGiven(input.Path));
        const std::string problem = FolderProblem(m_dir);
        if (!problem.empty()) {
            // As before, the first file that would have gone into it is named.
            err << "korvane-cli: Cannot create folder \"" << m_dir << "\"";
            if (!IsOneFile() && !inputs.empty())
                err << " for \""
                    << (fs::path(m_dir) / (perSprite ? inputs.front().Name : std::string()) /
                        FrameName(m_nameTemplate, inputs.front().Name, 0, m_format == Png ? ".png" : ".raw"))
                           .lexically_normal()
                           .string()
                    << "\"";
            err << ". " << problem << "\n";
            return 1;
        }
        if (perSprite && !SameNamesRefused(inputs, err))
            return 1;
        const auto task = [&](const TInput &input) {
            const TTarget target{perSprite && !IsOneFile() ? (fs::path(m_dir) / input.Name).string() : m_dir,
                                 input.Name};
            return ExportSprite(input, target, context);
        };
        return RunBatch(inputs, task, context, m_verbosity, out, err);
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

    bool IsAnimation() const { return m_format == Gif || m_format == Apng; }
    // One file a sprite, named after it, rather than frame files.
    bool IsOneFile() const { return m_format == SpriteMap || IsAnimation(); }

    void CheckUsage() const
    {
        if (m_format != Png && !IsAnimation())
            for (const CLI::Option *option : m_displayOptions)
                if (option->count() > 0)
                    throw TUsageError{option->get_name() + " only goes with --format png, gif or apng"};
        if (!IsAnimation())
            for (const CLI::Option *option : m_animationOptions)
                if (option->count() > 0)
                    throw TUsageError{option->get_name() + " only goes with --format gif or apng"};
        if (m_format == Raw)
            for (const CLI::Option *option : m_paletteOptions)
                if (option->count() > 0)
                    throw TUsageError{option->get_name() + " only goes with a format that draws the frames"};
        if (m_format != SpriteMap && m_sheetOption->count() > 0)
            throw TUsageError{"--sheet only goes with --format spritemap"};
        if (IsOneFile() && m_nameOption->count() > 0)
            throw TUsageError{"--name goes with the formats that write frame files: raw, png, png8"};
        const std::string problem = FrameNameTemplateProblem(m_nameTemplate);
        if (!problem.empty())
            throw TUsageError{problem};
    }

    bool IsGiven(const std::string &path) const
    {
        return std::find(m_files.begin(), m_files.end(), path) != m_files.end();
    }

    // Sprites of one name but different extensions (the theaters of one
    // building: tank.tem, tank.sno) keep their extension in the name.
    static void KeepExtensionsOfSameNames(std::vector<TInput> &inputs)
    {
        std::map<std::string, int> count;
        for (const TInput &input : inputs)
            ++count[input.Name];
        for (TInput &input : inputs)
            if (count[input.Name] > 1 && input.Path != "-" && !input.Folder)
                input.Name += fs::path(input.Path).extension().string();
    }

    // Two sprites of one name would write into one folder: refused before
    // any work.
    static bool SameNamesRefused(const std::vector<TInput> &inputs, std::ostream &err)
    {
        std::map<std::string, std::string> seen;
        for (const TInput &input : inputs) {
            const auto [it, added] = seen.emplace(input.Name, input.Path);
            if (!added) {
                err << "korvane-cli: " << it->second << " and " << input.Path << " are both named " << input.Name
                    << ": export them one at a time\n";
                return false;
            }
        }
        return true;
    }

    // The settings of the display options; a --palette name is looked up for
    // the sprite's game (after --game).
    TDisplaySettings Settings(const TContext &context, const TSHP &sprite) const
    {
        TDisplaySettings settings;
        settings.PaletteFolder = context.PaletteFolder;
        settings.Game = GameFromInt(m_game);             // none for -1
        settings.SpriteType = SpriteTypeFromInt(m_type); // none for -1
        if (!m_palette.empty()) {
            const std::string found =
                FindPalette(m_palette, PaletteFolderOf(context), settings.Game.value_or(sprite.Game));
            // A name found nowhere is read as given: its read names the file.
            settings.PaletteFile = found.empty() ? m_palette : found;
        }
        if (!m_sideColour.empty())
            settings.SideColour = static_cast<uint32_t>(std::stoul(m_sideColour, nullptr, 16));
        settings.Luminosity = static_cast<int16_t>(m_luminosity);
        settings.TransparentShadows = m_transparentShadows;
        return settings;
    }

    static std::string PaletteFolderOf(const TContext &context)
    {
        return context.PaletteFolder.empty() ? DefaultPaletteFolder() : context.PaletteFolder;
    }

    // Gives the sprite its palette as a viewer would; the warnings about the
    // palette drawn with go to result.
    void PrepareDisplay(TSHP &sprite, const TContext &context, TFileResult &result) const
    {
        const TDisplaySettings settings = Settings(context, sprite);
        ApplyDisplaySettings(sprite, settings);
        std::vector<std::string> warnings;
        if (!settings.PaletteFile.empty()) {
            const std::string warning = PaletteSizeWarning(settings.PaletteFile);
            if (!warning.empty())
                warnings.push_back(warning);
        } else {
            warnings = AutomaticPaletteWarnings(sprite, PaletteFolderOf(context));
        }
        result.SharedWarnings.insert(result.SharedWarnings.end(), warnings.begin(), warnings.end());
    }

    // One sprite: loads it and writes it in the chosen format.
    TFileResult ExportSprite(const TInput &input, const TTarget &target, const TContext &context) const
    {
        TFileResult result;
        std::ostringstream loadErr;
        TSHP sprite;
        if (!LoadInput(sprite, input, context, loadErr)) {
            result.Err = loadErr.str();
            result.Failed = true;
            return result;
        }
        result.Warnings += CountLoadWarnings(sprite);
        try {
            switch (m_format) {
            case Raw:
                ExportRaw(sprite, target, result);
                break;
            case Png:
                ExportPNG(sprite, input, target, context, result);
                break;
            case SpriteMap:
                ExportSpriteMapOf(sprite, input, target, context, result);
                break;
            case Png8:
                ExportPNG8(sprite, input, target, context, result);
                break;
            case Gif:
            case Apng:
                ExportAnimation(sprite, input, target, context, result);
                break;
            default:
                break;
            }
        } catch (const ESpriteError &e) {
            result.Err += "korvane-cli: " + std::string(e.what()) + "\n";
            result.Failed = true;
        }
        return result;
    }

    // Makes the sprite's folder and clears the frame files of this naming
    // from it (--overwrite) or refuses to mix with them; false, with the
    // reason on result, when it can't go on.
    bool PrepareFolder(const TTarget &target, const char *ext, TFileResult &result) const
    {
        std::error_code ec;
        fs::create_directories(target.Dir, ec);
        if (ec || !fs::is_directory(target.Dir, ec)) {
            result.Err += "korvane-cli: Cannot create folder \"" + target.Dir + "\". " +
                          (ec ? ec.message() : std::string("Not a directory")) + "\n";
            result.Failed = true;
            return false;
        }
        const std::vector<std::string> old = ExistingFrameFiles(target.Dir, m_nameTemplate, target.Name, ext);
        if (old.empty())
            return true;
        if (!m_overwrite) {
            result.Err += "korvane-cli: " + target.Dir + " already holds frame files (" + old.front() +
                          (old.size() > 1 ? " and " + std::to_string(old.size() - 1) + " more" : std::string()) +
                          "); --overwrite replaces them\n";
            result.Failed = true;
            return false;
        }
        for (const std::string &file : old) {
            if (!fs::remove(fs::path(target.Dir) / file, ec) && ec) {
                result.Err += "korvane-cli: Cannot remove \"" + (fs::path(target.Dir) / file).string() + "\". " +
                              ec.message() + "\n";
                result.Failed = true;
                return false;
            }
        }
        return true;
    }

    std::string FramePath(const TTarget &target, int index, const char *ext) const
    {
        return (fs::path(target.Dir) / FrameName(m_nameTemplate, target.Name, index, ext)).string();
    }

    // After a failure part-way: which frames are there, complete.
    static void ReportWritten(const TTarget &target, int written, int count, TFileResult &result)
    {
        result.Failed = true;
        if (written == 1)
            result.Err +=
                "korvane-cli: only frame 0 of " + std::to_string(count) + " was written to " + target.Dir + "\n";
        else if (written > 1)
            result.Err += "korvane-cli: only frames 0 to " + std::to_string(written - 1) + " of " +
                          std::to_string(count) + " were written to " + target.Dir + "\n";
    }

    void ExportRaw(const TSHP &sprite, const TTarget &target, TFileResult &result) const
    {
        if (!PrepareFolder(target, ".raw", result))
            return;
        const std::vector<uint8_t> blank(static_cast<size_t>(sprite.Width) * sprite.Height, 0);
        int written = 0;
        try {
            for (; written < sprite.FrameCount(); ++written) {
                const TSHPFrame &frame = sprite.GetFrame(written);
                WriteFileReplacing(FramePath(target, written, ".raw"), frame.HasPixels() ? frame.Pixels : blank);
            }
        } catch (const ESpriteError &e) {
            result.Err += "korvane-cli: " + std::string(e.what()) + "\n";
            ReportWritten(target, written, sprite.FrameCount(), result);
        }
        result.Frames += written;
    }

    // Prints the path written.
    void ExportSpriteMapOf(TSHP &sprite, const TInput &input, const TTarget &target, const TContext &context,
                           TFileResult &result) const
    {
        try {
            PrepareDisplay(sprite, context, result);
            std::error_code ec;
            fs::create_directories(target.Dir, ec);
            if (ec || !fs::is_directory(target.Dir, ec)) {
                result.Err += "korvane-cli: Cannot create folder \"" + target.Dir + "\". " +
                              (ec ? ec.message() : std::string("Not a directory")) + "\n";
                result.Failed = true;
                return;
            }
            const std::string file =
                input.Path == "-" ? std::string("stdin.shp") : fs::path(input.Path).filename().string();
            result.Out +=
                ExportSpriteMap(sprite, WithTrailingSeparator(target.Dir) + file, static_cast<TSheetFormat>(m_sheet)) +
                "\n";
            result.Frames += sprite.FrameCount();
        } catch (const ESpriteError &e) {
            result.Err += "korvane-cli: " + input.Path + ": " + e.what() + "\n";
            result.Failed = true;
        }
    }

    void ExportPNG(TSHP &sprite, const TInput &input, const TTarget &target, const TContext &context,
                   TFileResult &result) const
    {
        // Everything that reads a file comes before the first frame is
        // written: the palette, and the iso palette that frame 3 of an iso
        // building is drawn with.
        PrepareDisplay(sprite, context, result);
        const bool drawable = sprite.Width > 0 && sprite.Height > 0;
        if (drawable && IsIsoBuilding(sprite.SpriteType) && sprite.FrameCount() > 3) {
            TPalette iso;
            sprite.GetIsoPalette(iso);
        }
        if (!PrepareFolder(target, ".png", result))
            return;
        const int half = sprite.FrameCount() / 2;
        int written = 0;
        try {
            for (; written < sprite.FrameCount(); ++written) {
                const std::optional<TPNGImage> image = MakeFramePNG(sprite, written, m_shadows);
                if (!image || image->Empty()) {
                    result.Err +=
                        "korvane-cli: " + input.Path + ": the canvas has no area, so there are no pictures to write\n";
                    return;
                }
                SavePNGFile(*image, FramePath(target, written, ".png"));
                // Keep about one rendered frame in memory, however long the sprite.
                sprite.FreeFrameCaches(written);
                sprite.FreeFrameCaches(written + half);
            }
        } catch (const ESpriteError &e) {
            result.Err += "korvane-cli: " + std::string(e.what()) + "\n";
            ReportWritten(target, written, sprite.FrameCount(), result);
        }
        result.Frames += written;
    }

    // The animation as one file in the folder, named after the sprite file;
    // prints the path written.
    void ExportAnimation(TSHP &sprite, const TInput &input, const TTarget &target, const TContext &context,
                         TFileResult &result) const
    {
        PrepareDisplay(sprite, context, result);
        TAnimationOptions options;
        options.FramesPerSecond = m_fps;
        options.Scale = m_scale;
        options.Shadows = m_shadows;
        if (const std::string problem = AnimationProblem(sprite, options); !problem.empty()) {
            result.Err += "korvane-cli: " + input.Path + ": " + problem + "\n";
            result.Failed = true;
            return;
        }
        const char *ext = m_format == Gif ? ".gif" : ".png";
        std::error_code ec;
        fs::create_directories(target.Dir, ec);
        if (ec || !fs::is_directory(target.Dir, ec)) {
            result.Err += "korvane-cli: Cannot create folder \"" + target.Dir + "\". " +
                          (ec ? ec.message() : std::string("Not a directory")) + "\n";
            result.Failed = true;
            return;
        }
        const std::string stem = input.Path == "-" ? std::string("stdin") : fs::path(input.Path).stem().string();
        const std::string path = (fs::path(target.Dir) / stem).string() + ext;
        if (m_format == Gif)
            SaveAnimatedGIF(sprite, options, path);
        else
            SaveAnimatedPNG(sprite, options, path);
        result.Out += path + "\n";
        result.Frames += sprite.FrameCount();
    }

    // Every frame as a palette PNG with the sprite's palette, indices as stored.
    void ExportPNG8(TSHP &sprite, const TInput &input, const TTarget &target, const TContext &context,
                    TFileResult &result) const
    {
        PrepareDisplay(sprite, context, result);
        if (sprite.Width <= 0 || sprite.Height <= 0) {
            result.Err +=
                "korvane-cli: " + input.Path + ": the canvas has no area, so there are no pictures to write\n";
            return;
        }
        if (!PrepareFolder(target, ".png", result))
            return;
        int written = 0;
        try {
            for (; written < sprite.FrameCount(); ++written)
                SaveFrameIndexedPNG(sprite, written, FramePath(target, written, ".png"));
        } catch (const ESpriteError &e) {
            result.Err += "korvane-cli: " + std::string(e.what()) + "\n";
            ReportWritten(target, written, sprite.FrameCount(), result);
        }
        result.Frames += written;
    }

    std::vector<std::string> m_files;
    std::string m_dir, m_palette, m_sideColour;
    std::string m_nameTemplate = DefaultFrameNameTemplate;
    enum { Raw, Png, SpriteMap, Png8, Gif, Apng };
    int m_format = Raw;
    int m_sheet = int(TSheetFormat::BMP);
    CLI::Option *m_sheetOption = nullptr, *m_nameOption = nullptr;
    std::vector<CLI::Option *> m_paletteOptions;
    int m_game = -1, m_type = -1; // -1: the sprite's own
    int m_luminosity = 0;
    bool m_transparentShadows = false, m_shadows = false, m_overwrite = false, m_recursive = false;
    TBatchVerbosity m_verbosity;
    std::vector<CLI::Option *> m_displayOptions;
    double m_fps = DefaultFramesPerSecond;
    int m_scale = 1;
    std::vector<CLI::Option *> m_animationOptions;
};

} // namespace

TCommandPtr MakeExportCommand()
{
    return std::make_unique<TExportCommand>();
}

} // namespace korvane::cli
