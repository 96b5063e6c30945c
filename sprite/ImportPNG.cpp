// SPDX-License-Identifier: MIT
#include "ImportPNG.h"

#include "Errors.h"
#include "IndexedPNG.h"
#include "NaturalOrder.h"
#include "Render.h"
#include "Stream.h"
#include "TDEncode.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace korvane {

// Turns PNG pictures into the frames of one palette sprite and saves that sprite. ImportPNGFiles
// reads its files into TImportPicture values, which hold either palette indices with their colour
// table or RGBA pixels, and hands them to SpriteFromPictures. That checks counts and sizes before
// it creates the sprite, settles the palette, and only then fills the frames, since a single
// TColourMapper matches RGBA pixels against that palette. Problems that stop the import are
// thrown; colour mismatches become warnings in the result.
TImportPicture ReadImportPicture(std::span<const uint8_t> bytes, const std::string &name)
{
    TImportPicture picture;
    picture.Name = name;
    try {
        picture.Indexed = ReadIndexedPNG(bytes, picture.Indices);
    } catch (const EImageError &e) {
        // An image error becomes a file error here, while a memory limit keeps its own type below,
        // so callers can still tell the two apart.
        throw EFileError("Cannot read PNG file \"" + name + "\". " + e.what());
    } catch (const EMemoryLimit &e) {
        throw EMemoryLimit("Cannot read PNG file \"" + name + "\". " + e.what());
    }
    // A false result is not an error: the same bytes are decoded again as RGBA, and Indexed later
    // tells PlacePicture which buffer to read.
    if (!picture.Indexed)
        picture.RGBA = LoadPNGBytes(bytes, name);
    return picture;
}

TImportPicture LoadImportPicture(const std::string &path)
{
    return ReadImportPicture(ReadFileBytes(path), path);
}

std::vector<std::string> PNGFilesInFolder(const std::string &folder)
{
    std::vector<std::string> files;
    for (const TFolderEntry &entry : ListFolder(folder)) {
        if (entry.IsFolder || entry.Name.size() < 4)
            continue;
        std::string ext = entry.Name.substr(entry.Name.size() - 4);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == ".png")
            files.push_back(WithTrailingSeparator(folder) + entry.Name);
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
        if (const auto found = m_known.find(colour); found != m_known.end()) {
            // A remembered colour still counts, so Inexact is a number of pixels and not of
            // distinct colours: 500 pixels of one unmatched colour add 500.
            if (!found->second.Exact)
                ++Inexact;
            return found->second.Index;
        }
        const int r = int(colour >> 16), g = int((colour >> 8) & 0xFF), b = int(colour & 0xFF);
        // The search starts at 1 because index 0 is the transparent one, so opaque black never
        // turns into a hole even if entry 0 is black. A bestDistance of -1 means that nothing has
        // been compared yet.
        int best = 1, bestDistance = -1;
        for (int i = 1; i < 256; ++i) {
            const TRGB &p = m_palette[static_cast<size_t>(i)];
            // Squared distance, at most 3 * 255 * 255 = 195075. Colour 0x102030 is 16, 32, 48;
            // against an entry of 15, 32, 50 it gives 1 + 0 + 4 = 5. On a tie the lower index
            // stays, as only a smaller distance replaces it.
            const int distance = (p.R - r) * (p.R - r) + (p.G - g) * (p.G - g) + (p.B - b) * (p.B - b);
            if (bestDistance < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
                if (distance == 0)
                    break;
            }
        }
        m_known.emplace(colour, TEntry{static_cast<uint8_t>(best), bestDistance == 0});
        if (bestDistance != 0)
            ++Inexact;
        return static_cast<uint8_t>(best);
    }

    uint64_t Inexact = 0; // pixels mapped to a nearest colour

private:
    struct TEntry {
        uint8_t Index;
        bool Exact;
    };
    // Held by reference, and the results in m_known are not refreshed, so the palette must outlive
    // the mapper and stay unchanged while it is in use.
    const TPalette &m_palette;
    std::unordered_map<uint32_t, TEntry> m_known;
};

