// SPDX-License-Identifier: MIT
// import SHEET OUT.shp [--frame-size WxH] [--frames N] [--compression 0|1|2|3]:
// cuts a sprite map (8-bit BMP or palette PNG) into a new TS/RA2 sprite, as
// Korvane's File > Import > Sprite Map does.
// import --out OUT.shp PNG|FOLDER... [--shadows PNG|FOLDER...] [...]: builds
// a sprite from PNG frames, given in order or as folders of PNG files, in
// either layout (--layout, --td-format).
#include "Command.h"
#include "Options.h"

#include "ArchivePath.h"
#include "AsepriteSprite.h"
#include "Errors.h"
#include "FileWrite.h"
#include "ImportPNG.h"
#include "Palette.h"
#include "RenderImport.h"
#include "Save.h"
#include "SpriteMap.h"
#include "SpriteMapFiles.h"
#include "Stream.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace korvane::cli {

namespace {

// Turns the parsed command line into one import and writes the resulting SHP. Run first checks
// which options go together, then picks the path: without an output in m_out it cuts a sprite map,
// otherwise it hands over to ImportRenders, ImportAseprite or ImportFrames. Those three build a
// sprite from pictures, save it through SaveImportedSprite and print the output name last. Wrong
// combinations are thrown as TUsageError, while an ESpriteError from reading, building or saving
// becomes a message on err and status 1. AddTo has to run before Run, because it binds the members
// and fills the option pointers that Run asks.
constexpr int Largest = std::numeric_limits<int>::max();

// Parsed values live in the members, and Run changes some of them (m_out, m_inputs, m_sheet), so
// an object serves one parse and one run.
class TImportCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  import SHEET OUT.shp [--frame-size WxH] [--frames N] [--compression 0|1|2|3]\n"
               "                                   cut a sprite map (8-bit BMP or palette PNG) into a TS/RA2 SHP\n"
               "                                   (- reads the picture from standard input or writes the SHP\n"
               "                                   to standard output)\n"
               "  import --out OUT.shp PNG|FOLDER... [--shadows PNG|FOLDER...] [--palette FILE.pal]\n"
               "         [--game td|ra1|ts|ra2] [--type ...] [--layout ts|td] [--compression 0|1|2|3]\n"
               "         [--td-format deltas|keyframes] [--canvas WxH] [--dither none]\n"
               "                                   build a sprite from PNG frames (folders in natural order)\n"
               "  import --out OUT.shp FILE.aseprite [--palette FILE.pal] [--game ...] [--type ...] [--layout ...]\n"
               "                                   an Aseprite file: indexed with exactly its indices, RGB mapped\n"
               "                                   onto the palette; its Shadow layer gives the shadow frames\n"
               "  import --out OUT.shp PNG|FOLDER|FILE.aseprite... --shadows-from-alpha [--alpha-threshold N]\n"
               "         [--shadow-floor N] [--shadow-darkness N] [--palette FILE.pal] [--game ...] [--type ...]\n"
               "                                   3D renders: opaque pixels the body, dark translucent ones the\n"
               "                                   shadow frames; prints the pixels of each per frame\n";
    }

    // Both forms of the command share one subcommand, so the parser accepts mixtures of their
    // options. The validators here settle single values, and Run settles what may be combined.
    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *i = app.add_subcommand(
            "import", "Cut a sprite map (8-bit BMP or palette PNG) into a TS/RA2 SHP file. The frame size and count "
                      "come from the name's ending (0032x0040-000010.bmp), else one frame of the whole picture; the "
                      "options override them.");
        // One list takes the sheet and its output as well as any number of frames, so the parser
        // can only require that something is given. Run checks the number once it knows the form.
        i->add_option(
             "INPUT", m_inputs,
             "The sprite map picture and the SHP file to write (- for standard input and output); with "
             "--out, the PNG frames (files in order, folders of PNG files in natural order, - one from standard "
             "input)")
            ->required();
        // An empty name has to be refused here, since Run reads an empty m_out as "--out not
        // given" and would go on to the sprite map form.
        i->add_option("--out", m_out, "The SHP file to build from PNG frames")
            ->type_name("OUT.shp")
            ->check(NotEmpty("a file"))
            ->check(NotStandardStream("a file"));
        i->add_option("--frame-size", m_frameSize, "Width and height of one frame")
            ->type_name("WxH")
            ->check(FrameSize());
        // The lower limit of 1 keeps 0 free to mean that no count was given.
        i->add_option("--frames", m_frames, "Number of frames, left to right, then top to bottom")
            ->transform(WholeNumber(1, Largest))
            ->type_name("N");
        // The pointer is kept because the value alone can't show whether the option was given: 0
        // is both the default and a valid choice.
        m_compressionOption =
            AddChoice(*i, "--compression", m_compression, "TS/RA2 only: 0 auto (default), 1 first half, 2 all, 3 none",
                      CompressionChoices(), false);
        // The options that only make sense for frames. Run goes through this list to refuse them
        // in a sprite map import, so a new frame option belongs here too.
        m_frameOptions = {
            i->add_option("--shadows", m_shadows, "PNG frames (or folders) of the shadow frames, the second half")
                ->type_name("PNG|FOLDER..."),
            i->add_option("--palette", m_palette, "The sprite's palette instead of the pictures' own")
                ->type_name("FILE.pal")
                ->check(NotEmpty("a file")),
            AddChoice(*i, "--game", m_game, "The sprite's game (default ts)", GameChoices(), true),
            AddChoice(*i, "--type", m_type, "The sprite type (default unit)", SpriteTypeChoices(), true),
            AddChoice(*i, "--layout", m_layout, "The file layout: ts (default) or td", LayoutChoices(), true),
            m_tdFormat.AddTo(*i),
            i->add_option("--canvas", m_canvas, "Place frames of any size at the top left of this canvas")
                ->type_name("WxH")
                ->check(FrameSize()),
            AddChoice(*i, "--dither", m_dither, "How colours outside the palette are mapped: none (the nearest)",
                      {{"none", 0}}, false),
        };
        // The numbers that steer the split into body and shadow. They are written straight into
        // m_split, and Run refuses them when --shadows-from-alpha is absent.
        m_renderOptions = {
            i->add_option("--alpha-threshold", m_split.AlphaThreshold,
                          "With --shadows-from-alpha: a pixel of at least this alpha is the body (default " +
                              std::to_string(DefaultShadowSplit.AlphaThreshold) + ")")
                ->transform(WholeNumber(0, 255))
                ->type_name("N"),
            i->add_option("--shadow-floor", m_split.ShadowFloor,
                          "With --shadows-from-alpha: a pixel of at most this alpha is transparent (default " +
                              std::to_string(DefaultShadowSplit.ShadowFloor) + ")")
                ->transform(WholeNumber(0, 255))
                ->type_name("N"),
            i->add_option("--shadow-darkness", m_split.DarknessLimit,
                          "With --shadows-from-alpha: a pixel between floor and threshold is shadow when its "
                          "lightness (Rec. 709 luma, 0-255) is below this (default " +
                              std::to_string(DefaultShadowSplit.DarknessLimit) + "), else transparent")
                ->transform(WholeNumber(0, 255))
                ->type_name("N"),
        };
        i->add_flag("--shadows-from-alpha", m_shadowsFromAlpha,
                    "The frames are 3D renders (PNG with alpha, or an RGB Aseprite file): opaque pixels are the "
                    "body, mapped onto the palette in OKLab with the game's special indices kept; dark "
                    "semi-transparent pixels become the shadow frames (TS/RA2 building or unit) or the shadow "
                    "index 4 (TD/RA1). Prints body, shadow and transparent pixels per frame");
        return i;
    }

    // The checks run from the general to the particular, and all of those on option combinations
    // come before a picture is opened, so a wrong command line leaves the output untouched.
    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        // Without the flag these values would have no effect, so giving one is an error instead of
        // being ignored. count() also catches a value equal to the default.
        if (!m_shadowsFromAlpha)
            for (const CLI::Option *option : m_renderOptions)
                if (option->count() > 0)
                    throw TUsageError{option->get_name() + " goes with --shadows-from-alpha only"};
        // Rewrites the short form into the --out form: "a.aseprite b.shp" becomes m_out "b.shp"
        // with m_inputs holding just "a.aseprite". This has to precede the tests of m_out below,
        // so that the short form also works with --shadows-from-alpha.
        if (m_out.empty() && m_inputs.size() == 2 && IsAsepriteExtension(m_inputs[0])) {
            // import FILE.aseprite OUT.shp, as a sprite map is imported.
            m_out = m_inputs[1];
            m_inputs.pop_back();
        }
        // Only the frame form can make shadow frames from alpha. An Aseprite short form has
        // already filled m_out by now.
        if (m_shadowsFromAlpha && m_out.empty())
            throw TUsageError{"--shadows-from-alpha builds a sprite from frames: give --out OUT.shp"};
        if (!m_out.empty()) {
            // Either test tells "given" from "not given": the validators let through neither an
            // empty size nor a count below 1.
            if (!m_frameSize.empty() || m_frames > 0)
                throw TUsageError{"--frame-size and --frames cut a sprite map, which takes no --out"};
            // Asks whether the option was given, not for its value, so even "--compression 0" is
            // refused with the td layout.
            if (m_layout == ToIndex(ffTD) && m_compressionOption->count() > 0)
                throw TUsageError{"--compression only goes with --layout ts"};
            m_tdFormat.CheckLayout(FileFormatFromInt(m_layout).value());
            // Looks at every input, not just the first, so that a list mixing PNG and Aseprite
            // files reaches the refusal below.
            const bool aseprite = std::any_of(m_inputs.begin(), m_inputs.end(),
                                              [](const std::string &input) { return IsAsepriteExtension(input); });
            if (aseprite && m_inputs.size() != 1)
                throw TUsageError{"an Aseprite file is imported alone: one FILE.aseprite with --out"};
            // An Aseprite file brings its own canvas and shadow layer, which these options would
            // contradict.
            if (aseprite && (!m_shadows.empty() || !m_canvas.empty()))
                throw TUsageError{"--shadows and --canvas go with PNG frames, not an Aseprite file"};
            // The second half of the sprite can have one source only: the alpha of the pictures or
            // separate shadow pictures.
            if (m_shadowsFromAlpha && !m_shadows.empty())
                throw TUsageError{"--shadows-from-alpha makes the shadow frames itself: no --shadows"};
            if (m_shadowsFromAlpha && !m_canvas.empty())
                throw TUsageError{"--shadows-from-alpha takes pictures of one size: no --canvas"};
            // Tested before the plain Aseprite case, because renders may come from an Aseprite
            // file too. In the other order the flag would be ignored for such a file.
            if (m_shadowsFromAlpha)
                return ImportRenders(context, out, err, aseprite);
            if (aseprite)
                return ImportAseprite(context, out, err);
            return ImportFrames(context, out, err);
        }
        // From here on the input is a sprite map. Options for frames are refused by the name the
        // user knows them by.
        for (const CLI::Option *option : m_frameOptions)
            if (option->count() > 0)
                throw TUsageError{option->get_name() + " goes with PNG frames and --out only"};
        // Exactly one picture and one output. This also catches frames given without --out, hence
        // the hint in the message.
        if (m_inputs.size() != 2)
            throw TUsageError{"a sprite map import takes SHEET OUT.shp; PNG frames take --out OUT.shp"};
        m_sheet = m_inputs[0];
        const std::string output = m_inputs[1];
        if (output.empty())
            throw TUsageError{"OUT.shp needs a file"};
        TSpriteMapImportOptions options;
        if (!m_frameSize.empty()) {
            // The validator has already accepted the text, so the separator exists and stoi can't
            // fail. "64x48" has x = 2, which gives "64" before it and "48" after it.
            const size_t x = m_frameSize.find_first_of("xX");
            options.FrameWidth = std::stoi(m_frameSize.substr(0, x));
            options.FrameHeight = std::stoi(m_frameSize.substr(x + 1));
        }
        // With neither option given, the size and count stay unset in options, which leaves them
        // to the ending of the file name.
        if (m_frames > 0)
            options.FrameCount = m_frames;
        options.Compression = CompressionFromInt(m_compression).value();
        // Checked before the import starts, since the output is written to that path and the
        // picture would be lost.
        if (IsSameFile(m_sheet, output))
            throw TUsageError{output + " is the sprite map being imported: writing it would replace the picture"};
        try {
            // Only two real paths can take the direct route. When either side is "-", the picture
            // is handled as bytes and the sprite is saved separately.
            if (m_sheet != "-" && output != "-") {
                ImportSpriteMapFile(m_sheet, output, options);
            } else {
                // Standard input has no name to read the frames from: one
                // frame of the whole picture unless the options say otherwise.
                const TSHP sprite = SpriteFromSpriteMapBytes(
                    m_sheet == "-" ? context.StandardInput() : ReadFileBytes(m_sheet), m_sheet, options);
                TSaveOptions save;
                save.Compression = options.Compression;
                if (output != "-") {
                    SaveToFile(sprite, output, save);
                } else {
                    // Written in memory first: nothing reaches standard output
                    // when the writer refuses the sprite.
                    TMemoryStream stream;
                    SaveToStream(sprite, stream, save);
                    out.write(reinterpret_cast<const char *>(stream.Data().data()),
                              static_cast<std::streamsize>(stream.Data().size()));
                    // Flushed here because the return below skips the rest of the method.
                    out.flush();
                    // Returns without printing the output name: standard output carries the SHP
                    // itself, and a line of text after it would become part of the file.
                    return 0;
                }
            }
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << m_sheet << ": " << e.what() << "\n";
            return 1;
        }
        out << output << "\n";
        return 0;
    }

