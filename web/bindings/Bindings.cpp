// SPDX-License-Identifier: MIT
// The page's way into the sprite library: one class over a loaded sprite and
// the renderer that draws it, and a few functions over the in-memory file
// system that holds the palette folder. Every call is one library call (or a
// few in the order the window makes them); nothing here decides how a sprite
// is read, drawn or written. No exception leaves: a failure is a message in
// the result.
#include "ArchivePath.h"
#include "BMP.h"
#include "ByteSource.h"
#include "CScheme.h"
#include "CSchemeFiles.h"
#include "DisplaySettings.h"
#include "Errors.h"
#include "FrameOps.h"
#include "GameData.h"
#include "GamePalettes.h"
#include "Halve.h"
#include "ImportPNG.h"
#include "Load.h"
#include "Mix.h"
#include "MixId.h"
#include "MixNames.h"
#include "MixWrite.h"
#include "PNGHelpers.h"
#include "Palette.h"
#include "PaletteList.h"
#include "Render.h"
#include "Repalette.h"
#include "SHP.h"
#include "Save.h"
#include "SpriteMap.h"
#include "Stream.h"
#include "TDSave.h"

#include <emscripten/bind.h>
#include <emscripten/heap.h>
#include <emscripten/val.h>

#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace korvane::web {

namespace {

using emscripten::val;

// The palette folder of the page, in the module's memory file system: the
// page writes the bundled palettes below it before the first load.
constexpr const char *PaletteFolder = "/palette/";
// The scheme folder: the bank and the scheme files the page bundles.
constexpr const char *SchemeFolder = "/cscheme/";

// What one sprite may take in pixel memory: the module's memory ends at
// 2 GiB, which the frames and one picture have to share.
constexpr uint64_t PixelLimit = uint64_t(1) << 30;

// A copy of bytes as a new JavaScript array of the type given
// ("Uint8Array", "Uint8ClampedArray"), independent of the module's memory.
val CopyBytes(const uint8_t *data, size_t size, const char *type = "Uint8Array")
{
    return val::global(type).new_(emscripten::typed_memory_view(size, data));
}

val Strings(const std::vector<std::string> &lines)
{
    val array = val::array();
    for (const std::string &line : lines)
        array.call<void>("push", line);
    return array;
}

val Failure(const std::string &message)
{
    val result = val::object();
    result.set("error", message);
    return result;
}

std::vector<uint8_t> BytesOf(const val &array)
{
    return emscripten::convertJSArrayToNumberVector<uint8_t>(array);
}

// What the user reads when the module's memory runs out in the middle of a
// call: a sentence, not the name of the exception.
std::string OutOfMemory(const std::string &what)
{
    return "There is not enough memory in this page to " + what +
           "; close other files or use korvane-cli for a file this large.";
}

// "1.5 GiB", "268 MiB", "12 KiB": a memory size for messages.
std::string SizeText(uint64_t bytes)
{
    char text[32];
    if (bytes >= (uint64_t(1) << 30))
        std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(uint64_t(1) << 30));
    else if (bytes >= (uint64_t(1) << 20))
        std::snprintf(text, sizeof text, "%llu MiB", static_cast<unsigned long long>(bytes >> 20));
    else
        std::snprintf(text, sizeof text, "%llu KiB", static_cast<unsigned long long>((bytes + 1023) >> 10));
    return text;
}

// The sprites alive in the module, for the page's memory checks.
int LiveSprites = 0;

// The colour schemes as korvane-cli lists them (LoadSchemes of the scheme
// folder), read again by ListSchemes.
TSchemeList &Schemes()
{
    static TSchemeList schemes;
    return schemes;
}

int IntOf(const val &object, const char *key, int fallback = 0)
{
    const val value = object[key];
    return value.isNumber() ? value.as<int>() : fallback;
}

TFrameRange RangeOf(const val &object)
{
    return {IntOf(object, "first"), IntOf(object, "last")};
}

} // namespace

// Writes bytes to path in the module's file system, making its folders:
// how the page gives the library its palette files. Returns "" or why not.
std::string AddFile(const std::string &path, const val &bytes)
{
    try {
        const std::vector<uint8_t> data = BytesOf(bytes);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
        return out ? "" : "Cannot write \"" + path + "\"";
    } catch (const std::exception &e) {
        return e.what();
    }
}

// The palette files below the page's palette folder, as names below it
// ("TS/unittem.pal"), in the order the window lists them.
val ListPaletteNames()
{
    std::vector<std::string> names;
    try {
        for (const TPaletteEntry &entry : ListPalettes(PaletteFolder))
            names.push_back(entry.Name);
    } catch (const std::exception &) {
        // No palette folder yet: an empty list.
    }
    return Strings(names);
}

// The checkers of the window as RGBA: size 16, the tile behind sprites
// (MakeChecker16); 12, the tile over the palette overlay's cells (Checker12).
val Checker(int size)
{
    const TBitmap24 &tile = size == 12 ? Checker12() : MakeChecker16();
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(tile.Width) * tile.Height * 4);
    for (int y = 0; y < tile.Height; ++y) {
        const uint8_t *row = tile.Row(y);
        for (int x = 0; x < tile.Width; ++x)
            rgba.insert(rgba.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3], 255});
    }
    val result = val::object();
    result.set("width", tile.Width);
    result.set("height", tile.Height);
    result.set("rgba", CopyBytes(rgba.data(), rgba.size(), "Uint8ClampedArray"));
    return result;
}

