// SPDX-License-Identifier: MIT
#pragma once

// The checks of the animation writers and the PNG importer, and the decoders
// they read the animations back with. The tests use the decoders too: giflib
// for GIF, and for APNG the chunks parsed here with every frame's image data
// decoded by libpng.

#include "PNGHelpers.h"

#include <cstdint>
#include <span>
#include <vector>

// One frame as a viewer shows it: the picture after the frame is drawn over
// what the previous frames left (their disposal applied), with its delay.
struct TDecodedFrame {
    korvane::TPNGImage Image;
    int DelayNumerator = 0;     // GIF: hundredths of a second
    int DelayDenominator = 100; // APNG: as stored (0 means 100)
    int Disposal = 0;           // as stored: GIF 0 to 3, APNG 0 to 2
};

struct TDecodedAnimation {
    int Width = 0;
    int Height = 0;
    int Loops = -1; // 0 forever; -1 when the file says nothing
    std::vector<TDecodedFrame> Frames;
};

// Decodes a whole GIF with giflib (DGifSlurp) and composes its frames on a
// transparent canvas: transparent pixels leave what is there, disposal 2
// clears the frame's rectangle afterwards, 3 restores what was there before.
// Throws TFuzzFinding when giflib refuses the bytes.
TDecodedAnimation DecodeGIF(std::span<const uint8_t> bytes);

// Decodes an APNG: checks every chunk's CRC and the sequence numbers, and
// decodes each frame's data (IDAT or fdAT) with libpng as a PNG of the frame's
// size, composed with blend "source" or "over" and disposals 0 to 2. Throws
// TFuzzFinding for anything malformed.
TDecodedAnimation DecodeAPNG(std::span<const uint8_t> bytes);

// Byte 0: width - 1 (low 5 bits), byte 1: height - 1 (low 5 bits), byte 2:
// frame count - 1 (low 2 bits) and the delay (the rest); the remaining bytes,
// repeated, are the RGBA pixels of the frames. TGIFWriter writes them and
// DecodeGIF must give, frame by frame, the picture GIFFrameColours promises
// (exactly the input's colours where a frame has at most 255), opaque where
// the input's alpha is not 0 and transparent where it is, with the delay and
// the endless loop.
void CheckGIFWriteRoundTrip(std::span<const uint8_t> input);

// The whole input is a PNG file for import. ReadImportPicture either refuses
// it (EFileError, EMemoryLimit) or gives a picture of its size; a sprite made
// of it twice (as a frame and as its shadow frame) with a patterned palette
// has that canvas, keeps a palette picture's indices exactly and maps every
// true-colour pixel of alpha 0 to index 0 and every opaque pixel whose
// colour is in the palette to the lowest such index; with a canvas twice the
// size the same pixels lie at its top left.
void CheckImportPNG(std::span<const uint8_t> input);
