// SPDX-License-Identifier: MIT
#include "HalveFiles.h"

#include "Errors.h"
#include "FileWrite.h"
#include "Load.h"

namespace korvane {

// Loads a sprite file, halves it in memory and saves the result under a name made from the
// input's. HalveFile is HalveSpriteFile with the TS layout fixed, and passes on only the output
// name. Saving starts only once loading and halving have succeeded.
std::string HalveFile(const std::string &fileName, bool hasShadows, TCompression compression, uint64_t pixelLimit)
{
    return HalveSpriteFile(fileName, hasShadows, compression, ffTS, tdsDeltas, pixelLimit).Output;
}

THalvedFile HalveSpriteFile(const std::string &fileName, bool hasShadows, TCompression compression, TFileFormat layout,
                            TTDSaveMode tdMode, uint64_t pixelLimit)
{
    TLoadOptions options;
    options.PixelMemoryLimit = pixelLimit;
    const TLoadResult source = LoadFromFile(fileName, options);
    THalving halving = HalveSprite(source.Sprite, hasShadows, compression, pixelLimit);
    // The other save options stay as HalveSprite set them.
    halving.SaveOptions.Layout = layout;
    halving.SaveOptions.TDMode = tdMode;
    THalvedFile done;
    done.Output = HalvedFileName(fileName);
    // The halved file's name is made from the input's: never written
    // through a link planted under it.
    const TDerivedOutputScope derived;
    // A false return becomes an exception, so a returned THalvedFile means the file was written.
    if (!SaveToFile(halving.Result, done.Output, halving.SaveOptions))
        throw ESpriteError("\"" + done.Output + "\" was not written");
    done.Frames = halving.Result.FrameCount();
    done.LayoutRead = source.Format;
    done.LayoutWritten = layout;
    return done;
}

} // namespace korvane