// Where the automatic choice's palette came from, for the page: a palette of
// the game's data as its label with its place in the dropped files ("TS game:
// cache.mix/unittem.pal"), anything else as chosen.
std::string WhereFrom(TGame game, const std::string &chosen)
{
    if (!IsGamePaletteLabel(chosen))
        return chosen;
    const std::string label = std::string(GameShortName(game)) + " game: ";
    if (chosen.compare(0, label.size(), label) != 0)
        return chosen;
    const std::optional<TGamePalette> found = FindGamePalette(game, chosen.substr(label.size()));
    return found ? label + found->File.Where : chosen;
}

// One loaded sprite with its renderer. The game, type and palette the file
// gave are kept, so that every Apply starts from the sprite as loaded, as a
// fresh load would.
class TWebSprite {
public:
    // Loads the bytes of the file called name. Never throws: Opened() tells
    // whether a viewer shows it, Refusal() why not.
    TWebSprite(const std::string &name, const val &bytes) : m_name(name), m_renderer(nullptr, PixelLimit)
    {
        ++LiveSprites;
        try {
            TLoadOptions options;
            options.PixelMemoryLimit = PixelLimit;
            TLoadResult loaded = LoadFromBytes(BytesOf(bytes), name, options);
            if (!OpensAsSprite(loaded)) {
                m_refusal = NotSpriteMessage(name);
                return;
            }
            m_format = loaded.Format;
            for (const TLoadWarning &warning : loaded.Warnings)
                m_warnings.push_back(FormatWarning(warning));
            m_sprite = std::move(loaded.Sprite);
            m_loaded = {m_sprite.Game, m_sprite.SpriteType, m_sprite.Palette};
            m_renderer.SetSprite(&m_sprite);
            m_renderer.SetIsoPaletteSource(IsoPalettesIn(PaletteFolder));
        } catch (const std::bad_alloc &) {
            m_refusal = OutOfMemory("read " + name);
        } catch (const std::exception &e) {
            m_refusal = e.what();
        }
    }
    TWebSprite(const TWebSprite &) = delete;
    TWebSprite &operator=(const TWebSprite &) = delete;
    ~TWebSprite() { --LiveSprites; }

    bool Opened() const { return m_refusal.empty(); }
    std::string Refusal() const { return m_refusal; }
    val Warnings() const { return Strings(m_warnings); }
    std::string Name() const { return m_name; }
    // "TS/RA2" or "TD/RA1": the layout the file was read as.
    std::string Layout() const { return m_format == ffTD ? "TD/RA1" : "TS/RA2"; }
    int FrameCount() const { return m_sprite.FrameCount(); }
    int Width() const { return m_sprite.Width; }
    int Height() const { return m_sprite.Height; }
    int Game() const { return ToIndex(m_sprite.Game); }
    int SpriteType() const { return ToIndex(m_sprite.SpriteType); }
    int LoadedGame() const { return ToIndex(m_loaded.Game); }
    int LoadedSpriteType() const { return ToIndex(m_loaded.SpriteType); }
    bool EmbeddedPalette() const { return m_sprite.EmbeddedPalette; }
    bool HasShadowFrames() const { return m_sprite.HasShadowFrames(); }
    int PixelIndex(int f, int x, int y) const { return m_sprite.GetPixelIndex(f, x, y); }

    // The display settings of the window (ApplyDisplaySettings): game and
    // type -1 for the sprite's own, paletteFile "" for the automatic choice
    // (else a path in the module's file system), sideColour -1 for off (else
    // 0xRRGGBB). Gives {palette, warnings} (the automatic choice's file and
    // the palette warnings) or {error}.
    val Apply(int game, int type, const std::string &paletteFile, int sideColour, int luminosity,
              bool transparentShadows)
    {
        RestoreLoadedLook(m_sprite);
        TDisplaySettings settings;
        settings.Game = GameFromInt(game);
        settings.SpriteType = SpriteTypeFromInt(type);
        settings.PaletteFile = paletteFile;
        settings.PaletteFolder = PaletteFolder;
        if (sideColour >= 0)
            settings.SideColour = static_cast<uint32_t>(sideColour);
        settings.Luminosity = static_cast<int16_t>(luminosity);
        settings.TransparentShadows = transparentShadows;
        m_settings = settings;
        try {
            const std::string chosen = WhereFrom(m_sprite.Game, ApplyDisplaySettings(m_sprite, m_renderer, settings));
            std::vector<std::string> warnings;
            if (!paletteFile.empty()) {
                const std::string warning = PaletteSizeWarning(paletteFile);
                if (!warning.empty())
                    warnings.push_back(warning);
            } else {
                warnings = AutomaticPaletteWarnings(m_sprite, PaletteFolder, chosen);
            }
            val result = val::object();
            result.set("palette", chosen);
            result.set("warnings", Strings(warnings));
            return result;
        } catch (const std::bad_alloc &) {
            return Failure(OutOfMemory("apply the display settings"));
        } catch (const std::exception &e) {
            return Failure(e.what());
        }
    }

