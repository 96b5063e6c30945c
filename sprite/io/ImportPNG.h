// SPDX-License-Identifier: MIT
// A new sprite built from PNG pictures, one a frame: palette PNGs keep their
// indices, true-colour PNGs are mapped onto the sprite's palette. The
// counterpart of the png and png8 frame exports; shared by korvane-cli and
// the tests.
#pragma once

#include "Bitmap.h"
#include "PNGHelpers.h"
#include "SHP.h"
#include "TDSave.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// One picture read for import: a palette picture (its indices and colour
// table) or a true-colour one (8-bit RGBA).
struct TImportPicture {
    std::string Name; // the file, for messages
    bool Indexed = false;
    TBitmap8 Indices; // when Indexed
    TPNGImage RGBA;   // otherwise
    int Width() const { return Indexed ? Indices.Width : RGBA.Width; }
    int Height() const { return Indexed ? Indices.Height : RGBA.Height; }
};

// Reads a PNG file held in bytes (any kind libpng reads): a palette image as
// its indices (ReadIndexedPNG), any other as RGBA (LoadPNGBytes). EFileError
// naming name and the reason for bytes that are no readable PNG;
// EMemoryLimit for pictures whose pixels pass pixelLimit.
TImportPicture ReadImportPicture(std::span<const uint8_t> bytes, const std::string &name,
                                 uint64_t pixelLimit = DefaultPixelMemoryLimit);
// The same for a file.
TImportPicture LoadImportPicture(const std::string &path, uint64_t pixelLimit = DefaultPixelMemoryLimit);

// The PNG files of a folder (".png" in any letter case, not folders), in
// natural order (NaturalLess), as paths below folder. EFileError when the
// folder can't be listed.
std::vector<std::string> PNGFilesInFolder(const std::string &folder);

// The picture files that paths name, in order: a folder gives its PNG files
// (PNGFilesInFolder), anything else is taken as a file. ESpriteError for a
// folder without PNG files; EFileError for one that can't be listed.
std::vector<std::string> PNGFilesOf(const std::vector<std::string> &paths);

struct TPNGImportOptions {
    TGame Game = TS;
    TSpriteType SpriteType = stUnit;
    // A palette for the sprite instead of the pictures' own; true-colour
    // pictures are mapped onto it.
    std::optional<TPalette> Palette;
    // Where the automatic palette choice looks (a folder with TD/, RA1/, TS/,
    // RA2/ below it); empty: the default palette folder.
    std::string PaletteFolder;
    // A canvas the frames are placed in at the top left; none: every frame
    // must have the same size, which becomes the canvas.
    std::optional<int> CanvasWidth;
    std::optional<int> CanvasHeight;
    // The most memory the frames' stored pixels (and each picture read) may
    // take; more fails with EMemoryLimit.
    uint64_t PixelMemoryLimit = DefaultPixelMemoryLimit;
};

struct TPNGImportResult {
    TSHP Sprite;
    std::vector<std::string> Warnings; // one sentence each
};

// Builds a sprite of frames.size() + shadows.size() frames: the pictures of
// frames, then those of shadows as the second half (shadows is empty or of the
// same count as frames). Every frame is cropped to its non-zero pixels: its
// box and stored pixels are those of the picture's non-zero indices (an empty
// box for a picture of index 0 only); no frame holds a whole canvas.
//
// The palette: options.Palette when given; otherwise the colour table of the
// first palette picture (then the sprite's embedded palette); otherwise the
// automatic choice for the game and sprite type. Palette pictures keep their
// indices as stored (a warning names those whose colour table differs from
// the sprite's palette). In a true-colour picture a pixel of alpha 0 becomes
// index 0; a translucent pixel (alpha 1 to 254) the shadow index (1 in a
// shadow frame, IsShadowFrame: the second half of a TS/RA2 unit or building;
// the transparent-shadow index 4 in a TD/RA1 sprite);
// any other pixel the lowest index from 1 to 255 whose palette colour is
// exactly its colour, or the nearest one (least squared RGB distance) and a
// warning counting such pixels.
//
// Game and SpriteType from options. ESpriteError for no pictures, a shadow
// count that differs, pictures of different sizes without a canvas (naming
// the sizes), a picture larger than the canvas, more frames or larger sides
// than a sprite holds; EMemoryLimit when the frames' stored pixels pass
// options.PixelMemoryLimit.
TPNGImportResult SpriteFromPictures(const std::vector<TImportPicture> &frames,
                                    const std::vector<TImportPicture> &shadows, const TPNGImportOptions &options);

// Loads the files (LoadImportPicture with options.PixelMemoryLimit) and builds
// the sprite from them as SpriteFromPictures does. One picture is held at a
// time: every file is read once for the checks (its size, its kind, the
// colour table of the first palette picture; a file that can't be read fails
// here, in order) and once more for its frame (ESpriteError when it no longer
// has the size or kind first read).
TPNGImportResult ImportPNGFiles(const std::vector<std::string> &frames, const std::vector<std::string> &shadows,
                                const TPNGImportOptions &options);

// Writes sprite to path with SaveToFile: in the TS/RA2 layout with the
// writer's compression mode, or, for layout ffTD, in the TD/RA1 layout, its
// frames in tdMode (key frames and XOR deltas by default, or key frames only;
// compression unused). ESpriteError for layout ffNone. Nothing is written
// when it fails.
void SaveImportedSprite(const TSHP &sprite, const std::string &path, TFileFormat layout,
                        TCompression compression = cmAuto, TTDSaveMode tdMode = tdsDeltas);

} // namespace korvane