private:
    // The palette of --palette, none when not given.
    std::optional<TPalette> GivenPalette() const
    {
        // An empty result tells the import to find a palette by itself, as opposed to using one
        // filled with zeros.
        if (m_palette.empty())
            return std::nullopt;
        TPalette palette{};
        // Both callers call this inside their try block, so an ESpriteError raised here ends in
        // their message and status 1.
        ReadPaletteFromPath(m_palette, palette);
        return palette;
    }

    // Reports how true colour pixels were fitted to the palette. The callers print it after
    // saving, so it describes a sprite that has been written.
    static void PrintMapping(const TTrueColourReport &mapping, std::ostream &out)
    {
        out << "mapped: " << mapping.ExactPixels << " pixels exact, " << mapping.NearestPixels
            << " to the nearest colour (" << mapping.Colours << " colours)\n";
        // A negative index means there is no largest error to show, and the line is left out.
        if (mapping.LargestErrorIndex >= 0) {
            char text[96];
            // The colour is padded to six digits, so a value of 0xFF appears as #0000FF. snprintf
            // cuts the text at the buffer's end instead of writing past it.
            std::snprintf(text, sizeof text, "largest error: %.4f, #%06X -> index %d\n", mapping.LargestError,
                          static_cast<unsigned>(RGBToColour(mapping.LargestErrorColour)), mapping.LargestErrorIndex);
            out << text;
        }
        if (mapping.PoorPixels > 0)
            out << "no close match: " << mapping.PoorPixels << " pixels\n";
    }

    // Imports one Aseprite file by its own pixels and layers. Run has made sure that m_inputs
    // holds exactly that file.
    int ImportAseprite(const TContext &context, std::ostream &out, std::ostream &err) const
    {
        const std::string &in = m_inputs.front();
        if (IsSameFile(in, m_out))
            throw TUsageError{m_out + " is the Aseprite file being imported: writing it would replace it"};
        try {
            TAsepriteImportOptions options;
            // Game and type are passed on as optional values, without the TS and unit defaults the
            // other two paths fill in here, so the import can see that none was given.
            options.Game = GameFromInt(m_game);
            options.SpriteType = SpriteTypeFromInt(m_type);
            options.Palette = GivenPalette();
            options.PaletteFolder = context.PaletteFolder;
            const TAsepriteImport imported = SpriteFromAseprite(LoadAsepriteFile(in), options);
            // Warnings go to err before saving, so they are shown even when the save fails, and
            // out keeps only results.
            for (const std::string &warning : imported.Warnings)
                err << "korvane-cli: warning: " << in << ": " << warning << "\n";
            SaveImportedSprite(imported.Sprite, m_out, FileFormatFromInt(m_layout).value(),
                               CompressionFromInt(m_compression).value(), m_tdFormat.Mode());
            // An indexed file keeps its indices, so there is no colour mapping to report.
            if (!imported.Indexed)
                PrintMapping(imported.Mapping, out);
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << in << ": " << e.what() << "\n";
            return 1;
        }
        out << m_out << "\n";
        return 0;
    }

    // Gathers one RGBA picture per frame, from an Aseprite file or from PNG files, and lets
    // SpriteFromRenders divide each into body, shadow and transparent pixels. All pictures are in
    // memory before the output is written.
    int ImportRenders(const TContext &context, std::ostream &out, std::ostream &err, bool aseprite) const
    {
        try {
            TRenderImportOptions options;
            options.Game = GameFromInt(m_game).value_or(TS);
            options.SpriteType = SpriteTypeFromInt(m_type).value_or(stUnit);
            options.Palette = GivenPalette();
            options.PaletteFolder = context.PaletteFolder;
            options.Split = m_split;
            std::vector<TPNGImage> pictures;
            if (aseprite) {
                const TAseDocument document = LoadAsepriteFile(m_inputs.front());
                // The split depends on the alpha of each pixel, which an index doesn't carry.
                // Refusing the file here gives a reason and a way out.
                if (document.Mode == TAseColourMode::Indexed)
                    throw ESpriteError(m_inputs.front() +
                                       " is an indexed Aseprite file: its pixels have no "
                                       "alpha to find shadows in (import it without --shadows-from-alpha)");
                pictures = AsepriteFramePictures(document);
            } else {
                // The order of this list becomes the order of the frames.
                for (const std::string &file : PNGFilesOf(m_inputs)) {
                    // Compared one file at a time, before that file is loaded. Saving starts only
                    // after the loop, so a match at the last file still leaves every picture
                    // intact.
                    if (IsSameFile(file, m_out))
                        throw TUsageError{m_out + " is " + file +
                                          ", one of the pictures being imported: writing it would replace the picture"};
                    TImportPicture picture = LoadImportPicture(file);
                    if (picture.Indexed)
                        throw ESpriteError(file + " is a palette picture: its pixels have no alpha to find "
                                                  "shadows in");
                    // Moved, not copied, since picture is gone at the end of the loop body and the
                    // pixels can be large.
                    pictures.push_back(std::move(picture.RGBA));
                }
            }
            const TRenderImport imported = SpriteFromRenders(pictures, options);
            SaveImportedSprite(imported.Sprite, m_out, FileFormatFromInt(m_layout).value(),
                               CompressionFromInt(m_compression).value(), m_tdFormat.Mode());
            // One line per frame, numbered from 0, so that thresholds can be judged and tuned from
            // the counts.
            for (size_t f = 0; f < imported.Frames.size(); ++f)
                out << "frame " << f << ": body " << imported.Frames[f].Body << ", shadow " << imported.Frames[f].Shadow
                    << ", transparent " << imported.Frames[f].Transparent << "\n";
            PrintMapping(imported.Mapping, out);
        } catch (const ESpriteError &e) {
            // Names the output because the fault may concern the whole set. The messages thrown
            // above carry the name of their own file.
            err << "korvane-cli: " << m_out << ": " << e.what() << "\n";
            return 1;
        }
        out << m_out << "\n";
        return 0;
    }

    // Imports PNG frames with optional shadow frames. A first pass only compares names with the
    // output, and a second reads the pictures and builds the sprite.
    int ImportFrames(const TContext &context, std::ostream &out, std::ostream &err) const
    {
        TPNGImportOptions options;
        options.Game = GameFromInt(m_game).value_or(TS);
        options.SpriteType = SpriteTypeFromInt(m_type).value_or(stUnit);
        options.PaletteFolder = context.PaletteFolder;
        if (!m_canvas.empty()) {
            // Same split as for --frame-size: the validator guarantees a separator with one to
            // five digits on each side.
            const size_t x = m_canvas.find_first_of("xX");
            options.CanvasWidth = std::stoi(m_canvas.substr(0, x));
            options.CanvasHeight = std::stoi(m_canvas.substr(x + 1));
        }
        // An output that is one of the pictures would replace it.
        try {
            std::vector<std::string> pictures = PNGFilesOf(m_inputs);
            // Shadow pictures are compared as well, since the output could overwrite one of them
            // just as easily.
            if (!m_shadows.empty()) {
                const std::vector<std::string> shadows = PNGFilesOf(m_shadows);
                pictures.insert(pictures.end(), shadows.begin(), shadows.end());
            }
            for (const std::string &picture : pictures)
                if (IsSameFile(picture, m_out))
                    throw TUsageError{m_out + " is " + picture +
                                      ", one of the pictures being imported: writing it would replace the picture"};
        } catch (const ESpriteError &) {
            // The import below names the file or folder that can't be read.
        }
        try {
            if (!m_palette.empty()) {
                TPalette palette;
                ReadPaletteFromPath(m_palette, palette);
                options.Palette = palette;
            }
            // Standard input can't be opened by name, so its presence switches to FromPictures,
            // which reads the pictures itself. Otherwise ImportPNGFiles gets the two lists of
            // names, bodies and shadows apart.
            const TPNGImportResult result = ReadsStandardInput()
                                                ? FromPictures(context, options)
                                                : ImportPNGFiles(PNGFilesOf(m_inputs), PNGFilesOf(m_shadows), options);
            for (const std::string &warning : result.Warnings)
                err << "korvane-cli: warning: " << warning << "\n";
            SaveImportedSprite(result.Sprite, m_out, FileFormatFromInt(m_layout).value(),
                               CompressionFromInt(m_compression).value(), m_tdFormat.Mode());
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << m_out << ": " << e.what() << "\n";
            return 1;
        }
        out << m_out << "\n";
        return 0;
    }

    // Whether a PNG frame is "-", standard input.
    bool ReadsStandardInput() const
    {
        const auto isStandardInput = [](const std::string &path) { return path == "-"; };
        // Counted over both lists together, because the stream can be read only once: a "-" among
        // the frames and another among the shadows make 2 and are refused.
        const auto count = std::count_if(m_inputs.begin(), m_inputs.end(), isStandardInput) +
                           std::count_if(m_shadows.begin(), m_shadows.end(), isStandardInput);
        if (count > 1)
            throw TUsageError{"- (standard input) given more than once"};
        return count == 1;
    }

    // The import of PNG frames one of which is standard input: every picture
    // is read (and held) first, then the sprite is built from them.
    TPNGImportResult FromPictures(const TContext &context, const TPNGImportOptions &options) const
    {
        // Reads one list in the order given. For "a.png - folder" the result is a.png, the piped
        // picture, then the folder's files.
        const auto read = [&](const std::vector<std::string> &paths) {
            std::vector<TImportPicture> pictures;
            for (const std::string &path : paths) {
                if (path == "-") {
                    pictures.push_back(ReadImportPicture(context.StandardInput(), "-", options.PixelMemoryLimit));
                    continue;
                }
                // Each path is expanded by itself, so "-" is never looked up as a file and keeps
                // its place between its neighbours.
                for (const std::string &file : PNGFilesOf({path}))
                    pictures.push_back(LoadImportPicture(file, options.PixelMemoryLimit));
            }
            return pictures;
        };
        // C++ leaves open which of the two reads runs first. That doesn't matter for standard
        // input, as ReadsStandardInput has allowed a single "-" in both lists together.
        return SpriteFromPictures(read(m_inputs), read(m_shadows), options);
    }

    // WxH, each a whole number from 1 to 65535 without sign.
    static CLI::Validator FrameSize()
    {
        return CLI::Validator(
            [](std::string &value) -> std::string {
                const size_t x = value.find_first_of("xX");
                const auto side = [](const std::string &text) {
                    // The order of the tests matters: at most five digits reach stoi, so it sees
                    // 99999 at worst and can neither overflow nor meet a sign or a letter.
                    // "64x48x2" fails because its second side is "48x2".
                    return !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == text.npos &&
                           std::stoi(text) >= 1 && std::stoi(text) <= 0xFFFF;
                };
                // The npos test must stay: without a separator both substr calls return the whole
                // text, and "64" would pass as 64 by 64.
                if (x == std::string::npos || !side(value.substr(0, x)) || !side(value.substr(x + 1)))
                    return "needs WIDTHxHEIGHT, each 1 to 65535, not " + value;
                // An empty string tells CLI11 that the value is accepted.
                return {};
            },
            "");
    }

    // With --out these hold body and shadow pictures or folders; without it m_inputs is the sheet
    // followed by the output.
    std::vector<std::string> m_inputs, m_shadows;
    std::string m_sheet, m_out, m_frameSize, m_palette, m_canvas;
    int m_game = -1, m_type = -1; // -1: TS, unit
    int m_layout = ToIndex(ffTS);
    TTDFormatOption m_tdFormat;
    int m_dither = 0;
    // The pointers belong to the CLI::App, so they can be used only while it exists.
    std::vector<CLI::Option *> m_frameOptions, m_renderOptions;
    bool m_shadowsFromAlpha = false;
    TShadowSplitOptions m_split;
    // Null until AddTo has run.
    CLI::Option *m_compressionOption = nullptr;
    int m_frames = 0; // 0: from the name
    int m_compression = 0;
};

} // namespace

TCommandPtr MakeImportCommand()
{
    return std::make_unique<TImportCommand>();
}

} // namespace korvane::cli