    // Frame f as the window draws it (MakeFramePNG): {width, height, rgba}
    // with straight alpha, over its shadow frame when shadows; null for a
    // canvas without area; {error} when it can't be drawn.
    val DrawFrame(int f, bool shadows)
    {
        if (f < 0 || f >= m_sprite.FrameCount())
            return Failure("There is no frame " + std::to_string(f) + ".");
        const std::string problem = DrawProblem(shadows);
        if (!problem.empty())
            return Failure(problem);
        try {
            const std::optional<TPNGImage> image = MakeFramePNG(m_renderer, f, shadows);
            // One picture's worth of memory at a time, as the window keeps.
            m_renderer.FreeFrameCaches(f);
            if (m_sprite.HasShadowFrames() && f < m_sprite.FrameCount() / 2)
                m_renderer.FreeFrameCaches(f + m_sprite.FrameCount() / 2);
            if (!image || image->Empty())
                return val::null();
            val result = val::object();
            result.set("width", image->Width);
            result.set("height", image->Height);
            result.set("rgba", CopyBytes(image->Pixels.data(), image->Pixels.size(), "Uint8ClampedArray"));
            return result;
        } catch (const std::bad_alloc &) {
            m_renderer.InvalidateFrames();
            return Failure(OutOfMemory("draw frame " + std::to_string(f) + " of " + m_name));
        } catch (const std::exception &e) {
            return Failure(e.what());
        }
    }

    // Why a frame can't be drawn within the page's memory, "" when it can.
    // Drawing takes the renderer's picture (RGB and alpha, 4 bytes a canvas
    // pixel), the RGBA picture made from it (4 more) and its copy for the
    // page (4 more, outside the module), twice over a shadow frame.
    std::string DrawProblem(bool shadows) const
    {
        const uint64_t canvas = uint64_t(std::max(m_sprite.Width, 0)) * uint64_t(std::max(m_sprite.Height, 0));
        const uint64_t pictures = shadows && m_sprite.HasShadowFrames() ? 2 : 1;
        const uint64_t needed = canvas * 12 * pictures;
        if (needed <= PixelLimit)
            return "";
        return m_name + " can't be drawn here: its canvas of " + std::to_string(m_sprite.Width) + " \u00d7 " +
               std::to_string(m_sprite.Height) + " pixels needs " + SizeText(needed) +
               " for one picture, more than the " + SizeText(PixelLimit) + " this page allows.";
    }

    // The 256 colours frame f is drawn with (BuildRenderPalette), red, green,
    // blue each; {error} when the iso palette can't be read.
    val RenderPalette(int f)
    {
        try {
            TPalette palette{};
            m_renderer.BuildRenderPalette(f, palette);
            std::vector<uint8_t> rgb;
            rgb.reserve(palette.size() * 3);
            for (const TRGB &c : palette)
                rgb.insert(rgb.end(), {c.R, c.G, c.B});
            return CopyBytes(rgb.data(), rgb.size());
        } catch (const std::bad_alloc &) {
            return Failure(OutOfMemory("build the palette"));
        } catch (const std::exception &e) {
            return Failure(e.what());
        }
    }

    // The palette indices frame f uses, one flag a palette entry; f < 0: all
    // frames.
    val UsedColours(int f) const
    {
        const std::array<uint8_t, 256> used = m_sprite.UsedColours(f);
        return CopyBytes(used.data(), used.size());
    }

    // The sprite as an SHP file, as korvane-cli's convert writes it: the
    // frames with the game, type and palette the file gave (the display
    // settings change how the page draws it, not the sprite). Layout "ts"
    // with a compression mode (0 to 3), or "td" with a TD/RA1 mode (0 key
    // frames only, 1 with deltas). {bytes} or {error}.
    val Save(const std::string &layout, int mode) const
    {
        TSaveOptions options;
        if (layout == "td") {
            options.Layout = ffTD;
            options.TDMode = mode == 0 ? tdsKeyFrames : tdsDeltas;
        } else {
            const std::optional<TCompression> compression = CompressionFromInt(mode);
            if (!compression)
                return Failure("There is no compression mode " + std::to_string(mode) + ".");
            options.Layout = ffTS;
            options.Compression = *compression;
        }
        options.PixelMemoryLimit = PixelLimit;
        try {
            TSHP sprite = m_sprite;
            RestoreLoadedLook(sprite);
            TMemoryStream stream;
            SaveToStream(sprite, stream, options);
            val result = val::object();
            result.set("bytes", CopyBytes(stream.Data().data(), stream.Data().size()));
            return result;
        } catch (const std::bad_alloc &) {
            return Failure(OutOfMemory("save " + m_name));
        } catch (const std::exception &e) {
            return Failure(e.what());
        }
    }

    // The size in bytes of the sprite map's BMP file, before it is made: the
    // page asks before a download that large. 0 when there is none to make.
    double SpriteMapBytes() const
    {
        if (m_sprite.FrameCount() <= 0 || m_sprite.Width <= 0 || m_sprite.Height <= 0)
            return 0;
        const TSpriteMapGrid grid = SpriteMapGrid(m_sprite.FrameCount());
        const uint64_t width = uint64_t(grid.Columns) * uint64_t(m_sprite.Width);
        const uint64_t height = uint64_t(grid.Rows) * uint64_t(m_sprite.Height);
        // 8-bit rows padded to 4 bytes, the headers and the colour table.
        return double(((width + 3) / 4 * 4) * height + 54 + 1024);
    }

    // The sprite map (MakeSpriteMap) as a BMP file, with the palette on
    // screen: {name, bytes} (the sprite's file name with the sprite map
    // suffix) or {error}.
    val SpriteMapBMP() const
    {
        try {
            const TBitmap8 sheet = MakeSpriteMap(m_sprite, PixelLimit);
            TMemoryStream stream;
            WriteBMP(sheet, stream);
            val result = val::object();
            result.set("name", ReplaceSpriteMapExtension(
                                   m_name, SpriteMapSuffix(m_sprite.Width, m_sprite.Height, m_sprite.FrameCount())));
            result.set("bytes", CopyBytes(stream.Data().data(), stream.Data().size()));
            return result;
        } catch (const std::bad_alloc &) {
            return Failure(OutOfMemory("make the sprite map of " + m_name));
        } catch (const std::exception &e) {
            return Failure(e.what());
        }
    }

