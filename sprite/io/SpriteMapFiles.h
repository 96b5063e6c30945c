// SPDX-License-Identifier: MIT
// Sprite maps as files: the export of a sprite or a sprite file to a BMP or
// palette PNG sprite map, and the import of one (SpriteMap.h holds the grid,
// the names and the cutting on values).
#pragma once

#include "Bitmap.h"
#include "DisplaySettings.h"
#include "SHP.h"
#include "SpriteMap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace korvane {

// --- export --------------------------------------------------------------------

// Writes sheet as a BMP or palette PNG file, replacing any file of that name
// through WriteFileReplacing. Throws the writers' errors.
void WriteSpriteMapFile(const TBitmap8 &sheet, const std::string &path, TSheetFormat format);

// The whole export: builds the sprite map of sprite and writes it under
// chosen with its extension replaced by the sprite's SpriteMapSuffix. Returns
// the name written. Fails like MakeSpriteMap and WriteSpriteMapFile; nothing
// is written then.
std::string ExportSpriteMap(const TSHP &sprite, const std::string &chosen, TSheetFormat format,
                            uint64_t pixelLimit = DefaultPixelMemoryLimit);

// The export of a sprite file: loads it (pixelLimit the load's limit), gives
// it its palette as a viewer would (ApplyDisplaySettings with a renderer of
// its own: the palette file, else the embedded palette, else the automatic
// choice for the game and sprite type) and writes its sprite map into folder,
// named after the file without its extension plus the suffix. Returns the
// name written. A file no reader accepts is an ESpriteError; the palette's
// and the export's errors pass through.
std::string ExportSpriteMapFile(const std::string &spriteFile, const std::string &folder, TSheetFormat format,
                                const TDisplaySettings &settings, uint64_t pixelLimit = DefaultPixelMemoryLimit);

// --- import --------------------------------------------------------------------

// Reads a sprite map held in bytes: a BMP (ReadBMP) or a PNG (ReadIndexedPNG),
// told apart by their first bytes. False for a picture that is not 8-bit
// (palette); EImageError for bytes that are neither picture; EMemoryLimit.
bool ReadSpriteMap(std::span<const uint8_t> bytes, TBitmap8 &sheet, uint64_t pixelLimit = DefaultPixelMemoryLimit);
// The same for a file. EFileError naming the file and the reason when it
// can't be read or is not a readable picture; EMemoryLimit naming the file.
bool LoadSpriteMapFile(const std::string &path, TBitmap8 &sheet, uint64_t pixelLimit = DefaultPixelMemoryLimit);

// korvane-cli's import: the values that override what the file name says.
struct TSpriteMapImportOptions {
    std::optional<int> FrameWidth;
    std::optional<int> FrameHeight;
    std::optional<int> FrameCount;
    TCompression Compression = cmAuto; // the TS/RA2 writer's mode
    // The limit of the picture's pixels and of the frames' stored pixels.
    uint64_t PixelMemoryLimit = DefaultPixelMemoryLimit;
};

// Reads a sprite map from bytes, presets the values as the import dialog does
// (SpriteMapPreset, from name's ending), applies the options and cuts the
// sprite. ESpriteError(NotEightBitMessage) for a picture that is not 8-bit;
// ESpriteError naming the numbers when the frames don't fit; the reader's
// errors, naming name.
TSHP SpriteFromSpriteMapBytes(std::span<const uint8_t> bytes, const std::string &name,
                              const TSpriteMapImportOptions &options);

// Loads the sprite map file, cuts it as SpriteFromSpriteMapBytes does and
// saves the sprite as a TS/RA2 SHP file at output (SaveToFile with
// options.Compression). EFileError, before anything is read, when output is
// the sprite map file itself (IsSameFile); the errors of
// SpriteFromSpriteMapBytes and the writer's. Nothing is written when anything
// fails.
void ImportSpriteMapFile(const std::string &sheetFile, const std::string &output,
                         const TSpriteMapImportOptions &options);

} // namespace korvane
