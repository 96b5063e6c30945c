// SPDX-License-Identifier: MIT
#include "AsepriteSprite.h"

#include "Animation.h"
#include "DataFolder.h"
#include "Errors.h"
#include "GamePalettes.h"
#include "Palette.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

namespace korvane {

namespace {

// Converts between SHP sprites and in-memory Aseprite documents, and renders the frames of a
// document as RGBA pictures. Export puts each sprite frame in a cel, paired with its shadow frame
// on a second layer when the frames split evenly, and notes game, type and palette source in the
// user text that import reads back. Import orders, clips and unites the cels of a frame to find
// its box, then copies indices or composites colours and maps them to the palette. The steps of
// import depend on each other: game and type first, then the shadow layer and the palette, then
// the mapper, and the frames last.
std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char outside ASCII can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The words of the user data text: "korvane game=TS type=unit palette=file".
std::string UserText(const TSHP &sprite)
{
    // The words are separated by spaces and the type is written as its number, since ReadUserText
    // splits on white space and accepts digits only for the type.
    return std::string("korvane game=") + GameShortName(sprite.Game) +
           " type=" + std::to_string(ToIndex(sprite.SpriteType)) +
           " palette=" + (sprite.EmbeddedPalette ? "embedded" : "file");
}

// What the user text says about the sprite. An empty optional means the word was absent or
// unusable, so that import can fall back to its own default.
struct TRecorded {
    std::optional<TGame> Game;
    std::optional<TSpriteType> SpriteType;
    bool Embedded = false;
};

// Reads the text word by word. Text that doesn't start with the word korvane yields an empty
// record; after it, unknown keys and words without "=" are skipped, and a repeated key takes its
// last usable value.
TRecorded ReadUserText(const std::string &text)
{
    TRecorded recorded;
    std::istringstream words(text);
    std::string word;
    if (!(words >> word) || word != "korvane")
        return recorded;
    while (words >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        if (key == "game") {
            // A name that matches no game leaves Game as it was, so "game=XYZ" ends in the default
            // of the importer.
            for (int g = 0; g < GameCount; ++g)
                if (value == GameShortNames[g])
                    recorded.Game = GameFromInt(g);
        } else if (key == "type" && !value.empty() && value.size() < 3 &&
                   value.find_first_not_of("0123456789") == std::string::npos) {
            // The tests above admit one or two digits, so std::stoi can neither throw nor overflow
            // here: "type=12" is read, "type=123" and "type=-1" are ignored.
            recorded.SpriteType = SpriteTypeFromInt(std::stoi(value));
        } else if (key == "palette") {
            recorded.Embedded = value == "embedded";
        }
    }
    return recorded;
}

// Makes a cel the size of the frame's own box, not of the canvas. A frame without pixels or area
// gives a cel whose Pixels is null, which callers test to leave the cel out.
TAseCel CelOfFrame(const TSHP &sprite, int f, int layer)
{
    const TSHPFrame &frame = sprite.GetFrame(f);
    TAseCel cel;
    cel.Layer = layer;
    if (!frame.HasPixels() || frame.Width == 0 || frame.Height == 0)
        return cel;
    cel.X = frame.X;
    cel.Y = frame.Y;
    cel.Width = frame.Width;
    cel.Height = frame.Height;
    std::vector<uint8_t> pixels(frame.Area());
    sprite.CopyFrameBox(f, pixels.data());
    cel.Pixels = std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
    return cel;
}

// A rectangle on the canvas, Right and Bottom exclusive; empty when
// Right <= Left or Bottom <= Top.
struct TBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    // Inverted rectangles count as empty too; CelBox returns such ones for cels that lie wholly
    // off the canvas.
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    void Add(const TBox &other)
    {
        if (other.Empty())
            return;
        // An empty box is replaced rather than united, as its zero corner would otherwise stretch
        // the union to the canvas origin.
        if (Empty()) {
            *this = other;
            return;
        }
        Left = std::min(Left, other.Left);
        Top = std::min(Top, other.Top);
        Right = std::max(Right, other.Right);
        Bottom = std::max(Bottom, other.Bottom);
    }
};

// The part of a cel on the canvas.
TBox CelBox(const TAseCel &cel, int width, int height)
{
    // On a canvas 8 wide, a cel at X -3 of width 10 gives 0 to 7. One at X 10 of width 4 gives
    // Left 10 and Right 8, which TBox::Empty reports as empty.
    return {std::max(cel.X, 0), std::max(cel.Y, 0), std::min(cel.X + cel.Width, width),
            std::min(cel.Y + cel.Height, height)};
}

// The cels of a frame in drawing order: by layer index plus z-index, then by
// z-index (the order the format's documentation gives).
std::vector<const TAseCel *> DrawingOrder(const TAseFrame &frame)
{
    std::vector<const TAseCel *> cels;
    // Cels without pixels are dropped here, so the code that walks this list can dereference
    // Pixels without a test.
    for (const TAseCel &cel : frame.Cels)
        if (cel.Pixels && cel.Width > 0 && cel.Height > 0)
            cels.push_back(&cel);
    std::stable_sort(cels.begin(), cels.end(), [](const TAseCel *a, const TAseCel *b) {
        const int orderA = a->Layer + a->ZIndex, orderB = b->Layer + b->ZIndex;
        // A cel on layer 0 with z-index 2 and one on layer 2 with z-index 0 both have order 2; the
        // lower z-index goes first, so the cel of layer 0 ends on top. Full ties keep the order of
        // the file.
        return orderA < orderB || (orderA == orderB && a->ZIndex < b->ZIndex);
    });
    return cels;
}

// The index of the first image layer named Shadow, or -1.
int ShadowLayerOf(const TAseDocument &document)
{
    // Group layers are passed over, the case of the name doesn't matter, and visibility is not
    // looked at: a hidden layer is found as well.
    for (size_t i = 0; i < document.Layers.size(); ++i)
        if (document.Layers[i].Type == AseLayerImage && Lower(document.Layers[i].Name) == "shadow")
            return static_cast<int>(i);
    return -1;
}

// The RGBA of one pixel of a cel, its alpha scaled by the cel's and the
// layer's opacity.
void PixelRGBA(const TAseDocument &d, const TAseCel &cel, size_t at, uint8_t *rgba)
{
    // at counts pixels, not bytes, so it is scaled by the pixel size of the colour mode.
    const uint8_t *p = cel.Pixels->data() + at * size_t(AseBytesPerPixel(d.Mode));
    switch (d.Mode) {
    case TAseColourMode::RGBA:
        std::copy(p, p + 4, rgba);
        break;
    case TAseColourMode::Grayscale:
        rgba[0] = rgba[1] = rgba[2] = p[0];
        rgba[3] = p[1];
        break;
    case TAseColourMode::Indexed: {
        const bool background = d.Layers[size_t(cel.Layer)].Flags & AseLayerBackground;
        const TAseColour &c = d.Palette[p[0]];
        rgba[0] = c.R, rgba[1] = c.G, rgba[2] = c.B;
        // On a background layer the transparent index is an ordinary colour and keeps its palette
        // alpha; on other layers it is fully transparent.
        rgba[3] = p[0] == d.TransparentIndex && !background ? 0 : c.A;
        break;
    }
    }
    // Without the document's flag the stored layer opacities mean nothing, so the layer counts as
    // opaque.
    const int layerOpacity = d.LayerOpacityValid ? d.Layers[size_t(cel.Layer)].Opacity : 255;
    // Dividing once by 255 * 255, with half of it added, rounds a single time: alpha 255 with cel
    // opacity 128 and layer opacity 255 gives 128.
    rgba[3] = static_cast<uint8_t>((rgba[3] * cel.Opacity * layerOpacity + 255 * 255 / 2) / (255 * 255));
}

// Draws src (straight alpha) over dst.
void Over(const uint8_t *src, uint8_t *dst)
{
    const int sa = src[3];
    // Returning here also keeps outA above zero, which the division below needs.
    if (sa == 0)
        return;
    if (sa == 255) {
        std::copy(src, src + 4, dst);
        return;
    }
    const int da = dst[3];
    // Both weights carry a factor of 255 to stay in integers. Alpha 128 over an opaque pixel gives
    // 32640 + 32385 = 65025, alpha 255; colour 200 over 100 then becomes 150.
    const int outA = sa * 255 + da * (255 - sa); // times 255
    for (int k = 0; k < 3; ++k)
        dst[k] = static_cast<uint8_t>((src[k] * sa * 255 + dst[k] * da * (255 - sa) + outA / 2) / outA);
    dst[3] = static_cast<uint8_t>((outA + 127) / 255);
}

// The union of the canvas parts of the cels of the layers include accepts.
template <typename Include> TBox UnionBox(const TAseDocument &d, const TAseFrame &frame, Include include)
{
    TBox box;
    for (const TAseCel *cel : DrawingOrder(frame))
        if (include(cel->Layer))
            box.Add(CelBox(*cel, d.Width, d.Height));
    return box;
}

// One frame composited from the cels of the layers include accepts, into
// picture, which covers box of the canvas.
template <typename Include>
void Composite(const TAseDocument &d, const TAseFrame &frame, Include include, const TBox &box, TPNGImage &picture)
{
    for (const TAseCel *cel : DrawingOrder(frame)) {
        if (!include(cel->Layer))
            continue;
        const TBox part = CelBox(*cel, d.Width, d.Height);
        for (int y = part.Top; y < part.Bottom; ++y)
            for (int x = part.Left; x < part.Right; ++x) {
                uint8_t rgba[4];
                // The cel's pixels are indexed from its own corner, the picture from the corner of
                // box. The loop bounds are clipped to the canvas, so a cel starting at X -3 is
                // read from its column 3. The box must contain the part of every accepted cel.
                PixelRGBA(d, *cel, size_t(y - cel->Y) * size_t(cel->Width) + size_t(x - cel->X), rgba);
                Over(rgba, picture.Pixel(x - box.Left, y - box.Top));
            }
    }
}

} // namespace