    // Makes this sprite (one given no file: new Sprite(name, empty)) the
    // sprite built from PNG pictures the page decoded, as korvane-cli import
    // builds it (SpriteFromPictures): frames, each {name, width, height,
    // indexed, data (indices, or RGBA), palette (768 bytes of a palette
    // picture's colours)}; paletteFile "" for the pictures' own palette or
    // the automatic choice; game and type (-1: TS, unit, as korvane-cli).
    // Read as a TS/RA2 file. {warnings} or {error}.
    val ImportPictures(const val &frames, const std::string &paletteFile, int game, int type)
    {
        try {
            std::vector<TImportPicture> pictures;
            const int count = frames["length"].as<int>();
            for (int i = 0; i < count; ++i) {
                const val frame = frames[i];
                TImportPicture picture;
                picture.Name = frame["name"].as<std::string>();
                picture.Indexed = frame["indexed"].as<bool>();
                const int width = frame["width"].as<int>(), height = frame["height"].as<int>();
                const std::vector<uint8_t> data = BytesOf(frame["data"]);
                const uint64_t pixels = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0));
                if (data.size() != pixels * (picture.Indexed ? 1 : 4))
                    return Failure(picture.Name + ": the picture's pixels don't fill its size.");
                if (picture.Indexed) {
                    picture.Indices.Width = width;
                    picture.Indices.Height = height;
                    picture.Indices.Data = data;
                    const std::vector<uint8_t> colours = BytesOf(frame["palette"]);
                    for (size_t c = 0; c < 256 && c * 3 + 2 < colours.size(); ++c)
                        picture.Indices.Colours[c] =
                            (uint32_t(colours[c * 3]) << 16) | (uint32_t(colours[c * 3 + 1]) << 8) | colours[c * 3 + 2];
                } else {
                    picture.RGBA.Width = width;
                    picture.RGBA.Height = height;
                    picture.RGBA.Pixels = data;
                }
                pictures.push_back(std::move(picture));
            }
            TPNGImportOptions options;
            if (game >= 0)
                options.Game = GameFromInt(game).value_or(TS);
            if (type >= 0)
                options.SpriteType = SpriteTypeFromInt(type).value_or(stUnit);
            if (!paletteFile.empty()) {
                TPalette palette{};
                ReadPaletteFile(paletteFile, palette);
                options.Palette = palette;
            }
            options.PaletteFolder = PaletteFolder;
            options.PixelMemoryLimit = PixelLimit;
            TPNGImportResult imported = SpriteFromPictures(pictures, {}, options);
            m_refusal.clear();
            m_warnings.clear();
            m_format = ffTS;
            m_undo.clear();
            m_redo.clear();
            m_sprite = std::move(imported.Sprite);
            m_loaded = {m_sprite.Game, m_sprite.SpriteType, m_sprite.Palette};
            m_renderer.SetSprite(&m_sprite);
            m_renderer.SetIsoPaletteSource(IsoPalettesIn(PaletteFolder));
            m_renderer.InvalidateFrames();
            val result = val::object();
            result.set("warnings", Strings(imported.Warnings));
            return result;
        } catch (const std::bad_alloc &) {
            return Failure(OutOfMemory("import the pictures"));
        } catch (const std::exception &e) {
            return Failure(e.what());
        }
    }

    // --- editing -------------------------------------------------------------

    // One frame operation of the library (FrameOps.h) on the sprite as its
    // file gave it, as one step of the undo history. op and its arguments:
    //   delete {frames: [..]}, keep {first, last}, insert {at, count},
    //   duplicate {first, last}, move {first, last, to}, reverse {first, last},
    //   append {name, bytes}, resize {width, height, anchor (0 to 8)}, crop,
    //   flip {axis "h" or "v", first, last}, shift {dx, dy, first, last},
    //   halve {shadows}, mergeShadows {name, bytes}
    // with stored: true numbering the stored frames one by one. {ok} or
    // {error}; a refused operation leaves the sprite as it was.
    val Edit(const std::string &op, const val &args)
    {
        const TFrameAddressing a = IntOf(args, "stored") ? TFrameAddressing::Stored : TFrameAddressing::Pairs;
        return Change(op, [&](TSHP &s) {
            if (op == "delete") {
                const std::vector<int> frames = emscripten::vecFromJSArray<int>(args["frames"]);
                DeleteFrames(s, frames, a);
            } else if (op == "keep") {
                KeepFrames(s, RangeOf(args), a);
            } else if (op == "insert") {
                InsertBlankFrames(s, IntOf(args, "at"), IntOf(args, "count", 1), a);
            } else if (op == "duplicate") {
                DuplicateFrames(s, RangeOf(args), a);
            } else if (op == "move") {
                MoveFrames(s, RangeOf(args), IntOf(args, "to"), a);
            } else if (op == "reverse") {
                ReverseFrames(s, RangeOf(args), a);
            } else if (op == "append" || op == "mergeShadows") {
                const std::string name = args["name"].as<std::string>();
                TLoadOptions options;
                options.PixelMemoryLimit = PixelLimit;
                TLoadResult other = LoadFromBytes(BytesOf(args["bytes"]), name, options);
                if (!OpensAsSprite(other))
                    throw EFileError(NotSpriteMessage(name));
                if (op == "append")
                    AppendFrames(s, std::span<const TSHP>(&other.Sprite, 1), a);
                else
                    s = MergeShadowFrames(s, other.Sprite);
            } else if (op == "resize") {
                const int anchor = IntOf(args, "anchor", static_cast<int>(TAnchor::Centre));
                if (anchor < 0 || anchor >= AnchorCount)
                    throw ESpriteError("There is no anchor " + std::to_string(anchor) + ".");
                ResizeCanvas(s, IntOf(args, "width"), IntOf(args, "height"), static_cast<TAnchor>(anchor));
            } else if (op == "crop") {
                CropFrames(s);
            } else if (op == "flip") {
                const std::string axis = args["axis"].as<std::string>();
                FlipFrames(s, RangeOf(args), axis == "v" ? TFlip::Vertical : TFlip::Horizontal, a);
            } else if (op == "shift") {
                ShiftFrames(s, RangeOf(args), IntOf(args, "dx"), IntOf(args, "dy"), a);
            } else if (op == "halve") {
                s = HalveSprite(s, IntOf(args, "shadows") != 0, cmAuto, PixelLimit).Result;
            } else if (op == "splitShadows") {
                // The body frames stay; the page opens the shadow frames as a
                // file of their own (ShadowFrames).
                TShadowSplit split = SplitShadowFrames(s);
                m_split = std::move(split.Shadow);
                s = std::move(split.Body);
            } else {
                throw ESpriteError("There is no edit " + op + ".");
            }
            return val::undefined();
        });
    }

    // Convert to Palette (RepaletteSprite): from the sprite's palette (its
    // own, or the automatic choice as korvane-cli repalette makes it) onto
    // the palette file at path for game (-1: the sprite's game), keeping the
    // indices of keep. {lines: the report} or {error}.
    val Repalette(const std::string &path, int game, const val &keep)
    {
        return Change("repalette", [&](TSHP &s) {
            TPalette target{};
            ReadPaletteFile(path, target);
            if (!s.EmbeddedPalette)
                ChooseGamePalette(s, PaletteFolder);
            const TGame targetGame = game >= 0 ? GameFromInt(game).value_or(s.Game) : s.Game;
            const std::vector<int> kept = emscripten::vecFromJSArray<int>(keep);
            return Strings(RepaletteReportLines(RepaletteSprite(s, target, targetGame, kept)));
        });
    }

    // Recolours the sprite through scheme index of the scheme list
    // (RecolourSprite), as one undo step. {ok} or {error}.
    val Recolour(int index)
    {
        return Change("recolour", [&](TSHP &s) {
            s = Recoloured(s, index);
            return val::undefined();
        });
    }

    // Frame f recoloured through scheme index, drawn as DrawFrame draws it
    // with the display settings last applied: the scheme's preview. The
    // sprite does not change.
    val SchemePreview(int index, int f, bool shadows)
    {
        if (f < 0 || f >= m_sprite.FrameCount())
            return Failure("There is no frame " + std::to_string(f) + ".");
        const std::string problem = DrawProblem(shadows);
        if (!problem.empty())
            return Failure(problem);
        try {
            TSHP preview = Recoloured(Document(), index);
            TRenderer renderer(nullptr, PixelLimit);
            renderer.SetSprite(&preview);
            renderer.SetIsoPaletteSource(IsoPalettesIn(PaletteFolder));
            ApplyDisplaySettings(preview, renderer, m_settings);
            const std::optional<TPNGImage> image = MakeFramePNG(renderer, f, shadows);
            if (!image || image->Empty())
                return val::null();
            val result = val::object();
            result.set("width", image->Width);
            result.set("height", image->Height);
            result.set("rgba", CopyBytes(image->Pixels.data(), image->Pixels.size(), "Uint8ClampedArray"));
            return result;
        } catch (const std::bad_alloc &) {
            return Failure(OutOfMemory("draw the scheme's preview"));
        } catch (const std::exception &e) {
            return Failure(e.what());
        }
    }

    // The shadow sprite the last splitShadows took off, as a new sprite file
    // called name (written in the layout the sprite was read as).
    val TakeSplitShadow(const std::string &name) { return SaveSprite(m_split, name); }

    bool Undo() { return Step(m_undo, m_redo); }
    bool Redo() { return Step(m_redo, m_undo); }
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    std::string UndoText() const { return m_undo.empty() ? "" : m_undo.back().Label; }
    std::string RedoText() const { return m_redo.empty() ? "" : m_redo.back().Label; }
    // Whether the sprite differs from what was last saved (or loaded).
    bool Modified() const { return m_version != m_savedVersion; }
    void MarkSaved() { m_savedVersion = m_version; }

