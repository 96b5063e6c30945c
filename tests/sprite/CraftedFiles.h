// SPDX-License-Identifier: MIT
// Small files that claim to be large sprites, and files of other kinds: no
// reader may accept them, nor allocate what their headers ask for.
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

} // namespace korvane
