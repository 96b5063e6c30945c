// SPDX-License-Identifier: MIT
#pragma once

// What every fuzz target checks for one input. The same functions run in the
// libFuzzer targets (fuzz/) and replay the kept regression inputs in the
// GoogleTest suite (tests/), so a finding reproduces outside the fuzzer.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

// A broken property found by a check. The fuzz targets let it escape, which
// libFuzzer reports as a crash with the input; the tests report it as a failure.
class TFuzzFinding : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The pixel memory limit the checks load under: small enough that no input can
// make a fuzzer allocate gigabytes or spend its time zero-filling canvases,
// large enough for every real sprite in the shared corpus (the largest needs
// exactly 1 MiB).
inline constexpr uint64_t FuzzPixelMemoryLimit = uint64_t(1) << 20;
// The targets that touch every pixel several times after loading (writing,
// drawing) load under a smaller limit, so that an input costs little time:
// the code paths are the same for small canvases.
inline constexpr uint64_t FuzzSmallPixelMemoryLimit = uint64_t(64) << 10;

// Load modes chosen by the last input byte of CheckLoadFromStream.
enum TFuzzLoadMode : uint8_t {
    lmOneFrameLoad = 1,
    lmKeepHeaders = 2,
    lmHeadersOnly = 4,
};

// The last byte chooses the load mode (its low three bits, TFuzzLoadMode); the
// bytes before it are the file. Keeping the mode at the end lets real sprite
// files serve as seeds unchanged: only their last byte turns into the mode.
// Loads the file through LoadFromStream, runs the file tests on it and checks
// the sprite's invariants. A header claiming more than 4096 frames is loaded
// in one-frame mode only, which keeps every input cheap. EMemoryLimit is an
// accepted outcome (the caller's result must then be left as it was); any
// other exception escapes.
void CheckLoadFromStream(std::span<const uint8_t> input);

// Bytes 0-1: the output limit (little-endian); the rest: LCW data. Decodes into
// a buffer of exactly the limit, and again with a larger limit, whose output
// must begin with the first.
void CheckLCWDecode(std::span<const uint8_t> input);

// Bytes 0-1: the output limit; the rest: XOR delta data. Decodes against a
// zero reference and against a patterned one: the two outputs must differ by
// exactly the reference.
void CheckXORDeltaDecode(std::span<const uint8_t> input);

// The whole input is a palette file. Reads it (ReadPaletteBytes, the decoding
// ReadPaletteFile shares) over a patterned palette: the components it reaches
// are its bytes times 4, the others stay. Then reads it into the palette of a
// sprite whose frames a renderer has drawn: the rest of the sprite stays, and
// the renderer's pictures follow the new palette.
void CheckReadPaletteFile(std::span<const uint8_t> input);

// The whole input is the user data folder's list of copied defaults. Every
// name read is a non-empty line of the input, and the names written out read
// back as the same names.
void CheckDefaultsList(std::span<const uint8_t> input);

// The whole input is the game folders setting file, and also the value of
// KORVANE_GAME_FOLDERS. The folders read are written out and read back as
// the same folders; the variable's items are each a game's folder or a
// problem.
void CheckGameFoldersSetting(std::span<const uint8_t> input);

// The whole input is a PNG file. LoadPNGBytes (the reader behind LoadPNGFile)
// returns an image of matching size or fails with EFileError or EMemoryLimit.
void CheckLoadPNGFile(std::span<const uint8_t> input);

// The last byte chooses the writer's options (bits 0-2: Compression, bits 3-7:
// ForceFlags bits 0, 2, 3, 4, 5 of TSaveOptions); the bytes before it are the
// file. Whatever a reader accepts is saved in the TS/RA2 layout (a TD/RA1
// sprite too, as conversion does), the frame headers are checked against the
// sprite, and the file read back must give the same canvas, boxes and pixels.
void CheckWriteTSRoundTrip(std::span<const uint8_t> input);

// The last two bytes choose the luminosity (never 0) and the side colour; the
// bytes before them are the file. Loads it, switches transparent shadows, the
// side colour and the luminosity on in a renderer, and draws frames with
// MakeFramePNG with their shadows: every picture has the canvas size, and a
// pixel is transparent exactly where neither the frame nor its shadow frame
// has a non-zero index. Iso building frames draw with a generated iso palette
// given to the renderer (SetIsoPalette), so no palette folder is read.
void CheckMakeFramePNG(std::span<const uint8_t> input);

// Byte 0 even: the rest is a frame that LCWEncode compresses and LCWDecode
// must turn back into exactly those bytes. Byte 0 odd: the rest is split into
// a reference and a target of equal size, which XORDeltaEncode and
// XORDeltaDecode must carry from one to the other.
void CheckTDEncode(std::span<const uint8_t> input);

// The last byte chooses the frame formats (bits 0-1: 0 chosen by
// ChooseTDFrameFormats, 1 all key frames, 2 deltas against the previous
// frame, 3 deltas against the key frame); the bytes before it are the file.
// Whatever loads (up to 8 frames) is written with WriteTDLayout; IsTDSHP must
// accept the result and reading it back must give the same canvas, frame
// count and pixels.
void CheckWriteTDRoundTrip(std::span<const uint8_t> input);

// The whole input is a sprite map picture (BMP or PNG). ReadSpriteMap either
// refuses it (false, the sheet untouched; EImageError; EMemoryLimit) or gives
// a sheet that holds its pixels; a sheet is written again as BMP and as
// palette PNG, and both must read back to the same indices and colours.
void CheckReadSpriteMap(std::span<const uint8_t> input);

// The whole input is a colour scheme bank. ReadSchemeBank appends exactly
// the entries it reports as read, they are the input's bytes entry for entry,
// it never reports more than the count promised, and when it stops short the
// next entry really does not fit in what is left (FuzzSchemeChecks.cpp).
void CheckReadSchemeBank(std::span<const uint8_t> input);

// The whole input is a ".cscheme" file. Reading it is repeatable; the scheme
// written back as plain INI text reads back the same; and keys appended after
// the input never override a value the input set (the first occurrence
// counts).
void CheckReadSchemeFile(std::span<const uint8_t> input);

// The whole input is a sprite file. Loads it as the folder report does
// (KeepHeaders and HeadersOnly) and reports it with every frame and with the
// interesting frames only. A file no reader accepts is ignored and adds no
// line; a TS/RA2 sprite of some area keeps a frame header for every frame its
// file header counts, its every-frame report is the header line, one line per
// frame and an empty line, and its interesting-frame report holds the lines of
// the frames that are not boring, framed the same way, or nothing. Headers
// claiming more than 4096 frames are skipped, as in CheckLoadFromStream.
void CheckSpriteReport(std::span<const uint8_t> input);

// The whole input is an archive. Reads it from memory (nested archives,
// decryption, name lists, types): a refusal is EMixError; otherwise every
// entry lies inside its archive and is readable, its name finds it and makes
// a safe file name, and the entries of all archives stay within what the
// bytes can describe. An undamaged archive written again (in the clear)
// reads back with the same entries. The input is also read as a name list,
// a global name list and an INI file.
void CheckReadMix(std::span<const uint8_t> input);