private:
    // One state of the sprite in the undo history.
    struct TState {
        TSHP Sprite;
        std::string Label;
        int Version = 0;
    };

    // The sprite as the file gave it (the display settings undone).
    TSHP Document() const
    {
        TSHP sprite = m_sprite;
        RestoreLoadedLook(sprite);
        return sprite;
    }

    void Become(TSHP sprite, int version)
    {
        m_sprite = std::move(sprite);
        m_loaded = {m_sprite.Game, m_sprite.SpriteType, m_sprite.Palette};
        m_version = version;
        m_renderer.InvalidateFrames();
    }

    // Runs change on a copy of the sprite; when it succeeds, the copy becomes
    // the sprite and the state before it one undo step. {ok, result} or
    // {error}.
    template <typename TChange> val Change(const std::string &label, TChange change)
    {
        try {
            TSHP edited = Document();
            const val result = change(edited);
            m_undo.push_back({Document(), label, m_version});
            m_redo.clear();
            Become(std::move(edited), ++m_versions);
            TrimHistory();
            val done = val::object();
            done.set("ok", true);
            done.set("result", result);
            return done;
        } catch (const std::bad_alloc &) {
            return Failure(OutOfMemory(label + " " + m_name));
        } catch (const std::exception &e) {
            return Failure(e.what());
        }
    }

    bool Step(std::vector<TState> &from, std::vector<TState> &to)
    {
        if (from.empty())
            return false;
        TState state = std::move(from.back());
        from.pop_back();
        to.push_back({Document(), state.Label, m_version});
        Become(std::move(state.Sprite), state.Version);
        return true;
    }

    static uint64_t StoredBytes(const TSHP &sprite)
    {
        uint64_t bytes = 0;
        for (const TSHPFrame &frame : sprite.Frames)
            bytes += frame.Pixels.size() + sizeof(TSHPFrame);
        return bytes;
    }

    // The history keeps at most HistoryLimit bytes of frames: the oldest
    // steps go first, the last one always stays.
    void TrimHistory()
    {
        uint64_t total = 0;
        for (const TState &state : m_undo)
            total += StoredBytes(state.Sprite);
        while (m_undo.size() > 1 && total > HistoryLimit) {
            total -= StoredBytes(m_undo.front().Sprite);
            m_undo.erase(m_undo.begin());
        }
    }

    val SaveSprite(const TSHP &sprite, const std::string &name) const
    {
        try {
            TSaveOptions options;
            options.Layout = m_format == ffTD ? ffTD : ffTS;
            options.PixelMemoryLimit = PixelLimit;
            TMemoryStream stream;
            SaveToStream(sprite, stream, options);
            val result = val::object();
            result.set("name", name);
            result.set("bytes", CopyBytes(stream.Data().data(), stream.Data().size()));
            return result;
        } catch (const std::bad_alloc &) {
            return Failure(OutOfMemory("save " + name));
        } catch (const std::exception &e) {
            return Failure(e.what());
        }
    }

    static TSHP Recoloured(TSHP sprite, int index)
    {
        const TSchemeList &schemes = Schemes();
        if (index < 0 || static_cast<size_t>(index) >= schemes.size())
            throw ESpriteError("There is no colour scheme " + std::to_string(index) + ".");
        RecolourSprite(sprite, schemes[static_cast<size_t>(index)]);
        return sprite;
    }

    static constexpr uint64_t HistoryLimit = uint64_t(256) << 20;

    // Gives sprite back the game, type and palette the file gave.
    void RestoreLoadedLook(TSHP &sprite) const
    {
        sprite.Game = m_loaded.Game;
        sprite.SpriteType = m_loaded.SpriteType;
        sprite.Palette = m_loaded.Palette;
    }

    struct TLoadedLook {
        TGame Game = TD;
        TSpriteType SpriteType = stAnimation;
        TPalette Palette{};
    };

    std::string m_name;
    std::string m_refusal;
    std::vector<std::string> m_warnings;
    TFileFormat m_format = ffNone;
    TSHP m_sprite;
    TLoadedLook m_loaded;
    TRenderer m_renderer;
    std::vector<TState> m_undo, m_redo;
    int m_version = 0, m_savedVersion = 0, m_versions = 0;
    TSHP m_split;
    TDisplaySettings m_settings;
};

