// SPDX-License-Identifier: MIT
// export --format raw|png FILE... --out DIR: writes every frame of each
// sprite into DIR (one sprite) or DIR/<sprite name>/ (several) as
// frame_00000.raw / .png, ... or as --name says; export --format spritemap
// writes all frames of each sprite as one sprite map picture into DIR;
// --format png8 writes every frame as a palette PNG; --format gif|apng writes
// the animation the window plays as DIR/<name>.gif or .png. Each sprite is
// loaded, given its display settings and exported by one library call
// (ExportSprite, Export.h); this file parses the options and prints.
#include "Batch.h"
#include "Command.h"
#include "Options.h"

#include "Animation.h"
#include "ArchivePath.h"
#include "DataFolder.h"
#include "DisplaySettings.h"
#include "Errors.h"
#include "Export.h"
#include "GamePalettes.h"
#include "Palette.h"
#include "PaletteList.h"
#include "Render.h"
#include "SHP.h"
#include "SpriteMap.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <sstream>
#include <utility>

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
    "         [--name TEMPLATE] [--overwrite] [--recursive [--into-archives]] [-q] [-v] [-j N]\n"
    "                                   frame file names ({name}, {frame}); replace the old\n"
    "                                   frame files; several sprites go to DIR/<name>/\n"
    "  export --format spritemap FILE... --out DIR [--sheet bmp|png] [--palette FILE.pal|NAME]\n"
    "         [--game td|ra1|ts|ra2] [--type ...]\n"
    "                                   write all frames as one 8-bit sprite map <name><suffix>\n"
    "  export --format png8 FILE... --out DIR [--palette FILE.pal|NAME] [--game ...] [--type ...]\n"
    "                                   write every frame as a palette PNG, indices as stored\n"
    "  export --format gif|apng FILE... --out DIR [--fps N] [--scale N] [display options of png]\n"
    "                                   write the animation as <name>.gif or an animated <name>.png\n"
    "  export --format aseprite FILE... --out DIR [--fps N] [--palette FILE.pal|NAME] [--game ...]\n"
    "         [--type ...]\n"
    "                                   write the sprite as an indexed <name>.aseprite: its palette,\n"
    "                                   one frame a frame at --fps, shadow frames on a Shadow layer\n";

std::string ReplaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Why a --name template can't be used ("" when it can): it needs {frame}
// exactly once, no "/" and no other "{...}".
std::string FrameNameTemplateProblem(const std::string &nameTemplate)
{
    const std::string rest = ReplaceAll(ReplaceAll(nameTemplate, "{name}", ""), "{frame}", "");
    const size_t frames = (nameTemplate.size() - ReplaceAll(nameTemplate, "{frame}", "").size()) / 7;
    if (frames != 1)
        return "--name needs {frame} exactly once, as in {name}_{frame}";
    if (nameTemplate.find('/') != std::string::npos)
        return "--name names a file, without \"/\"";
    if (rest.find_first_of("{}") != std::string::npos)
        return "--name knows only {name} and {frame}";
    return {};
}

