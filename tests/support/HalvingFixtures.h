// SPDX-License-Identifier: MIT
// Small sprite files for the halving tests of the library, the CLI and the
// window, and checks of a halved sprite that work in any test framework.
#pragma once

#include "TestSupport.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace korvane {

// The fixture canvas: 16 x 4. Frame i has the box (i % 8, i % 4, 8, 1), so
// every frame has its own box, and pixel values from i + 1 (mod 250), so every
// frame has its own pixels. Frames 0, 1, 4, 5, 8, 9, ... hold two pixels with
// six transparent ones between them (compressed, 6 bytes, smaller than the 8
// raw bytes); the others are all opaque (compressed, 10 bytes, larger).
inline constexpr uint16_t HalvingCanvasWidth = 16;
inline constexpr uint16_t HalvingCanvasHeight = 4;

inline bool HalvingFrameCompressesSmaller(int i)
{
    return (i / 2) % 2 == 0;
}

inline TTSFrameSpec HalvingFrame(int i)
{
    const auto v = static_cast<uint8_t>(i % 250 + 1);
    TTSFrameSpec f;
    f.X = static_cast<uint16_t>(i % 8);
    f.Y = static_cast<uint16_t>(i % 4);
    f.Width = 8;
    f.Height = 1;
    if (HalvingFrameCompressesSmaller(i))
        f.Data = {v, 0, 0, 0, 0, 0, 0, v};
    else
        for (int x = 0; x < 8; ++x)
            f.Data.push_back(static_cast<uint8_t>(v + x % 3));
    return f;
}

// A TS/RA2 file of n fixture frames; frame noData (if any) has no data.
inline std::vector<uint8_t> MakeHalvingSource(int n, int noData = -1)
{
    std::vector<TTSFrameSpec> frames;
    for (int i = 0; i < n; ++i) {
        TTSFrameSpec f = HalvingFrame(i);
        if (i == noData) {
            f.NoData = true;
            f.Data.clear();
        }
        frames.push_back(f);
    }
    return MakeTSFile(HalvingCanvasWidth, HalvingCanvasHeight, frames);
}

// The flags word of every frame header of a TS/RA2 file.
inline std::vector<uint16_t> TSFrameFlags(const std::vector<uint8_t> &file)
{
    std::vector<uint16_t> flags;
    if (file.size() < 8)
        return flags;
    const size_t count = file[6] | (file[7] << 8);
    for (size_t i = 0; i < count && 8 + 24 * i + 24 <= file.size(); ++i) {
        const size_t at = 8 + 24 * i + 8;
        flags.push_back(static_cast<uint16_t>(file[at] | (file[at + 1] << 8)));
    }
    return flags;
}

// Empty when result holds exactly the source frames kept, in that order, on the
// source's canvas: same boxes, same canvas of pixels (a frame without pixels
// counts as all zeros). Otherwise a description of the first difference.
inline std::string KeptFramesMismatch(const TSHP &result, const TSHP &source, const std::vector<int> &kept)
{
    std::ostringstream why;
    if (result.Width != source.Width || result.Height != source.Height) {
        why << "canvas " << result.Width << " x " << result.Height << ", source " << source.Width << " x "
            << source.Height;
        return why.str();
    }
    if (result.FrameCount() != static_cast<int>(kept.size())) {
        why << result.FrameCount() << " frames, expected " << kept.size();
        return why.str();
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        const TSHPFrame &r = result.GetFrame(static_cast<int>(i));
        const TSHPFrame &s = source.GetFrame(kept[i]);
        if (r.X != s.X || r.Y != s.Y || r.Width != s.Width || r.Height != s.Height) {
            why << "frame " << i << " (source " << kept[i] << "): box " << r.X << "," << r.Y << "," << r.Width << ","
                << r.Height << ", source box " << s.X << "," << s.Y << "," << s.Width << "," << s.Height;
            return why.str();
        }
        if (result.CanvasPixels(static_cast<int>(i)) != source.CanvasPixels(kept[i])) {
            why << "frame " << i << " (source " << kept[i] << "): pixels differ";
            return why.str();
        }
    }
    return {};
}

} // namespace korvane