// The colour schemes of the scheme folder, read again: [{name, category}]
// in list order, or {error}.
val ListSchemes()
{
    try {
        TSchemeList &schemes = Schemes();
        schemes.clear();
        LoadSchemes(SchemeFolder, schemes);
        val list = val::array();
        for (const TCScheme &scheme : schemes) {
            val item = val::object();
            item.set("name", scheme.Name);
            item.set("category", std::string(scheme.GameType < SchemeCategoryCount ? SchemeCategories[scheme.GameType]
                                                                                   : SchemeCategories[0]));
            list.call<void>("push", item);
        }
        return list;
    } catch (const std::exception &e) {
        return Failure(e.what());
    }
}

// A sprite cut from a BMP sprite map called name (SpriteFromSpriteMap with
// the frames its name gives, SpriteMapPreset), as korvane-cli import cuts
// it: {name, bytes} of the sprite written in the TS/RA2 layout (compression
// mode 0), named SpriteMapSpriteName, or {error}.
val SpriteMapToSHP(const std::string &name, const val &bytes)
{
    try {
        TBitmap8 sheet;
        if (!ReadBMP(BytesOf(bytes), sheet, PixelLimit))
            return Failure(NotEightBitMessage);
        const TSHP sprite = SpriteFromSpriteMap(sheet, SpriteMapPreset(sheet, name), PixelLimit);
        TSaveOptions options;
        options.PixelMemoryLimit = PixelLimit;
        TMemoryStream stream;
        SaveToStream(sprite, stream, options);
        val result = val::object();
        result.set("name", SpriteMapSpriteName(name));
        result.set("bytes", CopyBytes(stream.Data().data(), stream.Data().size()));
        return result;
    } catch (const std::bad_alloc &) {
        return Failure(OutOfMemory("import " + name));
    } catch (const EImageError &e) {
        return Failure("Cannot read picture file \"" + name + "\". " + e.what());
    } catch (const std::exception &e) {
        return Failure(e.what());
    }
}

// --- archives ----------------------------------------------------------------

// The archives the page opened, in the module's file system: each a file of
// its own folder below this one, so that paths into it ("/archive/3/tem.mix/
// tank.shp") resolve as korvane-cli resolves them (ArchivePath.h).
constexpr const char *ArchiveFolder = "/archive/";
// The game data's folders (UseGameData).
constexpr const char *GameFolder = "/game/";
// The global name list of the data folder, when the page bundles one.
constexpr const char *GlobalNamesPath = "/names/global mix database.dat";

