// SPDX-License-Identifier: MIT
#include "ImportPNG.h"
#include "NearestColour.h"

#include "Codecs.h"
#include "DataFolder.h"
#include "Errors.h"
#include "GamePalettes.h"
#include "IndexedPNG.h"
#include "NaturalOrder.h"
#include "PNGFile.h"
#include "Palette.h"
#include "Render.h"
#include "Save.h"
#include "Stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <unordered_map>

namespace korvane {

// Turns PNG files, or pictures already read, into one sprite: palette pictures keep their indices,
// true-colour pixels are mapped to the sprite's palette. Both entry points first collect the shape
// of every picture and the first colour table, then hand BuildSprite a callback that gives the
// pixels picture by picture. BuildSprite checks the shapes, chooses the palette, then fills and
// crops the frames in order, sharing one TColourMapper. Shadow frames follow the normal ones in a
// single list, and that order must be the same in the shapes and the callback.
TImportPicture ReadImportPicture(std::span<const uint8_t> bytes, const std::string &name, uint64_t pixelLimit)
{
    TImportPicture picture;
    picture.Name = name;
    try {
        // A false return is no error: it means the PNG is not a palette picture, and the same
        // bytes are then decoded as RGBA.
        picture.Indexed = ReadIndexedPNG(bytes, picture.Indices, pixelLimit);
    } catch (const EImageError &e) {
        throw EFileError("Cannot read PNG file \"" + name + "\". " + e.what());
    } catch (const EMemoryLimit &e) {
        // The reader sees only bytes, so the name is added here. The limit keeps its own exception
        // type, so that a caller can tell it from an unreadable file.
        throw EMemoryLimit("Cannot read PNG file \"" + name + "\". " + e.what());
    }
    if (!picture.Indexed)
        picture.RGBA = LoadPNGBytes(bytes, name, pixelLimit);
    return picture;
}

TImportPicture LoadImportPicture(const std::string &path, uint64_t pixelLimit)
{
    return ReadImportPicture(ReadFileBytes(path), path, pixelLimit);
}

// Nothing is sorted here: the order ListFolder gives becomes the frame order. Folders inside the
// folder are not entered.
std::vector<std::string> PNGFilesInFolder(const std::string &folder)
{
    std::vector<std::string> files;
    for (const TFolderEntry &entry : ListFolder(folder)) {
        // Without the length test, size() - 4 would wrap round for a name such as "a.b" and substr
        // would throw.
        if (entry.IsFolder || entry.Name.size() < 4)
            continue;
        std::string ext = entry.Name.substr(entry.Name.size() - 4);
        // The unsigned char parameter matters: tolower is undefined for the negative values a
        // plain char can have in a UTF-8 name.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == ".png")
            files.push_back(WithTrailingSeparator(folder) + entry.Name);
    }
    return files;
}

// Folders are expanded where they stand, so the order of paths is the frame order, and a path
// given twice gives its frames twice.
std::vector<std::string> PNGFilesOf(const std::vector<std::string> &paths)
{
    std::vector<std::string> files;
    for (const std::string &path : paths) {
        std::error_code ec;
        // With the error code form, a path that can't be examined counts as no folder and is kept
        // as a file, so its error comes when it is read.
        if (std::filesystem::is_directory(path, ec)) {
            const std::vector<std::string> found = PNGFilesInFolder(path);
            if (found.empty())
                throw ESpriteError("The folder \"" + path + "\" holds no PNG files.");
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(path);
        }
    }
    return files;
}

namespace {

std::string SizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Maps true-colour pixels onto a palette, remembering every colour looked up.
class TColourMapper {
public:
    explicit TColourMapper(const TPalette &palette) : m_palette(palette) {}

    // The index of an opaque colour (0x00RRGGBB); counts a colour the palette
    // does not hold exactly.
    uint8_t Map(uint32_t colour)
    {
        // Inexact counts pixels, not colours: a missing colour met in 10 pixels adds 10, one after
        // the search below and nine from here.
        if (const auto found = m_known.find(colour); found != m_known.end()) {
            if (!found->second.Exact)
                ++Inexact;
            return found->second.Index;
        }
        // 0x00102030 splits into r 0x10, g 0x20 and b 0x30; the casts cut off the higher bits.
        const auto r = uint8_t(colour >> 16), g = uint8_t(colour >> 8), b = uint8_t(colour);
        const uint8_t best = NearestPaletteIndex(m_palette, r, g, b);
        const TRGB &p = m_palette[best];
        const bool exact = p.R == r && p.G == g && p.B == b;
        m_known.emplace(colour, TEntry{best, exact});
        if (!exact)
            ++Inexact;
        return best;
    }

