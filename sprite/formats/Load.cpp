// SPDX-License-Identifier: MIT
// The load entry points over the two readers.
#include "Load.h"

#include "Errors.h"

#include <filesystem>
#include <new>

namespace korvane {

namespace {

TLoadResult Load(TStream &stream, const TLoadOptions &options, const std::string &name)
{
    const uint64_t start = stream.Position();
    TLoadResult result;
    try {
        if (ReadTS(stream, options, result)) {
            result.Format = ffTS;
            TSHP &sprite = result.Sprite;
            if (!sprite.EmbeddedPalette) {
                if (!options.OneFrame)
                    sprite.GuessSpriteType(sprite.FrameCount());
                sprite.RefineSpriteType();
            }
            sprite.OneFrameLoad = options.OneFrame;
            return result;
        }
        result = TLoadResult{};
        stream.Seek(start);
        if (ReadTD(stream, options, result)) {
            result.Format = ffTD;
            TSHP &sprite = result.Sprite;
            if (!sprite.EmbeddedPalette && !options.OneFrame)
                sprite.GuessSpriteType(sprite.FrameCount());
            sprite.OneFrameLoad = options.OneFrame;
            return result;
        }
    } catch (const std::bad_alloc &) {
        throw EMemoryLimit("Not enough memory to load \"" + name + "\"");
    } catch (const EMemoryLimit &e) {
        throw EMemoryLimit("Cannot load \"" + name + "\": " + e.what());
    }
    // No reader accepts the file: a sprite without frames, and no warnings.
    TLoadResult none;
    none.Sprite.SpriteType = stUnit;
    return none;
}

} // namespace

TLoadResult LoadFromStream(TStream &stream, const TLoadOptions &options)
{
    return Load(stream, options, "unknown.shp");
}

TLoadResult LoadFromBytes(std::span<const uint8_t> bytes, const TLoadOptions &options)
{
    TMemoryStream stream(bytes);
    return Load(stream, options, "unknown.shp");
}

TLoadResult LoadFromFile(const std::string &fileName, const TLoadOptions &options)
{
    TFileStream stream(fileName, TFileStream::Mode::Read);
    TLoadResult result = Load(stream, options, fileName);
    result.Sprite.Theater = TheaterFromExtension(std::filesystem::path(fileName).extension().string());
    return result;
}

} // namespace korvane
