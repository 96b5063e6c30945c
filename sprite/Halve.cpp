// SPDX-License-Identifier: MIT
#include "Halve.h"

#include "Errors.h"

namespace korvane {

// Makes a sprite with about half the frames of another. The source indexes to keep are worked out
// first, a new sprite is filled from that list, and the file version saves it under a name derived
// from the source's. The output is touched only after loading and halving have succeeded, so too
// few frames throw before anything is written.
std::vector<int> HalvedFrameIndexes(int frameCount, bool hasShadows)
{
    if (frameCount < 2)
        throw EAssertionFailed(LessThanTwoFramesMessage, HalvingUnit);
    const int normalFrames = frameCount / 2;
    // With shadows both halves keep ceil(H / 2) frames, so the count is even.
    const int kept = hasShadows ? 2 * ((normalFrames + 1) / 2) : normalFrames;
    // Each pass steps by two from its half's start: 10 frames with shadows give 0, 2, 4 and 5, 7,
    // 9; without, 0, 2, 4, 6, 8.
    const int passes = hasShadows ? 2 : 1;
    const int perPass = kept / passes;
    std::vector<int> indexes;
    indexes.reserve(static_cast<size_t>(kept));
    for (int pass = 0; pass < passes; ++pass)
        for (int b = 0; b < perPass; ++b)
            indexes.push_back(pass * normalFrames + 2 * b);
    return indexes;
}

std::string FileNameExtension(const std::string &fileName)
{
    // Searching for the slash too keeps a folder's dot out: "v1.2/tank" stops at the slash and has
    // no extension.
    const size_t dot = fileName.find_last_of("./");
    if (dot == std::string::npos || fileName[dot] != '.')
        return {};
    return fileName.substr(dot);
}

std::string HalvedFileName(const std::string &fileName)
{
    return fileName.substr(0, fileName.size() - FileNameExtension(fileName).size()) + "_HALFED.shp";
}

THalving HalveSprite(const TSHP &source, bool hasShadows, TCompression compression)
{
    const std::vector<int> kept = HalvedFrameIndexes(source.FrameCount(), hasShadows);
    THalving halving;
    halving.Result = std::make_unique<TSHP>();
    TSHP &result = *halving.Result;
    result.AddFrames(static_cast<int>(kept.size()), source.Width, source.Height);
    for (size_t i = 0; i < kept.size(); ++i) {
        // Position i in the list is the new frame's number, so the list's order decides where
        // shadows land.
        const TSHPFrame &from = source.GetFrame(kept[i]);
        TSHPFrame &to = result.GetFrame(static_cast<int>(i));
        to.X = from.X;
        to.Y = from.Y;
        to.Width = from.Width;
        to.Height = from.Height;
        if (from.HasPixels())
            to.Pixels = from.Pixels;
    }
    result.Compression = compression;
    result.ForceFlags = 0;
    // A palette the source file held goes into the halved file as well.
    if (source.EmbeddedPalette) {
        result.Palette = source.Palette; // no frame has been drawn yet
        result.SetGame(source.Game);
        result.SetSpriteType(source.SpriteType);
        result.EmbeddedPalette = true;
    }
    // The name comes from the source sprite, so its FileName must be set before halving.
    halving.OutputName = HalvedFileName(source.FileName);
    return halving;
}

std::string HalveFile(const std::string &fileName, bool hasShadows, TCompression compression)
{
    TSHP source;
    source.LoadFromFile(fileName);
    const THalving halving = HalveSprite(source, hasShadows, compression);
    // The result is a TS/RA2 sprite, so the writer always writes it.
    if (!halving.Result->SaveToFile(halving.OutputName))
        throw ESpriteError("\"" + halving.OutputName + "\" was not written");
    return halving.OutputName;
}

} // namespace korvane
