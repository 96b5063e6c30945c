// SPDX-License-Identifier: MIT
// Saving a sprite: one entry point over both layouts and the replacing file
// writer.
#include "Save.h"

#include "Errors.h"
#include "FileWrite.h"
#include "TDEncode.h"

#include <new>

namespace korvane {

namespace {

const char *const OneFrameLoadMessage = "Can not save a SHP with OneFrameLoad enabled....";

// The TD/RA1 writer picks the smallest formats itself when given none; the
// frames are encoded once.
std::vector<TTDFrameFormat> TDFormats(const TSHP &sprite, const TSaveOptions &options)
{
    return options.TDMode == tdsKeyFrames ? TDFrameFormatsFor(sprite, tdsKeyFrames) : std::vector<TTDFrameFormat>{};
}

void WriteLayout(const TSHP &sprite, TStream &stream, const TSaveOptions &options)
{
    if (options.Layout == ffTD) {
        WriteTDLayout(sprite, stream, TDFormats(sprite, options), options.PixelMemoryLimit);
        return;
    }
    WriteTS(sprite, stream, options.Compression, options.ForceFlags);
    // The palette the file held goes with it.
    if (options.Extra.value_or(sprite.EmbeddedPalette))
        WriteExtra(sprite, stream);
}

} // namespace

bool SaveToStream(const TSHP &sprite, TStream &stream, const TSaveOptions &options)
{
    if (sprite.OneFrameLoad)
        throw EAssertionFailed(OneFrameLoadMessage, "SHP");
    if (options.Layout != ffTS && options.Layout != ffTD)
        return false;
    try {
        WriteLayout(sprite, stream, options);
    } catch (const std::bad_alloc &) {
        throw EMemoryLimit("Not enough memory to save the sprite");
    }
    return true;
}

namespace {

// Runs save, naming fileName in a refusal of the sprite that doesn't yet (the
// layout's limits, the encoder's memory); a file error names it already.
template <typename TSave> void NamingFile(const std::string &fileName, TSave save)
{
    try {
        save();
    } catch (const std::bad_alloc &) {
        throw EMemoryLimit("Not enough memory to save \"" + fileName + "\"");
    } catch (const EFileError &) {
        throw;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const EMemoryLimit &e) {
        throw EMemoryLimit("\"" + fileName + "\": " + e.what());
    } catch (const ESpriteError &e) {
        throw ESpriteError("\"" + fileName + "\": " + e.what());
    }
}

} // namespace

bool SaveToFile(const TSHP &sprite, const std::string &fileName, const TSaveOptions &options)
{
    if (sprite.OneFrameLoad)
        throw EAssertionFailed(OneFrameLoadMessage, "SHP");
    if (options.Layout != ffTS && options.Layout != ffTD)
        return false;
    NamingFile(fileName, [&] {
        // Refuse a sprite the layout cannot hold before any file exists.
        if (options.Layout == ffTS)
            CheckWritableTS(sprite);
        else
            CheckWritableTD(sprite, options.PixelMemoryLimit);
        WriteFileReplacing(
            fileName, [&](TStream &file) { WriteLayout(sprite, file, options); }, options.UnnamedTemporary);
    });
    return true;
}

bool SaveToGroup(TReplacingGroup &group, const TSHP &sprite, const std::string &fileName, const TSaveOptions &options)
{
    if (sprite.OneFrameLoad)
        throw EAssertionFailed(OneFrameLoadMessage, "SHP");
    if (options.Layout != ffTS && options.Layout != ffTD)
        return false;
    NamingFile(fileName, [&] {
        if (options.Layout == ffTS)
            CheckWritableTS(sprite);
        else
            CheckWritableTD(sprite, options.PixelMemoryLimit);
        group.Add(
            fileName, [&](TStream &file) { WriteLayout(sprite, file, options); }, options.UnnamedTemporary);
    });
    return true;
}

} // namespace korvane
