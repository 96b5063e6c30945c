// SPDX-License-Identifier: MIT
#include "Halve.h"

#include "Errors.h"

namespace korvane {

// Builds a sprite from every second frame of another and names the file it goes into. HalveSprite
// takes the kept indexes from HalvedFrameIndexes, which rejects a source that is too short, then
// adds up their stored pixels against the limit and only then copies frames. FileNameExtension
// serves HalvedFileName, which cuts off what it returns.
std::vector<int> HalvedFrameIndexes(int frameCount, bool hasShadows)
{
    if (frameCount < 2)
        throw EAssertionFailed(LessThanTwoFramesMessage, HalvingUnit);
    const int normalFrames = frameCount / 2;
    // With shadows both halves keep ceil(H / 2) frames, so the count is even.
    const int kept = hasShadows ? 2 * ((normalFrames + 1) / 2) : normalFrames;
    const int passes = hasShadows ? 2 : 1;
    const int perPass = kept / passes;
    std::vector<int> indexes;
    indexes.reserve(static_cast<size_t>(kept));
    // The second pass starts at the first shadow. With 10 frames and shadows, normalFrames is 5,
    // kept 6 and perPass 3, giving 0, 2, 4, then 5, 7, 9; 7 frames without shadows give 0, 2, 4.
    for (int pass = 0; pass < passes; ++pass)
        for (int b = 0; b < perPass; ++b)
            indexes.push_back(pass * normalFrames + 2 * b);
    return indexes;
}

std::string FileNameExtension(const std::string &fileName)
{
    const size_t dot = fileName.find_last_of("./");
    // The search stops at a slash too, so a dot in a directory name does not count: "dir.a/tank"
    // finds the slash and has no extension.
    if (dot == std::string::npos || fileName[dot] != '.')
        return {};
    return fileName.substr(dot);
}

std::string HalvedFileName(const std::string &fileName)
{
    return fileName.substr(0, fileName.size() - FileNameExtension(fileName).size()) + "_HALFED.shp";
}

THalving HalveSprite(const TSHP &source, bool hasShadows, TCompression compression, uint64_t pixelLimit)
{
    const std::vector<int> kept = HalvedFrameIndexes(source.FrameCount(), hasShadows);
    uint64_t pixels = 0;
    // This sum covers stored pixels only, so a kept frame without pixels adds nothing to it.
    for (const int index : kept)
        pixels += source.GetFrame(index).Pixels.size();
    if (pixels > pixelLimit)
        throw EMemoryLimit("The halved frames: " + std::to_string(kept.size()) + " frames of " +
                           std::to_string(pixels) + " bytes of pixels need more than the limit of " +
                           std::to_string(pixelLimit >> 20) + " MiB of pixel memory");
    THalving halving;
    TSHP &result = halving.Result;
    result.Width = source.Width;
    result.Height = source.Height;
    result.Frames.reserve(kept.size());
    for (const int index : kept) {
        const TSHPFrame &from = source.GetFrame(index);
        TSHPFrame &to = result.Frames.emplace_back();
        to.X = from.X;
        to.Y = from.Y;
        to.Width = from.Width;
        to.Height = from.Height;
        to.Present = true;
        if (from.HasPixels())
            to.Pixels = from.Pixels;
    }
    // A palette the source file held goes into the halved file as well.
    if (source.EmbeddedPalette) {
        result.Palette = source.Palette;
        result.Game = source.Game;
        result.SpriteType = source.SpriteType;
        result.EmbeddedPalette = true;
    }
    halving.SaveOptions.Layout = ffTS;
    halving.SaveOptions.Compression = compression;
    halving.SaveOptions.ForceFlags = 0;
    return halving;
}

} // namespace korvane