TMixReadOptions ArchiveOptions()
{
    TMixReadOptions options;
    std::error_code ec;
    if (std::filesystem::is_regular_file(GlobalNamesPath, ec))
        options.Names = ReadGlobalNameListFile(GlobalNamesPath);
    return options;
}

val ArchiveEntries(const TMixArchive &archive, const std::string &path)
{
    val list = val::array();
    for (const TMixEntry &e : archive.Entries) {
        val entry = val::object();
        entry.set("id", FormatMixId(e.Id));
        entry.set("offset", e.Offset);
        entry.set("size", e.Size);
        entry.set("type", std::string(MixEntryTypeName(e.Type)));
        entry.set("name", e.Name);
        entry.set("path", path + "/" + e.DisplayName());
        if (e.Archive)
            entry.set("entries", ArchiveEntries(*e.Archive, path + "/" + e.DisplayName()));
        list.call<void>("push", entry);
    }
    return list;
}

// Opens the bytes of an archive called name as the page's archive number
// slot: {path, layout, entries: [{id, offset, size, type, name, path,
// entries (nested)}], damage: [lines]} (ReadMix with nested archives, as
// korvane-cli mix list reads it), or {error}.
val OpenArchive(int slot, const std::string &name, const val &bytes)
{
    try {
        const std::string folder = ArchiveFolder + std::to_string(slot);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + name;
        const std::vector<uint8_t> data = BytesOf(bytes);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
            if (!out)
                return Failure("Cannot keep " + name + " in the page's memory.");
        }
        const TFileSource source(path);
        const TMixArchive archive = ReadMix(source, ArchiveOptions());
        val result = val::object();
        result.set("path", path);
        result.set("layout", std::string(MixLayoutName(archive.Layout)));
        result.set("entries", ArchiveEntries(archive, path));
        result.set("damage", Strings(MixDamageReport(archive)));
        return result;
    } catch (const std::bad_alloc &) {
        return Failure(OutOfMemory("read " + name));
    } catch (const std::exception &e) {
        return Failure(name + ": " + e.what());
    }
}

// The game data of the page: the files at paths (archives the page opened,
// loose palettes given with them) become one game folder, the game's data
// of every game, mounted as the library mounts a game folder (loose files,
// then the archives in the game's order, nested ones inside; the first that
// holds a name wins). The automatic palette choice then looks there before
// the page's default palettes. The folder holds links to the files, not
// copies; a new folder each call, so that no mount of an earlier set of
// files is taken for this one. No paths: no game data. {palettes: [{name,
// where}] in mount order for TS's rule} or {error}.
val UseGameData(const val &paths)
{
    static int generation = 0;
    try {
        std::error_code ec;
        std::filesystem::remove_all(GameFolder, ec);
        const std::vector<std::string> files = emscripten::vecFromJSArray<std::string>(paths);
        if (files.empty()) {
            SetGameFoldersInUse({});
            val result = val::object();
            result.set("palettes", val::array());
            return result;
        }
        const std::string folder = GameFolder + std::to_string(++generation) + "/";
        std::filesystem::create_directories(folder);
        for (const std::string &file : files) {
            const std::filesystem::path link = folder + std::filesystem::path(file).filename().string();
            // A later file of the same name takes the place of an earlier.
            std::filesystem::remove(link, ec);
            std::filesystem::create_symlink(file, link);
        }
        TGameFolders folders;
        folders.Folder.fill(folder);
        SetGameFoldersInUse(folders);
        val list = val::array();
        if (const std::shared_ptr<const TGameData> data = MountGameFolder(TGame::TS, folder))
            for (const TGameFile &palette : data->Palettes()) {
                val item = val::object();
                item.set("name", palette.Name);
                item.set("where", palette.Where);
                list.call<void>("push", item);
            }
        val result = val::object();
        result.set("palettes", list);
        return result;
    } catch (const std::bad_alloc &) {
        return Failure(OutOfMemory("read the game's files"));
    } catch (const std::exception &e) {
        SetGameFoldersInUse({});
        return Failure(std::string("The game's palettes can't be used: ") + e.what());
    }
}

// Gives an archive's memory back.
void CloseArchive(int slot)
{
    std::error_code ec;
    std::filesystem::remove_all(ArchiveFolder + std::to_string(slot), ec);
}

// The bytes a path into an opened archive names (ReadPathBytes), or {error}.
val ReadArchivePath(const std::string &path)
{
    try {
        const std::vector<uint8_t> bytes = ReadPathBytes(path);
        val result = val::object();
        result.set("bytes", CopyBytes(bytes.data(), bytes.size()));
        return result;
    } catch (const std::bad_alloc &) {
        return Failure(OutOfMemory("read " + path));
    } catch (const std::exception &e) {
        return Failure(e.what());
    }
}

namespace {

void WriteBytesFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw EFileError("Cannot write \"" + path + "\"");
}

