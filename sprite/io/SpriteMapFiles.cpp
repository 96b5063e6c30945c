// SPDX-License-Identifier: MIT
// Sprite map files: the sheet written and read as a BMP or a palette PNG, and
// the exports and imports through them. Apart from the in-memory sprite map
// (SpriteMap.cpp) because the palette PNG sheets need libpng, which a build
// without it (the WebAssembly build) leaves out with this file.
#include "SpriteMapFiles.h"
#include "SpriteMap.h"

#include "BMP.h"
#include "Errors.h"
#include "FileWrite.h"
#include "IndexedPNG.h"
#include "Load.h"
#include "Render.h"
#include "Save.h"

#include <string>
#include <vector>

namespace korvane {

namespace {

// Keeps what follows the last '/', or the whole path when there is none, so "art/tank.shp" gives
// "tank.shp". A path ending in '/' gives an empty name.
std::string SpriteFileNamePart(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// --- export ----------------------------------------------------------------------

void WriteSpriteMapFile(const TBitmap8 &sheet, const std::string &path, TSheetFormat format)
{
    // The writer fills the stream that WriteFileReplacing supplies, so the choice of format stays
    // apart from how the file gets replaced.
    WriteFileReplacing(path, [&](TStream &stream) {
        if (format == TSheetFormat::PNG)
            WriteIndexedPNG(sheet, stream);
        else
            WriteBMP(sheet, stream);
    });
}

std::string ExportSpriteMap(const TSHP &sprite, const std::string &chosen, TSheetFormat format, uint64_t pixelLimit)
{
    // The sheet is built before a name is made or a file is opened, so a sprite that breaks the
    // pixel limit fails with the disk untouched.
    const TBitmap8 sheet = MakeSpriteMap(sprite, pixelLimit);
    std::string target =
        ReplaceSpriteMapExtension(chosen, SpriteMapSuffix(sprite.Width, sprite.Height, sprite.FrameCount(), format));
    WriteSpriteMapFile(sheet, target, format);
    return target;
}

std::string ExportSpriteMapFile(const std::string &spriteFile, const std::string &folder, TSheetFormat format,
                                const TDisplaySettings &settings, uint64_t pixelLimit)
{
    TLoadOptions options;
    options.PixelMemoryLimit = pixelLimit;
    TLoadResult loaded = LoadFromFile(spriteFile, options);
    // An unrecognised file comes back as ffNone rather than as an exception, so it has to be
    // turned into an error here, before the sprite is used.
    if (loaded.Format == ffNone)
        throw ESpriteError(NotSpriteMessage("\"" + spriteFile + "\""));
    TSHP &sprite = loaded.Sprite;
    TRenderer renderer(&sprite, pixelLimit);
    // The palette has to be settled before ExportSpriteMap runs, because the sheet is built from
    // the sprite as it stands at that call.
    ApplyDisplaySettings(sprite, renderer, settings);
    return ExportSpriteMap(sprite, WithTrailingSeparator(folder) + SpriteFileNamePart(spriteFile), format, pixelLimit);
}

bool ReadSpriteMap(std::span<const uint8_t> bytes, TBitmap8 &sheet, uint64_t pixelLimit)
{
    // The content decides the reader, not the file's extension, so a PNG named .bmp is still read
    // as a PNG.
    if (HasPNGSignature(bytes))
        return ReadIndexedPNG(bytes, sheet, pixelLimit);
    // The size test comes first so that an empty or one-byte input falls through to the error
    // below instead of being indexed past its end.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return ReadBMP(bytes, sheet, pixelLimit);
    throw EImageError("It is neither a BMP nor a PNG file.");
}

bool LoadSpriteMapFile(const std::string &path, TBitmap8 &sheet, uint64_t pixelLimit)
{
    // Read outside the try block, so errors from opening or reading the file pass on without a
    // second prefix.
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    try {
        return ReadSpriteMap(bytes, sheet, pixelLimit);
    } catch (const EImageError &e) {
        throw EFileError("Cannot read picture file \"" + path + "\". " + e.what());
    } catch (const EMemoryLimit &e) {
        // Rethrown as the same type, so a caller can still tell a memory limit from an unreadable
        // picture.
        throw EMemoryLimit("Cannot read picture file \"" + path + "\". " + e.what());
    }
}

// --- import ----------------------------------------------------------------------

TSHP SpriteFromSpriteMapBytes(std::span<const uint8_t> bytes, const std::string &name,
                              const TSpriteMapImportOptions &options)
{
    TBitmap8 sheet;
    bool eightBit = false;
    try {
        eightBit = ReadSpriteMap(bytes, sheet, options.PixelMemoryLimit);
    } catch (const EImageError &e) {
        throw EFileError("Cannot read picture file \"" + name + "\". " + e.what());
    } catch (const EMemoryLimit &e) {
        throw EMemoryLimit("Cannot read picture file \"" + name + "\". " + e.what());
    }
    if (!eightBit)
        throw ESpriteError(NotEightBitMessage);
    // The preset comes first and the options are laid over it one by one. With FrameCount alone
    // given, the width and height stay as the preset found them.
    TSpriteMapFrames frames = SpriteMapPreset(sheet, name);
    frames.FrameWidth = options.FrameWidth.value_or(frames.FrameWidth);
    frames.FrameHeight = options.FrameHeight.value_or(frames.FrameHeight);
    frames.FrameCount = options.FrameCount.value_or(frames.FrameCount);
    return SpriteFromSpriteMap(sheet, frames, options.PixelMemoryLimit);
}

void ImportSpriteMapFile(const std::string &sheetFile, const std::string &output,
                         const TSpriteMapImportOptions &options)
{
    // Checked before the sheet is read, since a save to the same file would destroy the source
    // picture.
    if (IsSameFile(sheetFile, output))
        throw EFileError("\"" + output + "\" is the sprite map being imported: writing it would replace the picture");
    // The sprite is complete in memory before SaveToFile is called, so a sheet that can't be read
    // or cut leaves an existing output file as it was.
    const TSHP sprite = SpriteFromSpriteMapBytes(ReadFileBytes(sheetFile), sheetFile, options);
    TSaveOptions save;
    save.Layout = ffTS;
    save.Compression = options.Compression;
    // SaveToFile can also report failure by returning false, which is raised as an error here so
    // that a caller never takes it for success.
    if (!SaveToFile(sprite, output, save))
        throw ESpriteError("\"" + output + "\" was not written");
}

} // namespace korvane
