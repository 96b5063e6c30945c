// SPDX-License-Identifier: MIT
// Sprites as Aseprite documents and back, exactly: an SHP becomes an indexed
// document of its palette (index 0 transparent), one Aseprite frame per
// sprite frame at the animation speed, the canvas and every frame's box kept;
// a TS/RA2 sprite with shadow frames gets its bodies and shadows as two
// layers, "Shadow" under "Body", so that each shadow lies under its body. An
// indexed document comes back with exactly its indices; a true-colour one is
// mapped onto a palette by the palette conversion rule (TTrueColourMapper).
// Shared by korvane-cli, the window and the tests.
#pragma once

#include "Aseprite.h"
#include "PNGHelpers.h"
#include "Repalette.h"
#include "SHP.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The layer names the export writes and the import looks for (the shadow
// layer in any letter case).
inline constexpr const char *AseBodyLayerName = "Body";
inline constexpr const char *AseShadowLayerName = "Shadow";

struct TAsepriteExport {
    TAseDocument Document;
    bool ShadowLayer = false;       // the shadow frames went to a layer of their own
    std::vector<std::string> Notes; // sentences: what the export decided
};

// The document of a sprite. Frame durations are FrameDelays in milliseconds
// at framesPerSecond. With shadow frames (TSHP::HasShadowFrames) and an even
// frame count, document frame i holds sprite frame i on the Body layer and
// frame i + count / 2 on the Shadow layer; otherwise every frame is one frame
// of the Body layer (a note says why an odd count of a sprite with shadow
// frames was not split). A frame with pixels becomes a cel of its box; a frame
// without pixels or with an empty box, none. The sprite's user data text
// records its game, type and whether its palette is embedded
// ("korvane game=TS type=unit palette=file"), which the import reads back.
// ESpriteError for a sprite without frames or canvas area, or one the format
// can't hold.
TAsepriteExport AsepriteFromSprite(const TSHP &sprite, double framesPerSecond);

struct TAsepriteImportOptions {
    // The sprite's game and type; none: those the user data recorded, else
    // TS and unit.
    std::optional<TGame> Game;
    std::optional<TSpriteType> SpriteType;
    // Indexed documents: a palette for the sprite instead of the document's
    // (the indices stay). True colour: the palette the pixels are mapped
    // onto; none: the automatic choice for the game and type in
    // PaletteFolder (empty: the default palette folder).
    std::optional<TPalette> Palette;
    std::string PaletteFolder;
    uint64_t PixelMemoryLimit = DefaultPixelMemoryLimit;
};

struct TAsepriteImport {
    TSHP Sprite;
    bool Indexed = true;
    bool ShadowLayer = false;          // a Shadow layer became the shadow frames
    TTrueColourReport Mapping;         // true colour only
    std::vector<std::string> Warnings; // sentences
};

// The sprite of a document. The layers shown (AseLayersShown) but the shadow
// layer are flattened in their order (the cels of each frame ordered by layer
// index plus z-index), each frame's box the union of its cels on the canvas.
// Indexed: every pixel keeps its index; the document's transparent index is
// 0 of the sprite (when that is not 0, drawn pixels of index 0 become
// transparent, with a warning). True colour (RGBA, grayscale): a pixel of
// alpha 128 or more, after the cel's and layer's opacity, takes its colour's
// index (TTrueColourMapper), the rest are 0; layers are composited with
// normal blending (a warning names other blend modes). Opacity and blend
// modes change nothing of indexed pixels (a warning names them).
// A layer named Shadow (any case) gives the shadow frames, second half of
// the sprite, every drawn pixel the shadow index 1 (indexed: its index as
// stored), also when the layer is hidden; for a game and type without shadow
// frames it is left out with a warning. ESpriteError for a canvas the sprite
// can't hold; EMemoryLimit when the frames pass the limit.
TAsepriteImport SpriteFromAseprite(const TAseDocument &document, const TAsepriteImportOptions &options);

// Every frame of the document as an RGBA picture of the canvas: the layers
// shown, the Shadow layer among them, composited over transparency (indexed
// pixels in their palette colour, the transparent index transparent).
// EMemoryLimit when the pictures pass pixelLimit.
std::vector<TPNGImage> AsepriteFramePictures(const TAseDocument &document,
                                             uint64_t pixelLimit = DefaultPixelMemoryLimit);

// The extensions of Aseprite files: ".aseprite" and ".ase", any letter case.
bool IsAsepriteExtension(const std::string &path);

} // namespace korvane
