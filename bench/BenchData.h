// SPDX-License-Identifier: MIT
// Generated sprites and files of realistic shape for the benchmarks, and the
// small encoders that lay them down in both file layouts.
#pragma once

#include "SHP.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A small deterministic generator, so every run measures the same data.
class TRandom {
public:
    explicit TRandom(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next();
    int Range(int lo, int hi); // lo to hi inclusive

private:
    uint64_t m_state;
};

// A TS unit: frames / 2 body frames and as many shadow frames, each with a box
// of its own size and place. Bodies are filled ellipses of runs of several
// colours (side-colour ramp included) with a few transparent holes; shadows
// are flat index-1 ellipses. Boxes keep a transparent margin, as many real
// files do. Each frame stores its box's pixels, as the TS/RA2 reader makes
// them.
void MakeUnitSprite(korvane::TSHP &sprite, int frames, int width, int height, uint64_t seed);

// The unit of the read, write and render figures: 500 frames of 200 x 200.
inline constexpr int UnitFrames = 500, UnitSize = 200;
inline constexpr uint64_t UnitSeed = 7;
// "500x200x200"
std::string UnitShape();

// The canvas bytes of every frame: what the read figures count (readers once
// produced whole canvases; the TS/RA2 reader now stores the boxes only).
uint64_t CanvasBytes(const korvane::TSHP &sprite);
// Bytes of the frames' boxes.
uint64_t BoxBytes(const korvane::TSHP &sprite);
// Bytes of pixels the frames store.
uint64_t StoredBytes(const korvane::TSHP &sprite);

// The TS/RA2 file of a sprite (rows coded with the library's RLECompress). compress(index, compressedSize, rawSize)
// chooses the frame's form; frames with an empty box get offset 0.
using TCompressChoice = std::function<bool(int, size_t, size_t)>;
std::vector<uint8_t> EncodeTSFile(const korvane::TSHP &sprite, const TCompressChoice &compress);
// The forms of the writer's modes, for files made without the writer.
bool AutoCompress(int, size_t compressed, size_t raw);
TCompressChoice HalfCompress(int frames);

// A TD/RA1 file of an animated building-like sprite of full-canvas frames: a
// key frame (LCWEncode) every keyEvery frames, the frame after a key stored as
// an XOR delta against that key (tdDeltaKey), the others as XOR deltas against
// the previous frame (tdDeltaPrevious; XORDeltaEncode). expected receives the
// decoded canvases.
std::vector<uint8_t> MakeTDFile(int frames, int width, int height, int keyEvery, uint64_t seed,
                                std::vector<std::vector<uint8_t>> *expected);

// Every file of a folder tree (sorted by path), read into memory.
struct TFileBytes {
    std::string Path;
    std::vector<uint8_t> Bytes;
};
std::vector<TFileBytes> ReadFolderFiles(const std::string &folder);
// The corpus folder: KORVANE_CORPUS when set, otherwise the folder given at
// build time; empty when it does not exist.
std::string CorpusFolder();
