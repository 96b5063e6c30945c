// SPDX-License-Identifier: MIT
// Frame halving of a sprite file: load, halve (Halve.h), save beside it.
#pragma once

#include "Halve.h"
#include "SHP.h"
#include "Save.h"

#include <cstdint>
#include <string>

namespace korvane {

// The whole job: loads fileName (LoadFromFile, any layout a reader accepts,
// pixelLimit as its limit), halves it and saves the result
// (SaveToFile with the halving's SaveOptions) as HalvedFileName(fileName),
// replacing an existing file. Returns the output name. A file no reader
// accepts is a sprite without frames: the halving failure. Throws the
// loader's and the writer's errors and the halving failure above; nothing is
// written when anything fails.
std::string HalveFile(const std::string &fileName, bool hasShadows, TCompression compression,
                      uint64_t pixelLimit = DefaultPixelMemoryLimit);

// What HalveSpriteFile did.
struct THalvedFile {
    std::string Output;            // HalvedFileName(fileName)
    int Frames = 0;                // the frames written
    TFileFormat LayoutRead = ffTS; // the layout fileName was read as
    TFileFormat LayoutWritten = ffTS;
};

// HalveFile with a choice of layout: the TS/RA2 layout (ffTS, the default,
// also for a TD/RA1 source) as HalveFile writes it, or the TD/RA1 layout
// (ffTD: every frame a whole canvas, compression not used, its frames in
// tdMode, as TSaveOptions::TDMode). The halved file is a derived output
// (TDerivedOutputScope): an existing symbolic link of its name is refused,
// not written through. Throws as HalveFile, and the TD/RA1
// writer's refusals.
THalvedFile HalveSpriteFile(const std::string &fileName, bool hasShadows, TCompression compression,
                            TFileFormat layout = ffTS, TTDSaveMode tdMode = tdsDeltas,
                            uint64_t pixelLimit = DefaultPixelMemoryLimit);

} // namespace korvane
