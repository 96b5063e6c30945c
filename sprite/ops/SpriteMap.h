// SPDX-License-Identifier: MIT
// Sprite maps: all frames of a sprite in one 8-bit picture, a grid of equal
// cells with the sprite's palette as colour table, and a new sprite cut from
// such a picture. The indices go over unchanged both ways, so a sprite map
// edited in a paint program comes back exactly. The frame size and count
// travel in a fixed ending of the file name. Shared by Korvane's window and
// korvane-cli.
#pragma once

#include "Bitmap.h"
#include "SHP.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// The notice for a picture that is not an 8-bit (palette) picture.
inline constexpr const char *NotEightBitMessage = "Error Image is not 8-Bit. Unable to Import!";

// --- grid and names -------------------------------------------------------------

struct TSpriteMapGrid {
    int Columns = 0;
    int Rows = 0;
    friend bool operator==(const TSpriteMapGrid &, const TSpriteMapGrid &) = default;
};

// The columns and rows of the grid for n frames: both start at the integer
// square root of n; while the cells are too few the rows grow by one and, if
// still too few, the columns. So the rows equal the columns or one more.
// 0 x 0 for n <= 0.
TSpriteMapGrid SpriteMapGrid(int n);

// The picture formats a sprite map is written in.
enum class TSheetFormat { BMP, PNG };
const char *SheetExtension(TSheetFormat format); // ".bmp", ".png"

// The file name ending that carries the geometry: the width and the height as
// decimals padded with "0" to 4 digits, joined by "x", then "-", the frame
// count padded to 6 digits, and the extension: 0060x0048-000032.bmp. A longer
// number is written in full.
std::string SpriteMapSuffix(int width, int height, int frameCount, TSheetFormat format = TSheetFormat::BMP);

// chosen with its extension (from the last "." of its file name part on)
// replaced by suffix; a file name part without a dot gets suffix appended.
// Only "/" separates folders.
std::string ReplaceSpriteMapExtension(const std::string &chosen, const std::string &suffix);

// --- reading the geometry back ---------------------------------------------------

// The frame width, frame height and frame count used to cut a sprite map.
struct TSpriteMapFrames {
    int FrameWidth = 0;
    int FrameHeight = 0;
    int FrameCount = 0;
    friend bool operator==(const TSpriteMapFrames &, const TSpriteMapFrames &) = default;
};

// A whole decimal integer: an optional sign and digits only, within the range
// of int. False (value unchanged) for anything else, "" included.
bool ReadInteger(std::string_view text, int &value);

// Overrides the values from the ending of name (a file name without folder):
// when its last 20 characters have "x" 5th and "-" 10th, characters 1 to 4
// give the frame width, 6 to 9 the frame height and 11 to 16 the frame count,
// each only when it reads as an integer (ReadInteger). Characters 17 to 20
// (the extension) are not looked at. Any other name changes nothing.
void ReadSpriteMapSuffix(std::string_view name, TSpriteMapFrames &frames);

// The values a sprite map opens with: one frame of the whole picture, then
// what the ending of fileName's file name part says.
TSpriteMapFrames SpriteMapPreset(const TBitmap8 &sheet, const std::string &fileName);

// Why the frames can't be cut from a picture of sheetWidth x sheetHeight, or
// "" when they can: the frame width must lie between 1 and the picture's width
// (at least one whole column), the frame height between 1 and 65535 (as the
// width, the most a sprite canvas has), the count be at least 1, and the rows
// the frames need, (count - 1) div columns + 1, times the frame height must
// be no more than the picture's height. Columns = sheetWidth div frame width;
// cells right of the last whole column are never used.
std::string SpriteMapFramesProblem(int sheetWidth, int sheetHeight, const TSpriteMapFrames &frames);
// Whether every counted frame lies inside the picture (the problem is "").
bool FramesFit(int sheetWidth, int sheetHeight, const TSpriteMapFrames &frames);

// The cell of frame index (from 0): column index mod columns, row index div
// columns, FrameWidth x FrameHeight pixels. Frames run left to right, then
// top to bottom. An empty bitmap when the width, height or index is below 1
// (0 for the index) or the cell does not lie wholly inside the sheet;
// otherwise the cell's pixels with the sheet's colour table.
TBitmap8 SpriteMapCell(const TBitmap8 &sheet, const TSpriteMapFrames &frames, int index);

// --- export --------------------------------------------------------------------

// The sprite map of a sprite: SpriteMapGrid(FrameCount) cells of the canvas
// size, frame i copied index for index into column i mod columns, row i div
// columns; the other cells and frames without pixels stay index 0. The colour
// table is the sprite's Palette. Only the picture is allocated (no canvas of
// a frame). ESpriteError for a sprite with no frames or a canvas without area
// (nothing to draw); EMemoryLimit when the picture would pass pixelLimit.
TBitmap8 MakeSpriteMap(const TSHP &sprite, uint64_t pixelLimit = DefaultPixelMemoryLimit);

// --- import --------------------------------------------------------------------

// A new sprite cut from sheet: frames.FrameCount frames on a canvas of
// FrameWidth x FrameHeight, frame i taking the cell of SpriteMapCell index for
// index, its box cropped to its non-zero pixels (CropFrame: an empty box for a
// frame of index 0 only) and only the box's pixels stored; one cell is copied
// at a time. Game TS, sprite type "Unit", the sheet's colour table as embedded
// palette. ESpriteError with SpriteMapFramesProblem when the frames don't fit
// the sheet; EMemoryLimit when the frames' stored pixels pass pixelLimit.
TSHP SpriteFromSpriteMap(const TBitmap8 &sheet, const TSpriteMapFrames &frames,
                         uint64_t pixelLimit = DefaultPixelMemoryLimit);

// The name a sprite cut from a sprite map file goes by (a window's title, its
// first save): the file name part of sheetFileName with its extension
// replaced by ".shp" ("dir/walk0032x0040-000010.bmp" ->
// "walk0032x0040-000010.shp").
std::string SpriteMapSpriteName(const std::string &sheetFileName);

} // namespace korvane