bool IsAsepriteExtension(const std::string &path)
{
    // The extension includes its dot and is compared in lower case, so "A.ASE" matches.
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    return ext == ".aseprite" || ext == ".ase";
}

// Builds an indexed document that keeps the palette indices of the sprite unchanged, so no colours
// are mapped. Anything the layers can't express is told in Notes instead of failing.
TAsepriteExport AsepriteFromSprite(const TSHP &sprite, double framesPerSecond)
{
    if (sprite.FrameCount() == 0 || sprite.Width <= 0 || sprite.Height <= 0)
        throw ESpriteError("A sprite without frames or canvas area makes no Aseprite file.");
    TAsepriteExport result;
    TAseDocument &d = result.Document;
    d.Width = sprite.Width;
    d.Height = sprite.Height;
    d.Mode = TAseColourMode::Indexed;
    d.TransparentIndex = 0;
    d.LayerOpacityValid = true;
    // Each entry is opaque, entry 0 included: transparency comes from TransparentIndex, not from
    // the palette's alpha.
    for (size_t i = 0; i < 256; ++i)
        d.Palette[i] = {sprite.Palette[i].R, sprite.Palette[i].G, sprite.Palette[i].B, 255};
    d.PaletteSize = 256;
    d.SpriteUserText = UserText(sprite);
    const int count = sprite.FrameCount();
    // The second half of the frames holds the shadows of the first, so splitting needs an even
    // count: 10 frames become 5 with two layers, 11 stay 11 on the Body layer.
    result.ShadowLayer = sprite.HasShadowFrames() && count % 2 == 0;
    if (sprite.HasShadowFrames() && count % 2 != 0)
        result.Notes.push_back("the sprite has an odd number of frames (" + std::to_string(count) +
                               "), so its frames were not split into bodies and shadows: all are on the Body layer");
    const int frames = result.ShadowLayer ? count / 2 : count;
    if (result.ShadowLayer) {
        // Shadow is pushed first to be layer 0, below Body as layer 1. The layer numbers passed to
        // CelOfFrame below rely on this order.
        d.Layers.push_back({AseShadowLayerName, AseLayerVisible | AseLayerEditable, AseLayerImage, 0, 0, 255});
        d.Layers.push_back({AseBodyLayerName, AseLayerVisible | AseLayerEditable, AseLayerImage, 0, 0, 255});
    } else {
        d.Layers.push_back({AseBodyLayerName, AseLayerVisible | AseLayerEditable, AseLayerImage, 0, 0, 255});
    }
    // Delays are whole milliseconds that add up to the exact running time: 3 frames at 3 FPS last
    // 333, 334 and 333.
    const std::vector<int> delays = FrameDelays(frames, framesPerSecond, 1000);
    d.Frames.resize(size_t(frames));
    for (int f = 0; f < frames; ++f) {
        TAseFrame &frame = d.Frames[size_t(f)];
        frame.Duration = delays[size_t(f)];
        if (result.ShadowLayer) {
            // The shadow of body frame f is sprite frame f + frames; import puts it back at the
            // same place. A file frame whose cels are both empty still keeps its duration.
            TAseCel shadow = CelOfFrame(sprite, f + frames, 0);
            if (shadow.Pixels)
                frame.Cels.push_back(std::move(shadow));
            TAseCel body = CelOfFrame(sprite, f, 1);
            if (body.Pixels)
                frame.Cels.push_back(std::move(body));
        } else {
            TAseCel body = CelOfFrame(sprite, f, 0);
            if (body.Pixels)
                frame.Cels.push_back(std::move(body));
        }
    }
    if (frames > 0xFFFF)
        throw ESpriteError("An Aseprite file holds at most 65535 frames, not " + std::to_string(frames) + ".");
    return result;
}

