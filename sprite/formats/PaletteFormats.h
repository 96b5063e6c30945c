// SPDX-License-Identifier: MIT
// The palette file formats of the paint programs, read and written beside the
// game's own: the game's 6-bit ".pal", JASC-PAL (text, also ".pal"), GIMP
// ".gpl", Adobe ".act" colour tables and a 16 x 16 PNG swatch (pixel x, y is
// the colour of index y * 16 + x). One reader for all of them, so that every
// place that takes a palette file takes each format.
#pragma once

#include "SHP.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

enum class TPaletteFormat : uint8_t {
    Game,  // 768 bytes of 6-bit red, green, blue (ReadPaletteBytes)
    JASC,  // "JASC-PAL", "0100", the count, then "R G B" lines
    GIMP,  // "GIMP Palette", optional Name:/Columns:/Channels: and "#" lines, then "R G B name" lines
    ACT,   // 768 bytes of 8-bit red, green, blue, optionally a big-endian count and transparent index after
    Swatch // a PNG picture of 16 x 16 cells (any cell size), each the colour of one index
};
inline constexpr int PaletteFormatCount = 5;

// The names --format takes and messages use: "pal", "jasc", "gpl", "act", "png".
const char *PaletteFormatName(TPaletteFormat format);
std::optional<TPaletteFormat> PaletteFormatFromName(const std::string &name);

// The format a palette file of this name is written in, by its extension (any
// letter case): ".gpl" GIMP, ".act" ACT, ".png" Swatch, ".pal" Game (JASC-PAL
// files share the extension: name the format to write one). None for another
// extension.
std::optional<TPaletteFormat> PaletteFormatFromExtension(const std::string &path);

// The format of a palette file's bytes: JASC-PAL and GIMP by their first line,
// a swatch by the PNG signature, ACT by the name's ".act" extension; anything
// else is the game's format. The text formats and PNG begin with bytes above
// 63, which no 6-bit palette holds, so the contents never mistake one for the
// other.
TPaletteFormat DetectPaletteFormat(std::span<const uint8_t> bytes, const std::string &name);

// The largest palette file read: a swatch or a commented text palette is far
// smaller.
inline constexpr uint64_t MaxPaletteFileSize = uint64_t(16) << 20;

struct TPaletteRead {
    TPaletteFormat Format = TPaletteFormat::Game;
    int Count = 0; // the entries the file set, from index 0
    // What the reader did about a file that is not quite whole (more than 256
    // entries, say); sentences without a line end.
    std::vector<std::string> Warnings;
};

// Reads palette bytes of any of the formats (DetectPaletteFormat) into
// destination: the entries the file holds, from index 0; every entry it does
// not reach keeps destination's value. The game's format follows
// ReadPaletteBytes exactly (each component times 4 in 8-bit arithmetic). name
// is the file for messages and the ".act" extension. EFileError "NAME is not
// a FORMAT palette: REASON" for a malformed text palette, an ACT of another
// size or a swatch that is no readable PNG of 16 x 16 cells; destination is
// then unchanged.
TPaletteRead ReadAnyPaletteBytes(std::span<const uint8_t> bytes, const std::string &name, TPalette &destination);

// The 6-bit component the game's format stores for an 8-bit one: the nearest
// value whose reading back (times 4) gives the colour, min(63, (v + 2) / 4):
// 0..1 -> 0, 2..5 -> 1, ..., 250..255 -> 63 (read back as 252). Exact for the
// multiples of 4 up to 252, so a palette read from a game file is written
// back byte for byte.
inline uint8_t SixBitComponent(uint8_t value)
{
    return static_cast<uint8_t>(std::min(63, (value + 2) / 4));
}
// The colour the game reads back for the 6-bit components of colour.
TRGB GameColour(TRGB colour);

struct TPaletteWrite {
    std::vector<uint8_t> Bytes;
    // The indices whose colour the format can't hold exactly (the game's
    // 6-bit format), ascending; each reads back as GameColour.
    std::vector<uint8_t> Changed;
};

// The bytes of palette in format: the game's 768 bytes (SixBitComponent),
// JASC-PAL with CR LF line ends, GIMP with a Name: line of name and 16
// columns, ACT's plain 768 bytes, or a 16 x 16 palette PNG (one pixel an
// index, the palette as its colour table).
TPaletteWrite PaletteFileBytes(const TPalette &palette, TPaletteFormat format, const std::string &name = "Korvane");

// Writes palette to path in format through WriteFileReplacing (the file
// replaced only when complete). Returns what PaletteFileBytes said of the
// colours; the file's errors pass through.
TPaletteWrite SavePaletteFile(const TPalette &palette, const std::string &path, TPaletteFormat format);

} // namespace korvane