// The index of a translucent pixel: the shadow index of the frame, or 0 when
// the sprite has none (the pixel is then mapped by its colour).
uint8_t TranslucentIndex(TGame game, bool shadowFrame)
{
    if (shadowFrame)
        return 1;
    return ToIndex(game) < GameCount ? ShadowIndexByGame[ToIndex(game)] : 0;
}

// Copies picture into the top left of frame's canvas (width wide).
// Returns how many of its pixels got a nearest colour.
uint64_t PlacePicture(const TImportPicture &picture, TSHPFrame &frame, int width, TColourMapper &mapper,
                      uint8_t translucent)
{
    const uint64_t before = mapper.Inexact;
    for (int y = 0; y < picture.Height(); ++y) {
        // Rows are spaced by the canvas width, not the picture's, so a smaller picture leaves the
        // rest of each row as it was. The cast comes before the product because offsets in a 65535
        // x 65535 canvas exceed int.
        uint8_t *to = frame.Pixels.data() + static_cast<size_t>(y) * width;
        if (picture.Indexed) {
            // Indices are copied without a look at their colours, so an indexed picture adds
            // nothing to the inexact count even under another palette.
            std::memcpy(to, picture.Indices.Row(y), static_cast<size_t>(picture.Width()));
            continue;
        }
        const uint8_t *from = picture.RGBA.Row(y);
        for (int x = 0; x < picture.Width(); ++x, from += 4) {
            // Alpha picks the case: 0 gives index 0, 1 to 254 gives the translucent index if there
            // is one, and the rest is matched by colour. With translucent 0, a pixel of alpha 128
            // is mapped as if it were opaque.
            if (from[3] == 0)
                to[x] = 0;
            else if (from[3] != 255 && translucent != 0)
                to[x] = translucent;
            else
                to[x] = mapper.Map((uint32_t(from[0]) << 16) | (uint32_t(from[1]) << 8) | from[2]);
        }
    }
    return mapper.Inexact - before;
}

bool SameColours(const TBitmap8 &bitmap, const TPalette &palette)
{
    for (size_t i = 0; i < 256; ++i)
        if (bitmap.Colours[i] != RGBToColour(palette[i]))
            return false;
    return true;
}

} // namespace

