// SPDX-License-Identifier: MIT
// Small files that claim to be large sprites, and files of other kinds: no
// reader may accept them, nor allocate what their headers ask for. And small
// files of a huge canvas that are sprites: a reader keeps only the pixels
// their data makes.
#pragma once

#include "TestSupport.h"

#include <string>
#include <vector>

namespace korvane {

struct TRefusal {
    const char *Name;
    std::vector<uint8_t> File;
};

inline std::vector<uint8_t> TextBytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline std::vector<TRefusal> CraftedRefusals()
{
    // One TS frame header whose data offset lies past the end of the file.
    const std::vector<uint8_t> pastEnd = TBytes()
                                             .U16(0)
                                             .U16(771)
                                             .U16(1539)
                                             .U16(1)
                                             .U16(0)
                                             .U16(0)
                                             .U16(771)
                                             .U16(1539)
                                             .U16(0)
                                             .U16(0)
                                             .U32(0)
                                             .U32(0)
                                             .U32(4000)
                                             .Data();
    // The first bytes of a PNG file: signature and the start of its header chunk.
    const std::vector<uint8_t> png = TBytes()
                                         .Raw({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D})
                                         .Raw({'I', 'H', 'D', 'R', 0, 0, 1, 0, 0, 0, 1, 0, 8, 3, 0, 0, 0})
                                         .Zeros(64)
                                         .Data();
    return {
        {"TD header claiming 60000 frames", TBytes().U16(60000).U16(0).U16(0).U16(771).U16(1539).U16(0).U16(0).Data()},
        {"TS header claiming 65535 frames", TBytes().U16(0).U16(771).U16(1539).U16(0xFFFF).Data()},
        {"TS frame pointing past the end", pastEnd},
        {"text", TextBytes("This is a text file, not a sprite.\nIt has a second line too.\n")},
        {"PNG", png},
    };
}

// The widest and highest canvas either layout holds.
inline constexpr uint16_t HugeSide = 0xFFFF;

// A TS/RA2 file of a 65535 x 65535 canvas whose frames have 1 x 1 boxes: frame
// i at (i, i) with the pixel value values[i], stored raw.
inline std::vector<uint8_t> HugeCanvasTSFile(const std::vector<uint8_t> &values)
{
    std::vector<TTSFrameSpec> frames;
    for (size_t i = 0; i < values.size(); ++i) {
        const auto at = static_cast<uint16_t>(i);
        frames.push_back(TTSFrameSpec{at, at, 1, 1, 0, {values[i]}, false});
    }
    return MakeTSFile(HugeSide, HugeSide, frames);
}

// A TD/RA1 file of one 65535 x 65535 frame whose LCW data makes only its first
// bytes: the literal pixels, then the end command.
inline std::vector<uint8_t> HugeCanvasTDFile(const std::vector<uint8_t> &pixels)
{
    std::vector<uint8_t> lcw{static_cast<uint8_t>(0x80 | pixels.size())};
    lcw.insert(lcw.end(), pixels.begin(), pixels.end());
    lcw.push_back(0x80);
    return MakeTDFile(HugeSide, HugeSide, {TTDFrameSpec{0x80, lcw, -1}});
}

} // namespace korvane