// Replaces the entry at the path parts below archive (a file) with bytes,
// as korvane-cli mix replace does (EditMix): an entry of a nested archive
// is replaced in that archive, which then replaces its entry in the one
// around it, and so on out.
void ReplaceEntry(const std::string &archive, std::vector<std::string> parts, const std::vector<uint8_t> &bytes)
{
    const std::string first = parts.front();
    parts.erase(parts.begin());
    const std::string temporary = archive + ".entry";
    if (parts.empty()) {
        WriteBytesFile(temporary, bytes);
    } else {
        WriteBytesFile(temporary, ReadPathBytes(archive + "/" + first, uint64_t(1) << 31));
        ReplaceEntry(temporary, parts, bytes);
    }
    TMixEdit edit;
    edit.Kind = TMixEdit::TKind::Replace;
    edit.Target = first;
    edit.Path = temporary;
    TMixEditOptions options;
    options.Names = ArchiveOptions().Names;
    try {
        EditMix(archive, {edit}, options);
    } catch (...) {
        std::filesystem::remove(temporary);
        throw;
    }
    std::filesystem::remove(temporary);
}

} // namespace

// Puts bytes back into the opened archive (path: the archive's file) as the
// entry that entry names below it ("cache.mix/unittem.pal" or "tank.shp"),
// every other entry's bytes kept. {bytes: the archive now} or {error}.
val PutBack(const std::string &path, const std::string &entry, const val &bytes)
{
    try {
        std::vector<std::string> parts;
        for (size_t at = 0; at <= entry.size();) {
            const size_t slash = std::min(entry.find('/', at), entry.size());
            parts.push_back(entry.substr(at, slash - at));
            at = slash + 1;
        }
        ReplaceEntry(path, parts, BytesOf(bytes));
        const std::vector<uint8_t> archive = ReadPathBytes(path, uint64_t(1) << 31);
        val result = val::object();
        result.set("bytes", CopyBytes(archive.data(), archive.size()));
        return result;
    } catch (const std::bad_alloc &) {
        return Failure(OutOfMemory("write the archive"));
    } catch (const std::exception &e) {
        return Failure(e.what());
    }
}

// The module's memory: its size now and the sprites alive, for the page's
// checks that closing a file gives memory back.
val MemoryUse()
{
    val result = val::object();
    result.set("heapBytes", static_cast<double>(emscripten_get_heap_size()));
    result.set("sprites", LiveSprites);
    return result;
}

// The names of the enumerations, in value order, for the page's lists.
val GameNameList()
{
    return Strings(std::vector<std::string>(std::begin(GameShortNames), std::end(GameShortNames)));
}

val SpriteTypeNameList()
{
    return Strings(std::vector<std::string>(std::begin(SpriteTypeNames), std::end(SpriteTypeNames)));
}

val CompressionNameList()
{
    return Strings(std::vector<std::string>(std::begin(CompressionNames), std::end(CompressionNames)));
}

val TDSaveModeNameList()
{
    return Strings(std::vector<std::string>(std::begin(TDSaveModeNames), std::end(TDSaveModeNames)));
}

EMSCRIPTEN_BINDINGS(korvane)
{
    using namespace emscripten;
    function("addFile", &AddFile);
    function("listPalettes", &ListPaletteNames);
    function("checker", &Checker);
    function("gameNames", &GameNameList);
    function("spriteTypeNames", &SpriteTypeNameList);
    function("compressionNames", &CompressionNameList);
    function("tdSaveModeNames", &TDSaveModeNameList);
    function("memoryUse", &MemoryUse);
    function("listSchemes", &ListSchemes);
    function("spriteMapToSHP", &SpriteMapToSHP);
    function("openArchive", &OpenArchive);
    function("closeArchive", &CloseArchive);
    function("readArchivePath", &ReadArchivePath);
    function("putBack", &PutBack);
    function("useGameData", &UseGameData);
    class_<TWebSprite>("Sprite")
        .constructor<std::string, val>()
        .function("opened", &TWebSprite::Opened)
        .function("refusal", &TWebSprite::Refusal)
        .function("warnings", &TWebSprite::Warnings)
        .function("name", &TWebSprite::Name)
        .function("layout", &TWebSprite::Layout)
        .function("frameCount", &TWebSprite::FrameCount)
        .function("width", &TWebSprite::Width)
        .function("height", &TWebSprite::Height)
        .function("game", &TWebSprite::Game)
        .function("spriteType", &TWebSprite::SpriteType)
        .function("loadedGame", &TWebSprite::LoadedGame)
        .function("loadedSpriteType", &TWebSprite::LoadedSpriteType)
        .function("embeddedPalette", &TWebSprite::EmbeddedPalette)
        .function("hasShadowFrames", &TWebSprite::HasShadowFrames)
        .function("pixelIndex", &TWebSprite::PixelIndex)
        .function("apply", &TWebSprite::Apply)
        .function("drawFrame", &TWebSprite::DrawFrame)
        .function("renderPalette", &TWebSprite::RenderPalette)
        .function("usedColours", &TWebSprite::UsedColours)
        .function("save", &TWebSprite::Save)
        .function("spriteMapBMP", &TWebSprite::SpriteMapBMP)
        .function("spriteMapBytes", &TWebSprite::SpriteMapBytes)
        .function("edit", &TWebSprite::Edit)
        .function("repalette", &TWebSprite::Repalette)
        .function("takeSplitShadow", &TWebSprite::TakeSplitShadow)
        .function("recolour", &TWebSprite::Recolour)
        .function("importPictures", &TWebSprite::ImportPictures)
        .function("schemePreview", &TWebSprite::SchemePreview)
        .function("undo", &TWebSprite::Undo)
        .function("redo", &TWebSprite::Redo)
        .function("canUndo", &TWebSprite::CanUndo)
        .function("canRedo", &TWebSprite::CanRedo)
        .function("undoText", &TWebSprite::UndoText)
        .function("redoText", &TWebSprite::RedoText)
        .function("modified", &TWebSprite::Modified)
        .function("markSaved", &TWebSprite::MarkSaved);
}

} // namespace korvane::web
