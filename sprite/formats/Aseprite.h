// SPDX-License-Identifier: MIT
// Aseprite files (.aseprite, .ase) as their authors publish the format: a
// 128-byte header, then frames of chunks (layers, cels, palettes, user data).
// The reader keeps what a sprite needs: the canvas, the colour mode, the
// palette, the layers with their flags and every cel's pixels; the writer
// writes such a document back. Turning a document into a sprite and back is
// in AsepriteSprite.h.
#pragma once

#include "SHP.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// The colour depth field: bits a pixel.
enum class TAseColourMode : uint16_t { Indexed = 8, Grayscale = 16, RGBA = 32 };
// Bytes a pixel of a mode: 1, 2 or 4.
int AseBytesPerPixel(TAseColourMode mode);

// Layer flags and types of the format.
inline constexpr uint16_t AseLayerVisible = 1;
inline constexpr uint16_t AseLayerEditable = 2;
inline constexpr uint16_t AseLayerBackground = 8;
inline constexpr uint16_t AseLayerReference = 64;
inline constexpr uint16_t AseLayerImage = 0;
inline constexpr uint16_t AseLayerGroup = 1;
inline constexpr uint16_t AseLayerTilemap = 2;

struct TAseLayer {
    std::string Name;
    uint16_t Flags = AseLayerVisible | AseLayerEditable;
    uint16_t Type = AseLayerImage;
    uint16_t ChildLevel = 0;
    uint16_t BlendMode = 0; // 0 normal
    uint8_t Opacity = 255;  // meaningful when the header says so (LayerOpacityValid)
    friend bool operator==(const TAseLayer &, const TAseLayer &) = default;
};

// One cel: a picture of one layer in one frame, placed at X, Y on the canvas
// (possibly partly outside it). Pixels holds Width x Height pixels of the
// document's mode, row by row; a linked cel shares the pixels of the cel it
// links to.
struct TAseCel {
    int Layer = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    uint8_t Opacity = 255;
    int ZIndex = 0;
    std::shared_ptr<const std::vector<uint8_t>> Pixels;
};

struct TAseFrame {
    int Duration = 100; // milliseconds
    std::vector<TAseCel> Cels;
};

// An RGBA palette entry.
struct TAseColour {
    uint8_t R = 0, G = 0, B = 0, A = 255;
    friend bool operator==(const TAseColour &, const TAseColour &) = default;
};

struct TAseDocument {
    int Width = 0;
    int Height = 0;
    TAseColourMode Mode = TAseColourMode::Indexed;
    uint8_t TransparentIndex = 0; // indexed: the index that is transparent in every layer but a background one
    bool LayerOpacityValid = true;
    // The first 256 entries of the palette (the rest of a longer one is
    // dropped); PaletteSize of them were set by the file.
    std::array<TAseColour, 256> Palette{};
    int PaletteSize = 0;
    std::vector<TAseLayer> Layers;
    std::vector<TAseFrame> Frames;
    // The text of the sprite's user data (the user data chunk right after the
    // first frame's palette chunk); empty when none.
    std::string SpriteUserText;
};

// The largest Aseprite file read.
inline constexpr uint64_t MaxAsepriteFileSize = uint64_t(1) << 31;

// Whether bytes begin as an Aseprite file: its header's magic number.
bool HasAsepriteSignature(std::span<const uint8_t> bytes);

// Reads an Aseprite file held in bytes. Every size, count and offset is
// checked against the bytes before anything is allocated for it: the header,
// each frame's byte count and chunk count, each chunk's size, strings,
// palette ranges and cel sizes (a raw cel's pixels must be in the chunk; a
// compressed one may not claim more pixels than zlib can make of its bytes,
// and must inflate to exactly its pixels). Cels count against pixelLimit
// (EMemoryLimit, before they are allocated). Linked cels must name an earlier
// frame holding a cel of the same layer. Chunks the reader has no use for are
// skipped; the old palette chunks (0x0004, 0x0011) are used only without a
// new one (0x2019). ESpriteError "NAME is not an Aseprite file Korvane can
// read: REASON (byte N)" for anything else: a wrong magic number, a file cut
// short, a colour depth other than 8, 16 or 32, tilemap cels, a cel of a
// layer that doesn't exist, zlib data that doesn't inflate.
TAseDocument ReadAseprite(std::span<const uint8_t> bytes, const std::string &name,
                          uint64_t pixelLimit = DefaultPixelMemoryLimit);
// The same for a file; EFileError when it can't be read or holds more than
// MaxAsepriteFileSize bytes (read in pieces: a FIFO or a huge file is refused
// when it passes the limit).
TAseDocument LoadAsepriteFile(const std::string &path, uint64_t pixelLimit = DefaultPixelMemoryLimit);

// The bytes of an Aseprite file of the document: the header (file size,
// frames, canvas, depth, layer opacity flag, the transparent index, 256
// colours, pixel ratio 1:1), then each frame (its duration) with its chunks:
// in the first frame the layers (0x2004), for an indexed document the old
// palette chunk (0x0004) beside the new one (0x2019) as Aseprite itself
// writes both, the sprite's user data (0x2020) when SpriteUserText is set;
// then every cel (0x2005) as a zlib-compressed image (type 2) at its place.
// A cel without pixels is written as none. ESpriteError for what the format
// can't hold (sides above 65535, more than 65535 frames, a cel of a layer
// that doesn't exist).
std::vector<uint8_t> WriteAseprite(const TAseDocument &document);
// Writes the file through WriteFileReplacing.
void SaveAsepriteFile(const TAseDocument &document, const std::string &path);

// Which layers are drawn: visible, of an image type (or a tilemap), not
// reference layers, and inside groups that are all visible (the child levels
// of the layers before).
std::vector<bool> AseLayersShown(const TAseDocument &document);

} // namespace korvane
