// SPDX-License-Identifier: MIT
// The page's way into the sprite library: one class over a loaded sprite and
// the renderer that draws it, and a few functions over the in-memory file
// system that holds the palette folder. Every call is one library call (or a
// few in the order the window makes them); nothing here decides how a sprite
// is read, drawn or written. No exception leaves: a failure is a message in
// the result.
#include "BMP.h"
#include "DisplaySettings.h"
#include "Load.h"
#include "PNGHelpers.h"
#include "PaletteList.h"
#include "Render.h"
#include "SHP.h"
#include "Save.h"
#include "SpriteMap.h"
#include "Stream.h"
#include "TDSave.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace korvane::web {

namespace {

using emscripten::val;

// The palette folder of the page, in the module's memory file system: the
// page writes the bundled palettes below it before the first load.
constexpr const char *PaletteFolder = "/palette/";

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

// One loaded sprite with its renderer. The game, type and palette the file
// gave are kept, so that every Apply starts from the sprite as loaded, as a
// fresh load would.
class TWebSprite {
public:
    // Loads the bytes of the file called name. Never throws: Opened() tells
    // whether a viewer shows it, Refusal() why not.
    TWebSprite(const std::string &name, const val &bytes) : m_name(name), m_renderer(nullptr, PixelLimit)
    {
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
        } catch (const std::exception &e) {
            m_refusal = e.what();
        }
    }
    TWebSprite(const TWebSprite &) = delete;
    TWebSprite &operator=(const TWebSprite &) = delete;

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
    // The frames the animation steps through (TSHP::AnimationFrameCount).
    int AnimationFrameCount(bool shadows) const { return m_sprite.AnimationFrameCount(shadows); }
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
        try {
            const std::string chosen = ApplyDisplaySettings(m_sprite, m_renderer, settings);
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
        try {
            const std::optional<TPNGImage> image = MakeFramePNG(m_renderer, f, shadows);
            // One picture's worth of memory at a time, as the window keeps.
            m_renderer.FreeFrameAndShadow(f);
            if (!image || image->Empty())
                return val::null();
            val result = val::object();
            result.set("width", image->Width);
            result.set("height", image->Height);
            result.set("rgba", CopyBytes(image->Pixels.data(), image->Pixels.size(), "Uint8ClampedArray"));
            return result;
        } catch (const std::exception &e) {
            return Failure(e.what());
        }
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
        } catch (const std::exception &e) {
            return Failure(e.what());
        }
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
        } catch (const std::exception &e) {
            return Failure(e.what());
        }
    }

private:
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
};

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
        .function("animationFrameCount", &TWebSprite::AnimationFrameCount)
        .function("pixelIndex", &TWebSprite::PixelIndex)
        .function("apply", &TWebSprite::Apply)
        .function("drawFrame", &TWebSprite::DrawFrame)
        .function("renderPalette", &TWebSprite::RenderPalette)
        .function("usedColours", &TWebSprite::UsedColours)
        .function("save", &TWebSprite::Save)
        .function("spriteMapBMP", &TWebSprite::SpriteMapBMP);
}

} // namespace korvane::web