class TExportCommand : public TCommand {
public:
    const char *Usage() const override { return ExportUsage; }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *e = app.add_subcommand(
            "export", "Write each sprite's frames as raw canvases (raw), 8-bit RGBA PNG images (png) or palette PNGs "
                      "(png8), all its frames as one sprite map (spritemap), or its animation as a GIF (gif) or an "
                      "animated PNG (apng). Sprite maps and animations are named after the sprite's file; two inputs "
                      "of one file name are refused.");
        e->add_option("FILE", m_files, "The sprite files (- for standard input; folders with --recursive)")->required();
        AddChoice(*e, "--format", m_format,
                  "raw: palette indices; png: the frames as drawn; spritemap: all frames in one 8-bit picture; png8: "
                  "palette PNGs; gif, apng: the animation; aseprite: an indexed Aseprite file (bodies and shadows "
                  "as the layers Body and Shadow)",
                  {{"raw", Raw},
                   {"png", Png},
                   {"spritemap", SpriteMap},
                   {"png8", Png8},
                   {"gif", Gif},
                   {"apng", Apng},
                   {"aseprite", Aseprite}},
                  false)
            ->required();
        m_sheetOption = AddChoice(*e, "--sheet", m_sheet, "The sprite map's picture format (default bmp)",
                                  {{"bmp", int(TSheetFormat::BMP)}, {"png", int(TSheetFormat::PNG)}}, false);
        e->add_option("--out", m_dir, "Folder of the frame files, made when missing")
            ->required()
            ->type_name("DIR")
            ->check(NotEmpty("a folder"))
            ->check(NotStandardStream("a folder"));
        m_nameOption = e->add_option("--name", m_nameTemplate,
                                     "Frame file names: {name} the sprite's name, {frame} the frame number "
                                     "(default frame_{frame})")
                           ->type_name("TEMPLATE");
        e->add_flag("--overwrite", m_overwrite,
                    "Remove the frame files of this naming already in the folder first; replace a sprite map or "
                    "animation of the same name");
        AddBatchOptions(*e, m_batch, m_recursive);
        AddIntoArchivesOption(*e, m_batch);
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
            e->add_option("--fps", m_fps,
                          "Frames a second of the animation (gif, apng) or of the Aseprite frame durations, 0.1 to "
                          "100 (default 5)")
                ->check(FramesPerSecond())
                ->type_name("N"),
            e->add_option("--scale", m_scale, "Enlarge the animation N times (1 to 64), nearest neighbour")
                ->transform(WholeNumber(1, MaxAnimationScale))
                ->type_name("N"),
        };
        return e;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        CheckUsage();
        std::vector<std::string> skipped;
        CheckIntoArchives(m_batch, m_recursive);
        std::vector<TInput> inputs = ExpandInputs(m_files, m_recursive, &skipped, m_batch.IntoArchives);
        KeepExtensionsOfSameNames(inputs);
        // Several sprites, or the sprites below a folder: each into a folder
        // of its own name (sprite maps carry the name in the file name).
        bool perSprite = inputs.size() > 1;
        for (const TInput &input : inputs)
            perSprite = perSprite || (m_recursive && input.Problem.empty() && !input.Folder && input.Path != "-" &&
                                      !IsGiven(input.Path));
        // Two inputs that would write one folder or one file are refused
        // before any work.
        if (IsOneFile())
            RefuseSameFileNames(inputs);
        else if (perSprite)
            RefuseSameNames(inputs);
        const std::string problem = FolderProblem(m_dir);
        if (!problem.empty()) {
            std::error_code ec;
            // As before, the first file that would have gone into it is named.
            err << "korvane-cli: "
                << (fs::is_directory(m_dir, ec) ? "Cannot write into folder \"" : "Cannot create folder \"") << m_dir
                << "\"";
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
        PrintSkipped(skipped, m_batch, err);
        // The folders of several sprites' folders are made first, so that one
        // sprite's failure can't remove a folder another is writing into; they
        // go again when nothing was written.
        std::vector<std::string> made;
        if (perSprite && !IsOneFile()) {
            try {
                made = MakeFolders(m_dir);
            } catch (const ESpriteError &e) {
                err << "korvane-cli: " << e.what() << "\n";
                return 1;
            }
        }
        const auto task = [&](const TInput &input) {
            const bool own = perSprite && !IsOneFile();
            return Export(input, own ? (fs::path(m_dir) / input.Name).string() : m_dir, own ? m_dir : std::string(),
                          context);
        };
        const int status = RunBatch(inputs, task, context, m_batch, out, err);
        RemoveFoldersIfEmpty(made);
        return status;
    }

