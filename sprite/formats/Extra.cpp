// SPDX-License-Identifier: MIT
// The EXTRA block: the palette, game and sprite type a file keeps after its
// frames.
#include "Errors.h"
#include "LayoutTS.h"
#include "Load.h"
#include "Save.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace korvane {

void ReadExtra(TStream &stream, TLoadResult &result)
{
    const uint64_t size = stream.Size();
    if (size < ExtraBlockSize)
        return;
    constexpr size_t TailAt = ExtraBlockSize - 8; // the last 8 bytes: two, a zero byte, "EXTRA"
    uint8_t tail[8];
    stream.Seek(size - 8);
    if (stream.Read(tail, 8) != 8 || tail[ExtraZeroAt - TailAt] != 0 ||
        std::memcmp(tail + (ExtraTextAt - TailAt), "EXTRA", 5) != 0)
        return;
    uint8_t block[ExtraTypeAt + 1];
    stream.Seek(size - ExtraBlockSize);
    if (stream.Read(block, sizeof block) != sizeof block)
        return;
    // Game and type index tables everywhere; a block with values outside them
    // is not trusted at all.
    const std::optional<TGame> game = GameFromInt(block[ExtraGameAt]);
    const std::optional<TSpriteType> type = SpriteTypeFromInt(block[ExtraTypeAt]);
    if (!game || !type) {
        result.Warnings.push_back(TLoadWarning{-1,
                                               "EXTRA block with game " + std::to_string(block[ExtraGameAt]) +
                                                   " and sprite type " + std::to_string(block[ExtraTypeAt]) +
                                                   " is ignored",
                                               size - ExtraBlockSize});
        return;
    }
    TSHP &sprite = result.Sprite;
    sprite.Game = *game;
    sprite.SpriteType = *type;
    sprite.SetPalette(block);
    sprite.EmbeddedPalette = true;
}

void WriteExtra(const TSHP &sprite, TStream &stream)
{
    uint8_t block[ExtraBlockSize] = {};
    static_assert(sizeof(TPalette) == ExtraGameAt);
    std::memcpy(block, sprite.Palette.data(), sizeof(TPalette));
    block[ExtraGameAt] = static_cast<uint8_t>(ToIndex(sprite.Game));
    block[ExtraTypeAt] = static_cast<uint8_t>(ToIndex(sprite.SpriteType));
    // The tag without its terminating zero: the block ends with it.
    const std::string_view tag = "EXTRA";
    std::copy(tag.begin(), tag.end(), block + ExtraTextAt);
    stream.Write(block, sizeof block);
}

} // namespace korvane