TPNGImportResult SpriteFromPictures(const std::vector<TImportPicture> &frames,
                                    const std::vector<TImportPicture> &shadows, const TPNGImportOptions &options)
{
    if (frames.empty())
        throw ESpriteError("There are no pictures to make frames of.");
    if (!shadows.empty() && shadows.size() != frames.size())
        throw ESpriteError("There are " + std::to_string(frames.size()) + " frames but " +
                           std::to_string(shadows.size()) + " shadow frames; the counts must be equal.");
    if (ToIndex(options.Game) >= GameCount || ToIndex(options.SpriteType) >= SpriteTypeCount)
        throw ESpriteError("The game or sprite type is out of range.");
    // Frames first, shadows after them: the position in this list is the sprite's frame number.
    // With 10 frames and 10 shadows, shadows[2] becomes frame 12.
    std::vector<const TImportPicture *> all;
    all.reserve(frames.size() + shadows.size());
    for (const TImportPicture &p : frames)
        all.push_back(&p);
    for (const TImportPicture &p : shadows)
        all.push_back(&p);
    if (all.size() > size_t(TSMaxFrames))
        throw ESpriteError(std::to_string(all.size()) + " frames are more than a sprite holds (" +
                           std::to_string(TSMaxFrames) + ").");

    int width = all.front()->Width(), height = all.front()->Height();
    // A canvas needs both sides set; with one alone the pictures must still share one size.
    if (options.CanvasWidth && options.CanvasHeight) {
        width = *options.CanvasWidth;
        height = *options.CanvasHeight;
        for (const TImportPicture *p : all)
            if (p->Width() > width || p->Height() > height)
                throw ESpriteError("\"" + p->Name + "\" of " + SizeText(p->Width(), p->Height()) +
                                   " pixels does not fit the canvas of " + SizeText(width, height) + ".");
    } else {
        for (const TImportPicture *p : all)
            if (p->Width() != width || p->Height() != height)
                throw ESpriteError("The pictures differ in size: \"" + all.front()->Name + "\" is " +
                                   SizeText(width, height) + ", \"" + p->Name + "\" is " +
                                   SizeText(p->Width(), p->Height()) + ". A canvas size places them at its top left.");
    }
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        throw ESpriteError("A canvas of " + SizeText(width, height) + " pixels is outside 1 to 65535 a side.");

    TPNGImportResult result;
    auto sprite = std::make_unique<TSHP>();
    sprite->SetGame(options.Game);
    sprite->SetSpriteType(options.SpriteType);
    sprite->SetPaletteFolder(options.PaletteFolder);
    const auto firstIndexed = std::find_if(all.begin(), all.end(), [](const TImportPicture *p) { return p->Indexed; });
    // The palette from the options wins, then the colour table of the first indexed picture, then
    // the automatic choice, which runs after the game, type and folder have been set above.
    if (options.Palette) {
        sprite->SetPalette(reinterpret_cast<const uint8_t *>(options.Palette->data()));
        sprite->EmbeddedPalette = false;
    } else if (firstIndexed != all.end()) {
        sprite->SetPaletteFromColours((*firstIndexed)->Indices.Colours.data());
    } else {
        sprite->ChoosePalette(sprite->PaletteFolder());
    }
    sprite->AddFrames(static_cast<int>(all.size()), width, height);

    // Created only now that the palette is settled, and shared by all frames so that a repeated
    // colour is searched for once.
    TColourMapper mapper(sprite->Palette);
    uint64_t inexactPixels = 0;
    int inexactFrames = 0;
    std::vector<std::string> otherPalettes;
    for (size_t i = 0; i < all.size(); ++i) {
        const TImportPicture &picture = *all[i];
        if (picture.Indexed && !SameColours(picture.Indices, sprite->Palette))
            otherPalettes.push_back(picture.Name);
        const uint64_t inexact =
            PlacePicture(picture, sprite->GetFrame(static_cast<int>(i)), width, mapper,
                         TranslucentIndex(options.Game, sprite->IsShadowFrame(static_cast<int>(i))));
        if (inexact > 0) {
            inexactPixels += inexact;
            ++inexactFrames;
        }
        sprite->CropFrame(static_cast<int>(i));
    }
    if (inexactPixels > 0)
        result.Warnings.push_back(std::to_string(inexactPixels) + " pixel" + (inexactPixels == 1 ? "" : "s") + " in " +
                                  std::to_string(inexactFrames) + " frame" + (inexactFrames == 1 ? "" : "s") +
                                  " had colours the palette does not hold; they got the nearest palette colour.");
    if (!otherPalettes.empty())
        result.Warnings.push_back(std::to_string(otherPalettes.size()) + " palette picture" +
                                  (otherPalettes.size() == 1 ? "" : "s") + " (the first \"" + otherPalettes.front() +
                                  "\") have another colour table than the sprite's palette; their indices were kept.");
    sprite->Compression = options.Compression;
    sprite->Saved = false;
    sprite->FromFile = false;
    result.Sprite = std::move(sprite);
    return result;
}

// Decodes the files before building anything, so one unreadable file ends the import by exception
// with no sprite made. The decoded pictures are all in memory together.
TPNGImportResult ImportPNGFiles(const std::vector<std::string> &frames, const std::vector<std::string> &shadows,
                                const TPNGImportOptions &options)
{
    std::vector<TImportPicture> framePictures, shadowPictures;
    for (const std::string &file : frames)
        framePictures.push_back(LoadImportPicture(file));
    for (const std::string &file : shadows)
        shadowPictures.push_back(LoadImportPicture(file));
    return SpriteFromPictures(framePictures, shadowPictures, options);
}

// Any layout other than ffTD is written as ffTS, which also changes the FileFormat of the caller's
// sprite. A false from SaveToFile becomes an exception, so there is no result to check.
void SaveImportedSprite(TSHP &sprite, const std::string &path, TFileFormat layout)
{
    if (layout == ffTD) {
        SaveTDLayoutFile(sprite, path);
        return;
    }
    sprite.FileFormat = ffTS;
    if (!sprite.SaveToFile(path))
        throw ESpriteError("\"" + path + "\" was not written");
}

} // namespace korvane