// Settles the settings, the layers and the palette, then builds each sprite frame from the cels of
// its layers. Losses that still leave a usable sprite are collected and added to Warnings at the
// end, once each rather than per pixel.
TAsepriteImport SpriteFromAseprite(const TAseDocument &d, const TAsepriteImportOptions &options)
{
    // The upper bound lets the box corners and sizes below fit the 16-bit fields of a sprite
    // frame.
    if (d.Width < 1 || d.Height < 1 || d.Width > 0xFFFF || d.Height > 0xFFFF || d.Frames.empty())
        throw ESpriteError("The Aseprite file has no frames or a canvas a sprite can't hold.");
    TAsepriteImport result;
    result.Indexed = d.Mode == TAseColourMode::Indexed;
    const TRecorded recorded = ReadUserText(d.SpriteUserText);
    TSHP &sprite = result.Sprite;
    // The caller's choice wins over the user text, and that over the default. Both values must be
    // set before HasShadowFrames is asked below.
    sprite.Game = options.Game.value_or(recorded.Game.value_or(TS));
    sprite.SpriteType = options.SpriteType.value_or(recorded.SpriteType.value_or(stUnit));
    sprite.EmbeddedPalette = recorded.Embedded;
    const std::vector<bool> shown = AseLayersShown(d);
    int shadowLayer = ShadowLayerOf(d);
    if (shadowLayer >= 0 && !sprite.HasShadowFrames()) {
        result.Warnings.push_back(std::string("the Shadow layer was left out: ") + GameShortName(sprite.Game) + " " +
                                  SpriteTypeName(sprite.SpriteType) + " sprites have no shadow frames");
        shadowLayer = -2; // left out altogether
    } else if (shadowLayer >= 0 && !(d.Layers[size_t(shadowLayer)].Flags & AseLayerVisible)) {
        result.Warnings.emplace_back("the Shadow layer is hidden; its cels became the shadow frames all the same");
    }
    result.ShadowLayer = shadowLayer >= 0;
    // Body layers are the shown ones except the shadow layer, also when that was left out (-2), so
    // its cels never end up drawn into the bodies.
    const auto isBody = [&](int layer) {
        return layer != shadowLayer && !(shadowLayer == -2 && layer == ShadowLayerOf(d)) && shown[size_t(layer)];
    };

    const int frames = static_cast<int>(d.Frames.size());
    // Shadows double the count, so the limit is tested on the total: 40000 file frames with a
    // shadow layer make 80000 and are refused.
    const int total = result.ShadowLayer ? frames * 2 : frames;
    if (total > 0xFFFF)
        throw ESpriteError("The Aseprite file makes " + std::to_string(total) + " frames, more than a sprite holds.");
    sprite.Width = d.Width;
    sprite.Height = d.Height;
    sprite.Frames.resize(size_t(total));

    if (result.Indexed) {
        sprite.Palette = TPalette{};
        for (size_t i = 0; i < 256; ++i)
            sprite.Palette[i] = RGBTriple(d.Palette[i].R, d.Palette[i].G, d.Palette[i].B);
    } else if (!options.Palette) {
        ChooseGamePalette(sprite, options.PaletteFolder.empty() ? DefaultPaletteFolder() : options.PaletteFolder);
    }
    // A palette given by the caller also replaces that of an indexed file. The pixels keep their
    // index numbers there, so their colours change.
    if (options.Palette)
        sprite.Palette = *options.Palette;

    // Filled for true-colour and greyscale files, and not before sprite.Palette has its final
    // colours, as these are what it is built from.
    std::optional<TTrueColourMapper> mapper;
    if (!result.Indexed)
        mapper.emplace(sprite.Palette, sprite.Game);
    uint64_t stored = 0, zeroDrawn = 0;
    bool opacityIgnored = false, blendIgnored = false;
    TPNGImage picture;
    // Fills sprite frame target from the layers include accepts: its box is
    // the union of their cels, and memory follows the box, not the canvas.
    const auto build = [&](int f, int target, auto include, bool shadow) {
        const TAseFrame &source = d.Frames[size_t(f)];
        const TBox box = UnionBox(d, source, include);
        // The sprite frame stays as resize made it, without a box or pixels.
        if (box.Empty())
            return;
        TSHPFrame &frame = sprite.GetFrame(target);
        frame.X = static_cast<uint16_t>(box.Left);
        frame.Y = static_cast<uint16_t>(box.Top);
        frame.Width = static_cast<uint16_t>(box.Right - box.Left);
        frame.Height = static_cast<uint16_t>(box.Bottom - box.Top);
        // Five bytes a pixel are one for the index and four for the temporary RGBA picture. A 100
        // x 50 frame is charged 25000 while it is built and 5000 afterwards; the test comes before
        // either buffer is allocated.
        stored += frame.Area() * (result.Indexed ? 1 : 5);
        if (stored > options.PixelMemoryLimit)
            throw EMemoryLimit("Aseprite import: the frames need more than the limit of " +
                               std::to_string(options.PixelMemoryLimit >> 20) + " MiB of pixel memory");
        if (!result.Indexed)
            stored -= frame.Area() * 4; // the picture is dropped again
        frame.Present = true;
        frame.Pixels.assign(frame.Area(), 0);
        // Takes canvas coordinates, which must lie inside box.
        const auto at = [&](int x, int y) -> uint8_t & {
            return frame.Pixels[size_t(y - box.Top) * frame.Width + size_t(x - box.Left)];
        };
        if (result.Indexed) {
            for (const TAseCel *cel : DrawingOrder(source)) {
                if (!include(cel->Layer))
                    continue;
                const TAseLayer &layer = d.Layers[size_t(cel->Layer)];
                opacityIgnored = opacityIgnored || cel->Opacity != 255 || (d.LayerOpacityValid && layer.Opacity != 255);
                blendIgnored = blendIgnored || layer.BlendMode != 0;
                const TBox part = CelBox(*cel, d.Width, d.Height);
                const bool background = layer.Flags & AseLayerBackground;
                for (int y = part.Top; y < part.Bottom; ++y)
                    for (int x = part.Left; x < part.Right; ++x) {
                        const uint8_t v = (*cel->Pixels)[size_t(y - cel->Y) * size_t(cel->Width) + size_t(x - cel->X)];
                        // Skipping leaves what a lower cel drew; other pixels overwrite it, as
                        // indices can't be blended.
                        if (v == d.TransparentIndex && !background)
                            continue;
                        // Index 0 is the sprite's transparent one. With transparent index 5, a
                        // drawn 0 is stored as 0 and counted for the warning, while a 5 on a
                        // background layer becomes 0.
                        if (v == 0 && d.TransparentIndex != 0)
                            ++zeroDrawn;
                        at(x, y) = v == d.TransparentIndex ? 0 : v;
                    }
            }
        } else {
            for (const TAseCel *cel : DrawingOrder(source))
                blendIgnored = blendIgnored || (include(cel->Layer) && d.Layers[size_t(cel->Layer)].BlendMode != 0);
            picture.SetSize(frame.Width, frame.Height);
            Composite(d, source, include, box, picture);
            for (int y = box.Top; y < box.Bottom; ++y)
                for (int x = box.Left; x < box.Right; ++x) {
                    const uint8_t *p = picture.Pixel(x - box.Left, y - box.Top);
                    // A sprite pixel is either drawn or not, so alpha 127 stays index 0 and 128 is
                    // drawn. Shadow pixels all take ShadowFrameIndex whatever their colour, and so
                    // don't count in Mapping.
                    if (p[3] >= 128)
                        at(x, y) = shadow ? ShadowFrameIndex : mapper->Map(RGBTriple(p[0], p[1], p[2]), result.Mapping);
                }
        }
    };
    // Bodies fill the first half and shadows the second: with 4 file frames, the shadow of frame 1
    // becomes sprite frame 5.
    for (int f = 0; f < frames; ++f) {
        build(f, f, isBody, false);
        if (result.ShadowLayer)
            build(
                f, frames + f, [&](int layer) { return layer == shadowLayer; }, true);
    }
    if (zeroDrawn > 0)
        result.Warnings.push_back(std::to_string(zeroDrawn) + " pixels drawn in index 0, which the file does not "
                                                              "treat as transparent, became transparent");
    if (opacityIgnored)
        result.Warnings.emplace_back("cel and layer opacity change nothing of indexed pixels: they were taken whole");
    if (blendIgnored)
        result.Warnings.emplace_back(result.Indexed
                                         ? "blend modes change nothing of indexed pixels: layers were drawn over each "
                                           "other"
                                         : "layers of blend modes other than normal were drawn as normal layers");
    if (!result.Indexed && result.Mapping.NearestPixels > 0)
        result.Warnings.push_back(std::to_string(result.Mapping.NearestPixels) +
                                  " pixels had no exact colour in the palette and took the nearest one");
    return result;
}

// Composites the shown layers of each frame onto a full canvas, a visible Shadow layer among them
// like any other.
std::vector<TPNGImage> AsepriteFramePictures(const TAseDocument &d, uint64_t pixelLimit)
{
    // Four bytes a pixel for each frame, tested before any picture is allocated because all of
    // them are held at once.
    CheckPixelMemory(uint64_t(d.Frames.size()) * 4, d.Width, d.Height, pixelLimit, "Aseprite frames");
    const std::vector<bool> shown = AseLayersShown(d);
    std::vector<TPNGImage> pictures(d.Frames.size());
    for (size_t f = 0; f < d.Frames.size(); ++f) {
        pictures[f].SetSize(d.Width, d.Height);
        const TBox canvas{0, 0, d.Width, d.Height};
        Composite(
            d, d.Frames[f], [&](int layer) { return bool(shown[size_t(layer)]); }, canvas, pictures[f]);
    }
    return pictures;
}

} // namespace korvane
