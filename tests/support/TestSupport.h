// SPDX-License-Identifier: MIT
#pragma once

#include "Load.h"
#include "PNGHelpers.h"
#include "SHP.h"
#include "Save.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {

// Little-endian byte builder for hand-made sprite files.
class TBytes {
public:
    TBytes &U8(uint8_t v);
    TBytes &U16(uint16_t v);
    TBytes &U24(uint32_t v);
    TBytes &U32(uint32_t v);
    TBytes &Raw(std::initializer_list<uint8_t> bytes);
    TBytes &Raw(const std::vector<uint8_t> &bytes);
    TBytes &Zeros(size_t n);
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t> &Data() const { return m_bytes; }
    std::vector<uint8_t> &Data() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// The corpus folder from KORVANE_CORPUS, when it exists.
std::optional<std::string> CorpusDir();

// The corpus's archive folder (mix/ with its expected.json), when it exists.
std::optional<std::string> MixCorpus();

std::string Sha256Hex(const uint8_t *data, size_t size);

// A fresh folder below the system's temporary folder, removed on destruction.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir &) = delete;
    TTempDir &operator=(const TTempDir &) = delete;
    const std::string &Path() const { return m_path; }
    std::string File(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> ReadBytes(const std::string &path);

// Loads bytes through LoadFromStream.
TLoadResult LoadBytes(const std::vector<uint8_t> &bytes, const TLoadOptions &options = {});
// The same, keeping the sprite alone: sprite becomes the loaded sprite (one
// without frames for bytes no reader accepts); a refused load throws and
// leaves it as it was.
void LoadBytes(TSHP &sprite, const std::vector<uint8_t> &bytes);
// The bytes SaveToStream writes for the sprite.
std::vector<uint8_t> SaveBytes(const TSHP &sprite, const TSaveOptions &options = {});
// Save options of one layout, the rest at their defaults: TS/RA2 with a
// compression and flags, TD/RA1 with a mode and a pixel limit, or any layout.
TSaveOptions TSSaveOptions(TCompression compression, uint16_t forceFlags = 0);
TSaveOptions TDSaveOptions(TTDSaveMode mode = tdsDeltas, uint64_t pixelLimit = DefaultPixelMemoryLimit);
TSaveOptions LayoutSaveOptions(TFileFormat layout);

// Sets the pixel at canvas x, y of frame f, which must lie inside the frame's
// box; the frame then stores its whole box and has pixels.
void SetCanvasPixel(TSHP &sprite, int f, int x, int y, uint8_t index);
// Gives frame f the box x, y, width, height with every pixel value.
void SetFrameBox(TSHP &sprite, int f, int x, int y, int width, int height, uint8_t value);
// The frame's box as {X, Y, Width, Height}.
std::vector<int> BoxOf(const TSHPFrame &frame);

// A frame of a hand-made TS/RA2 file: its header fields and the bytes stored
// at its data offset (no data and offset 0 when Data is empty and NoData set).
struct TTSFrameSpec {
    uint16_t X = 0, Y = 0, Width = 0, Height = 0;
    uint16_t Flags = 0;
    std::vector<uint8_t> Data;
    bool NoData = false;
};

// Builds a TS/RA2 file: header, frame headers, then the frames' data in order.
std::vector<uint8_t> MakeTSFile(uint16_t width, uint16_t height, const std::vector<TTSFrameSpec> &frames);

// A frame of a hand-made TD/RA1 file: format byte, data, and for 0x40 frames
// the index of the frame whose data offset is the reference.
struct TTDFrameSpec {
    uint8_t Format = 0x80;
    std::vector<uint8_t> Data;
    int ReferenceFrame = -1; // past the last frame: matches no frame
};

// Builds a TD/RA1 file with the two trailing offset entries (the first holds
// the file size).
std::vector<uint8_t> MakeTDFile(uint16_t width, uint16_t height, const std::vector<TTDFrameSpec> &frames);

// The 778-byte EXTRA block for a palette, game and sprite type.
std::vector<uint8_t> MakeExtraBlock(const TPalette &palette, uint8_t game, uint8_t spriteType);
inline std::vector<uint8_t> MakeExtraBlock(const TPalette &palette, TGame game, TSpriteType spriteType)
{
    return MakeExtraBlock(palette, static_cast<uint8_t>(ToIndex(game)), static_cast<uint8_t>(ToIndex(spriteType)));
}

// One pixel of an RGBA picture, comparable and printable in test messages.
struct TRGBA {
    uint8_t R, G, B, A;
    friend bool operator==(const TRGBA &, const TRGBA &) = default;
    friend std::ostream &operator<<(std::ostream &s, const TRGBA &c)
    {
        return s << "(" << int(c.R) << ", " << int(c.G) << ", " << int(c.B) << ", " << int(c.A) << ")";
    }
};

TRGBA At(const TPNGImage &image, int x, int y);

} // namespace korvane