    uint64_t Inexact = 0; // pixels mapped to a nearest colour

private:
    struct TEntry {
        uint8_t Index;
        bool Exact;
    };
    // A reference, so the palette must outlive the mapper. It must not change either, since
    // m_known keeps answers worked out from it.
    const TPalette &m_palette;
    std::unordered_map<uint32_t, TEntry> m_known;
};

// The index of a translucent pixel: the shadow index of the frame, or 0 when
// the sprite has none (the pixel is then mapped by its colour).
uint8_t TranslucentIndex(TGame game, bool shadowFrame)
{
    if (shadowFrame)
        return ShadowFrameIndex;
    // A game beyond the table gives 0 instead of a read past its end; PictureIndices takes 0 as
    // having no shadow index.
    return ToIndex(game) < GameCount ? ShadowIndexByGame[ToIndex(game)] : 0;
}

// The picture's indices, picture width x height bytes: what the frame's box
// at the top left of the canvas holds before it is cropped. Counts in
// inexact how many of its pixels got a nearest colour.
std::vector<uint8_t> PictureIndices(const TImportPicture &picture, TColourMapper &mapper, uint8_t translucent,
                                    uint64_t &inexact)
{
    // The mapper counts across all frames, so this picture's share is a difference: 120 before and
    // 150 after give 30.
    const uint64_t before = mapper.Inexact;
    const auto width = static_cast<size_t>(picture.Width());
    // Both sides are size_t before they are multiplied, since 65535 x 65535 does not fit an int.
    std::vector<uint8_t> indices(width * static_cast<size_t>(picture.Height()));
    for (int y = 0; y < picture.Height(); ++y) {
        uint8_t *to = indices.data() + static_cast<size_t>(y) * width;
        if (picture.Indexed) {
            // Indices are copied without a look at their colours; BuildSprite only warns when the
            // colour tables differ.
            std::memcpy(to, picture.Indices.Row(y), width);
            continue;
        }
        const uint8_t *from = picture.RGBA.Row(y);
        for (size_t x = 0; x < width; ++x, from += 4) {
            // Alpha 0 gives index 0 whatever the colour, and alpha 1 to 254 gives the shadow
            // index; neither counts as inexact. Without a shadow index a translucent pixel is
            // mapped like an opaque one, its alpha ignored.
            if (from[3] == 0)
                to[x] = 0;
            else if (from[3] != 255 && translucent != 0)
                to[x] = translucent;
            else
                to[x] = mapper.Map((uint32_t(from[0]) << 16) | (uint32_t(from[1]) << 8) | from[2]);
        }
    }
    inexact = mapper.Inexact - before;
    return indices;
}

// All 256 entries are compared, so a difference in an entry that no pixel uses counts too.
bool SameColours(const TBitmap8 &bitmap, const TPalette &palette)
{
    for (size_t i = 0; i < 256; ++i)
        if (bitmap.Colours[i] != RGBToColour(palette[i]))
            return false;
    return true;
}

} // namespace

namespace {

// What the checks and the palette choice need of a picture, without its
// pixels.
struct TPictureShape {
    std::string Name;
    bool Indexed = false;
    int Width = 0;
    int Height = 0;
};

TPictureShape ShapeOf(const TImportPicture &picture)
{
    // Filled by position: the order must follow the members of TPictureShape, and swapped sizes
    // would still compile.
    return {picture.Name, picture.Indexed, picture.Width(), picture.Height()};
}

// Builds the sprite of the pictures that shapes describe (frameCount frames,
// then shadowCount shadow frames); picture(i) gives picture i with its pixels,
// one at a time. colours is the colour table of the first palette picture.
TPNGImportResult BuildSprite(size_t frameCount, size_t shadowCount, const std::vector<TPictureShape> &all,
                             const std::optional<std::array<uint32_t, 256>> &colours,
                             const std::function<const TImportPicture &(size_t)> &picture,
                             const TPNGImportOptions &options)
{
    // Must come first: all.front() below needs at least one picture.
    if (frameCount == 0)
        throw ESpriteError("There are no pictures to make frames of.");
    // No shadows at all is allowed. Otherwise the list must split into equal halves: 8 frames and
    // 8 shadows make entries 0 to 7 and 8 to 15.
    if (shadowCount != 0 && shadowCount != frameCount)
        throw ESpriteError("There are " + std::to_string(frameCount) + " frames but " + std::to_string(shadowCount) +
                           " shadow frames; the counts must be equal.");
    if (ToIndex(options.Game) >= GameCount || ToIndex(options.SpriteType) >= SpriteTypeCount)
        throw ESpriteError("The game or sprite type is out of range.");
    // Shadow frames count towards the limit too, so a sprite with shadows has room for half as
    // many normal frames.
    if (all.size() > size_t(TSMaxFrames))
        throw ESpriteError(std::to_string(all.size()) + " frames are more than a sprite holds (" +
                           std::to_string(TSMaxFrames) + ").");

    int width = all.front().Width, height = all.front().Height;
    // A canvas counts only when both sides are given; pictures may then be smaller than it.
    // Otherwise all must have the size of the first.
    if (options.CanvasWidth && options.CanvasHeight) {
        width = *options.CanvasWidth;
        height = *options.CanvasHeight;
        for (const TPictureShape &p : all)
            if (p.Width > width || p.Height > height)
                throw ESpriteError("\"" + p.Name + "\" of " + SizeText(p.Width, p.Height) +
                                   " pixels does not fit the canvas of " + SizeText(width, height) + ".");
    } else {
        for (const TPictureShape &p : all)
            if (p.Width != width || p.Height != height)
                throw ESpriteError("The pictures differ in size: \"" + all.front().Name + "\" is " +
                                   SizeText(width, height) + ", \"" + p.Name + "\" is " + SizeText(p.Width, p.Height) +
                                   ". A canvas size places them at its top left.");
    }
    // No picture is larger than the canvas at this point, so this also keeps the uint16_t casts of
    // the frame sizes below from cutting them.
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        throw ESpriteError("A canvas of " + SizeText(width, height) + " pixels is outside 1 to 65535 a side.");

    TPNGImportResult result;
    TSHP &sprite = result.Sprite;
    sprite.Game = options.Game;
    sprite.SpriteType = options.SpriteType;
    // The caller's palette wins, then the colour table of the first palette picture, then a game
    // palette.
    if (options.Palette) {
        sprite.Palette = *options.Palette;
        sprite.EmbeddedPalette = false;
    } else if (colours) {
        sprite.SetPaletteFromColours(colours->data());
    } else {
        // Only the sprite and a folder are passed, so Game and SpriteType have to be set before
        // this call.
        ChooseGamePalette(sprite, options.PaletteFolder.empty() ? DefaultPaletteFolder()
                                                                : WithTrailingSeparator(options.PaletteFolder));
    }
    // Every frame exists (and so IsShadowFrame knows the halves) before the
    // first is filled; each holds only its cropped box.
    sprite.Width = width;
    sprite.Height = height;
    sprite.Frames.resize(all.size());

    // Made only after the palette is chosen, because it remembers results. One mapper for all
    // frames means each different colour is searched for once an import.
    TColourMapper mapper(sprite.Palette);
    uint64_t inexactPixels = 0, storedPixels = 0;
    int inexactFrames = 0;
    std::vector<std::string> otherPalettes;
    for (size_t i = 0; i < all.size(); ++i) {
        // Valid only until the next call of picture: ImportPNGFiles loads every file into the same
        // object.
        const TImportPicture &source = picture(i);
        // The checks above saw only the shapes, and ImportPNGFiles reads each file a second time.
        // A file whose kind or size is now different has to stop here, before its pixels go into a
        // frame.
        if (ShapeOf(source).Indexed != all[i].Indexed || source.Width() != all[i].Width ||
            source.Height() != all[i].Height)
            throw ESpriteError("\"" + all[i].Name + "\" changed while it was read.");
        const int f = static_cast<int>(i);
        if (source.Indexed && !SameColours(source.Indices, sprite.Palette))
            otherPalettes.push_back(source.Name);
        uint64_t inexact = 0;
        TSHPFrame &frame = sprite.GetFrame(f);
        frame.Pixels = PictureIndices(source, mapper, TranslucentIndex(options.Game, sprite.IsShadowFrame(f)), inexact);
        // The box starts as the whole picture, matching the size of Pixels, before CropFrame
        // reduces it.
        frame.X = frame.Y = 0;
        frame.Width = static_cast<uint16_t>(source.Width());
        frame.Height = static_cast<uint16_t>(source.Height());
        frame.Present = true;
        if (inexact > 0) {
            inexactPixels += inexact;
            ++inexactFrames;
        }
        sprite.CropFrame(f);
        // Gives back the room the crop freed; otherwise a small box could go on holding a whole
        // picture's memory, which storedPixels would not show.
        frame.Pixels.shrink_to_fit();
        // The limit applies to the sum of the cropped frames, checked after each one. With a limit
        // of 1000, frames of 400, 400 and 300 pixels fail at the third, with 1100.
        storedPixels += frame.Pixels.size();
        if (storedPixels > options.PixelMemoryLimit)
            throw EMemoryLimit("The pictures' frames need more than the limit of " +
                               std::to_string(options.PixelMemoryLimit >> 20) + " MiB of pixel memory");
    }
    if (inexactPixels > 0)
        result.Warnings.push_back(std::to_string(inexactPixels) + " pixel" + (inexactPixels == 1 ? "" : "s") + " in " +
                                  std::to_string(inexactFrames) + " frame" + (inexactFrames == 1 ? "" : "s") +
                                  " had colours the palette does not hold; they got the nearest palette colour.");
    if (!otherPalettes.empty())
        result.Warnings.push_back(std::to_string(otherPalettes.size()) + " palette picture" +
                                  (otherPalettes.size() == 1 ? "" : "s") + " (the first \"" + otherPalettes.front() +
                                  "\") have another colour table than the sprite's palette; their indices were kept.");
    return result;
}

} // namespace

TPNGImportResult SpriteFromPictures(const std::vector<TImportPicture> &frames,
                                    const std::vector<TImportPicture> &shadows, const TPNGImportOptions &options)
{
    std::vector<TPictureShape> shapes;
    shapes.reserve(frames.size() + shadows.size());
    std::optional<std::array<uint32_t, 256>> colours;
    // Frames go before shadows, which sets the list order and also whose colour table is taken: a
    // shadow's table is used only when no normal frame is a palette picture.
    for (const std::vector<TImportPicture> *group : {&frames, &shadows})
        for (const TImportPicture &p : *group) {
            shapes.push_back(ShapeOf(p));
            if (p.Indexed && !colours)
                colours = p.Indices.Colours;
        }
    // With 3 frames and 3 shadows, index 4 is shadows[1]. The written return type is needed:
    // without it the lambda would return a copy, and the reference BuildSprite gets would refer to
    // a destroyed object.
    const auto picture = [&](size_t i) -> const TImportPicture & {
        return i < frames.size() ? frames[i] : shadows[i - frames.size()];
    };
    return BuildSprite(frames.size(), shadows.size(), shapes, colours, picture, options);
}

TPNGImportResult ImportPNGFiles(const std::vector<std::string> &frames, const std::vector<std::string> &shadows,
                                const TPNGImportOptions &options)
{
    // Every file is read twice, one picture at a time: first for its shape
    // (all the checks come before any frame is made), then for its pixels.
    std::vector<std::string> files = frames;
    files.insert(files.end(), shadows.begin(), shadows.end());
    std::vector<TPictureShape> shapes;
    shapes.reserve(files.size());
    std::optional<std::array<uint32_t, 256>> colours;
    for (const std::string &file : files) {
        // Lives for one round of the loop, so only the shape and perhaps the colour table outlast
        // it, not the pixels.
        const TImportPicture p = LoadImportPicture(file, options.PixelMemoryLimit);
        shapes.push_back(ShapeOf(p));
        if (p.Indexed && !colours)
            colours = p.Indices.Colours;
    }
    TImportPicture current;
    const auto picture = [&](size_t i) -> const TImportPicture & {
        // Empties the old picture before the next is loaded; assigning directly would hold the
        // pixels of two pictures at once.
        current = TImportPicture{};
        current = LoadImportPicture(files[i], options.PixelMemoryLimit);
        return current;
    };
    return BuildSprite(frames.size(), shadows.size(), shapes, colours, picture, options);
}

void SaveImportedSprite(const TSHP &sprite, const std::string &path, TFileFormat layout, TCompression compression,
                        TTDSaveMode tdMode)
{
    TSaveOptions options;
    options.Layout = layout;
    options.Compression = compression;
    options.TDMode = tdMode;
    // The false return is made an exception, so a normal return means the sprite was written.
    if (!SaveToFile(sprite, path, options))
        throw ESpriteError("\"" + path + "\" was not written");
}

} // namespace korvane