private:
    static CLI::Validator SideColour()
    {
        return CLI::Validator(
            [](std::string &value) -> std::string {
                const bool hex = value.size() == 6 && value.find_first_not_of("0123456789abcdefABCDEF") == value.npos;
                return hex ? std::string() : "needs six hexadecimal digits RRGGBB, not " + value;
            },
            "");
    }

    // A number from MinFramesPerSecond to MaxFramesPerSecond ("nan" is none).
    static CLI::Validator FramesPerSecond()
    {
        return CLI::Validator(
            [](std::string &value) -> std::string {
                double number = 0;
                const char *end = value.data() + value.size();
                const auto [ptr, ec] = std::from_chars(value.data(), end, number);
                if (value.empty() || ec != std::errc() || ptr != end || !(number >= MinFramesPerSecond) ||
                    !(number <= MaxFramesPerSecond))
                    return "needs a number from 0.1 to 100, not " + value;
                return {};
            },
            "");
    }

    TExportFormat Format() const { return static_cast<TExportFormat>(m_format); }
    bool IsAnimation() const { return Format() == TExportFormat::GIF || Format() == TExportFormat::APNG; }
    // One file a sprite, named after it, rather than frame files.
    bool IsOneFile() const { return IsOneFileExport(Format()); }

    void CheckUsage() const
    {
        if (m_format != Png && !IsAnimation())
            for (const CLI::Option *option : m_displayOptions)
                if (option->count() > 0)
                    throw TUsageError{option->get_name() + " only goes with --format png, gif or apng"};
        if (!IsAnimation())
            for (const CLI::Option *option : m_animationOptions)
                if (option->count() > 0 && !(Format() == TExportFormat::Aseprite && option->get_name() == "--fps"))
                    throw TUsageError{option->get_name() + " only goes with --format gif or apng" +
                                      (option->get_name() == "--fps" ? std::string(" or aseprite") : std::string())};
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

    // Two sprites of one name would write into one folder: a usage error.
    static void RefuseSameNames(const std::vector<TInput> &inputs)
    {
        std::map<std::string, std::string> seen;
        for (const TInput &input : inputs) {
            if (input.Folder || !input.Problem.empty())
                continue;
            const auto [it, added] = seen.emplace(input.Name, input.Path);
            if (!added)
                throw TUsageError{it->second + " and " + input.Path + " are both named " + input.Name +
                                  ": export them one at a time"};
        }
    }

    // Sprite maps and animations are named after the sprite's file name
    // alone: two inputs of one file name would write one file, a usage error.
    void RefuseSameFileNames(const std::vector<TInput> &inputs) const
    {
        const std::string ending = Format() == TExportFormat::GIF        ? ".gif"
                                   : Format() == TExportFormat::APNG     ? ".png"
                                   : Format() == TExportFormat::Aseprite ? ".aseprite"
                                   : m_sheet == int(TSheetFormat::PNG)   ? "<frame size and count>.png"
                                                                         : "<frame size and count>.bmp";
        std::map<std::string, std::string> seen;
        for (const TInput &input : inputs) {
            if (input.Folder || !input.Problem.empty())
                continue;
            const std::string stem = input.Path == "-" ? std::string("stdin") : fs::path(input.Path).stem().string();
            const auto [it, added] = seen.emplace(stem, input.Path);
            if (!added)
                throw TUsageError{it->second + " and " + input.Path + " would both be written to " +
                                  (fs::path(m_dir) / stem).string() + ending + ": export them one at a time"};
        }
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
                FindPaletteWithGame(m_palette, PaletteFolderOf(context), settings.Game.value_or(sprite.Game));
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

    // Gives the sprite its palette and the renderer its settings as a viewer
    // would; the warnings about the palette drawn with go to result.
    void PrepareDisplay(TSHP &sprite, TRenderer &renderer, const TContext &context, TFileResult &result) const
    {
        TDisplaySettings settings = Settings(context, sprite);
        // A palette inside an archive is read from there, after the rest.
        std::string archived;
        if (!settings.PaletteFile.empty() && IsArchivePath(settings.PaletteFile))
            archived = std::exchange(settings.PaletteFile, std::string());
        const std::string chosen = ApplyDisplaySettings(sprite, renderer, settings);
        std::vector<std::string> warnings;
        if (!archived.empty()) {
            ReadPaletteFromPath(archived, sprite.Palette);
        } else if (!settings.PaletteFile.empty()) {
            const std::string warning = PaletteSizeWarning(settings.PaletteFile);
            if (!warning.empty())
                warnings.push_back(warning);
        } else if (!IsGamePaletteLabel(chosen)) { // the game's own palette: nothing of the data folder's to warn of
            warnings = AutomaticPaletteWarnings(sprite, PaletteFolderOf(context), chosen);
        }
        result.SharedWarnings.insert(result.SharedWarnings.end(), warnings.begin(), warnings.end());
    }

    TExportRequest Request(const TInput &input, const std::string &dir, const std::string &chosen) const
    {
        TExportRequest request;
        request.Format = Format();
        request.Folder = dir;
        request.ChosenFolder = chosen;
        request.SourceName = input.Path;
        request.FileName = input.Path == "-" ? std::string("stdin.shp") : fs::path(input.Path).filename().string();
        request.SpriteName = input.Name;
        request.NameTemplate = m_nameTemplate;
        request.Overwrite = m_overwrite;
        request.Shadows = m_shadows;
        request.Sheet = static_cast<TSheetFormat>(m_sheet);
        request.Animation.FramesPerSecond = m_fps;
        request.Animation.Scale = m_scale;
        return request;
    }

    // The load of one sprite: what the export holds besides the frames is
    // reserved with them from the run's pixel budget. Per canvas pixel: the
    // canvas of the frame at hand (1); for drawn frames also its RGBA picture
    // and the encoder's copy of it (4 + 4), for a palette PNG its picture (1),
    // for an animation the enlarged RGBA picture and its copy (8 x scale²).
    // Per pixel of every frame's canvas: a sprite map's sheet and its
    // encoded copy (1 + 1). An Aseprite file's cels are the frames' boxes,
    // which the frames' own figure already counts once.
    TLoadOptions LoadOptions(const TContext &context) const
    {
        switch (Format()) {
        case TExportFormat::Raw:
            return BatchLoadOptions(context, 1);
        case TExportFormat::PNG8:
            return BatchLoadOptions(context, 2);
        case TExportFormat::SpriteMap:
            return BatchLoadOptions(context, 1, 2);
        case TExportFormat::Aseprite:
            return BatchLoadOptions(context);
        case TExportFormat::GIF:
        case TExportFormat::APNG:
            return BatchLoadOptions(context, 1 + 8 * uint64_t(m_scale) * uint64_t(m_scale));
        case TExportFormat::PNG:
            break;
        }
        return BatchLoadOptions(context, 9);
    }

    // One sprite: loads it, prepares its display (every format but raw) and
    // exports it into dir.
    // chosen: the --out folder when dir is the sprite's own folder below it.
    TFileResult Export(const TInput &input, const std::string &dir, const std::string &chosen,
                       const TContext &context) const
    {
        TFileResult result;
        std::ostringstream loadErr;
        TLoadResult loaded;
        if (!LoadInput(loaded, input, context, loadErr, true, LoadOptions(context))) {
            result.Err = loadErr.str();
            result.Failed = true;
            return result;
        }
        result.Warnings += CountLoadWarnings(loaded);
        TSHP &sprite = loaded.Sprite;
        TRenderer renderer(&sprite);
        try {
            if (Format() == TExportFormat::SpriteMap) {
                // The sprite map names its sprite in every failure.
                try {
                    PrepareDisplay(sprite, renderer, context, result);
                } catch (const ESpriteError &e) {
                    result.Err += "korvane-cli: " + input.Path + ": " + e.what() + "\n";
                    result.Failed = true;
                    return result;
                }
            } else if (Format() != TExportFormat::Raw) {
                PrepareDisplay(sprite, renderer, context, result);
            }
            Print(ExportSprite(renderer, Request(input, dir, chosen)), dir, result);
        } catch (const ESpriteError &e) {
            // Named by its sprite: in a batch, "Cannot draw a frame ..." alone
            // would not say which file.
            result.Err += "korvane-cli: " + input.Path + ": " + std::string(e.what()) + "\n";
            result.Failed = true;
        }
        return result;
    }

    // What the export did, as korvane-cli says it: the one file's path on
    // out, the problems on err.
    void Print(const TExportResult &exported, const std::string &dir, TFileResult &result) const
    {
        const std::vector<std::string> &old = exported.ExistingFrameFiles;
        if (!old.empty())
            result.Err += "korvane-cli: " + dir + " already holds frame files (" + old.front() +
                          (old.size() > 1 ? " and " + std::to_string(old.size() - 1) + " more" : std::string()) +
                          "); --overwrite replaces them\n";
        for (const std::string &problem : exported.Problems)
            result.Err += "korvane-cli: " + problem + "\n";
        if (IsOneFile() && !exported.Files.empty())
            result.Out += exported.Files.front() + "\n";
        result.Frames += exported.Frames;
        result.Failed = result.Failed || exported.Failed;
    }

    std::vector<std::string> m_files;
    std::string m_dir, m_palette, m_sideColour;
    std::string m_nameTemplate = DefaultFrameNameTemplate;
    // The values of --format, those of TExportFormat.
    enum {
        Raw = int(TExportFormat::Raw),
        Png = int(TExportFormat::PNG),
        SpriteMap = int(TExportFormat::SpriteMap),
        Png8 = int(TExportFormat::PNG8),
        Gif = int(TExportFormat::GIF),
        Apng = int(TExportFormat::APNG),
        Aseprite = int(TExportFormat::Aseprite),
    };
    int m_format = Raw;
    int m_sheet = int(TSheetFormat::BMP);
    CLI::Option *m_sheetOption = nullptr, *m_nameOption = nullptr;
    std::vector<CLI::Option *> m_paletteOptions;
    int m_game = -1, m_type = -1; // -1: the sprite's own
    int m_luminosity = 0;
    bool m_transparentShadows = false, m_shadows = false, m_overwrite = false, m_recursive = false;
    TBatchOptions m_batch;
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
