// SPDX-License-Identifier: MIT
#include "FuzzChecks.h"

#include "ByteOrder.h"
#include "Errors.h"
#include "SHP.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void Require(bool ok, const char *what)
{
    if (!ok)
        throw TFuzzFinding(what);
}

void RequireFrame(bool ok, int frame, const char *what)
{
    if (!ok)
        throw TFuzzFinding("frame " + std::to_string(frame) + ": " + what);
}

uint16_t HeaderWord(std::span<const uint8_t> file, size_t offset)
{
    return file.size() >= offset + 2 ? GetU16(file.data() + offset) : 0;
}

// count bytes of the file from offset on; zeros past its end.
std::vector<uint8_t> FileBytes(std::span<const uint8_t> file, size_t offset, size_t count)
{
    std::vector<uint8_t> bytes(count, 0);
    if (offset < file.size())
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), std::min(count, file.size() - offset),
                    bytes.begin());
    return bytes;
}

// Every frame: a canvas-sized buffer or none, a box inside the canvas, a box
// with content only over a buffer, and zeros outside the box (everywhere with
// HeadersOnly).
void CheckFrames(const TSHP &sprite, bool headersOnly)
{
    const size_t width = uint32_t(sprite.Width), height = uint32_t(sprite.Height);
    const std::vector<uint8_t> zeros(width, 0);
    auto isZero = [&](const uint8_t *p, size_t n) { return n == 0 || std::memcmp(p, zeros.data(), n) == 0; };
    for (int i = 0; i < sprite.FrameCount(); ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        RequireFrame(!f.HasPixels() || f.Pixels.size() == width * height, i, "pixel buffer is not canvas-sized");
        RequireFrame(f.X + f.Width <= sprite.Width && f.Y + f.Height <= sprite.Height, i,
                     "box reaches outside the canvas");
        RequireFrame(f.HasPixels() || f.Width == 0 || f.Height == 0, i, "box with content but no pixels");
        RequireFrame(f.RGBCache.empty() && f.AlphaCache.empty(), i, "a reader made render caches");
        if (!f.HasPixels())
            continue;
        bool clean = true;
        for (size_t y = 0; y < height && clean; ++y) {
            const uint8_t *row = f.Pixels.data() + y * width;
            const bool rowInBox = !headersOnly && y >= f.Y && y < size_t(f.Y) + f.Height;
            clean = rowInBox ? isZero(row, f.X) && isZero(row + f.X + f.Width, width - f.X - f.Width)
                             : isZero(row, width);
        }
        RequireFrame(clean, i, headersOnly ? "pixels decoded with HeadersOnly set" : "pixel written outside the box");
    }
}

void CheckAcceptedTS(const TSHP &sprite, std::span<const uint8_t> file)
{
    const uint16_t width = HeaderWord(file, 2), height = HeaderWord(file, 4), count = HeaderWord(file, 6);
    if (width == 0 || height == 0) {
        // The empty sprite: one frame without anything, no headers kept.
        Require(count == 1 && sprite.Width == 0 && sprite.Height == 0 && sprite.FrameCount() == 1,
                "empty TS sprite is not one frame on a 0 x 0 canvas");
        const TSHPFrame &f = sprite.GetFrame(0);
        Require(!f.HasPixels() && f.Width == 0 && f.Height == 0, "the empty TS sprite's frame holds something");
        Require(sprite.RawHeader.empty() && sprite.RawFrameHeaders.empty(), "the empty TS sprite kept headers");
        return;
    }
    Require(sprite.Width == width && sprite.Height == height, "TS canvas differs from the header");
    if (sprite.OneFrameLoad)
        Require(sprite.FrameCount() == 1 || sprite.FrameCount() == 2, "OneFrameLoad gave more than two TS frames");
    else
        Require(sprite.FrameCount() == count, "TS frame count differs from the header");
    if (sprite.KeepHeaders) {
        const size_t headersRead = sprite.FrameCount() == 1 && sprite.OneFrameLoad ? 1 : count;
        std::vector<uint8_t> header = FileBytes(file, 0, 8);
        PutU16(header.data() + 6, static_cast<uint16_t>(sprite.OneFrameLoad ? sprite.FrameCount() : count));
        Require(sprite.RawHeader == header, "TS raw header is not the file's header");
        Require(sprite.RawFrameHeaders == FileBytes(file, 8, headersRead * 24),
                "TS raw frame headers are not the file's headers");
    }
}

void CheckAcceptedTD(const TSHP &sprite, std::span<const uint8_t> file)
{
    const uint16_t count = HeaderWord(file, 0), width = HeaderWord(file, 6), height = HeaderWord(file, 8);
    Require(sprite.Width == width && sprite.Height == height, "TD canvas differs from the header");
    Require(sprite.Game == TD || sprite.EmbeddedPalette, "a TD load without EXTRA block is not of game TD");
    Require(sprite.FrameCount() == (sprite.OneFrameLoad ? 1 : count), "TD frame count is wrong");
    for (int i = 0; i < sprite.FrameCount(); ++i)
        RequireFrame(sprite.GetFrame(i).HasPixels(), i, "TD frame without pixels");
    if (sprite.KeepHeaders) {
        std::vector<uint8_t> header = FileBytes(file, 0, 14);
        PutU16(header.data(), static_cast<uint16_t>(sprite.OneFrameLoad ? 1 : count));
        Require(sprite.RawHeader == header, "TD raw header is not the file's header");
        Require(sprite.RawFrameHeaders == FileBytes(file, 14, size_t(sprite.FrameCount()) * 8),
                "TD raw offset entries are not the file's entries");
    }
}

// OneFrameLoad keeps frames of a full load: frame 0, and frame count div 2 as
// frame 1. Their boxes match those of a full load, and so do their pixels
// when the frame's data lies past the full load's header table (data inside
// that table is frame data only to a load that reads fewer headers).
void CheckOneFrameAgainstFull(const TSHP &one, std::span<const uint8_t> file)
{
    TMemoryStream stream(file);
    TSHP full;
    full.HeadersOnly = one.HeadersOnly;
    try {
        full.LoadFromStream(stream);
    } catch (const EMemoryLimit &) {
        return; // more frames than one-frame mode needs
    }
    Require(full.FileFormat == one.FileFormat, "OneFrameLoad reads the file in another layout");
    Require(full.Width == one.Width && full.Height == one.Height, "OneFrameLoad gives another canvas");
    if (one.Width == 0 || one.Height == 0)
        return;
    const bool ts = one.FileFormat == ffTS;
    const size_t count = HeaderWord(file, ts ? 6 : 0);
    const size_t fullDataStart = ts ? 8 + 24 * count : 14 + 8 * count;
    for (int i = 0; i < one.FrameCount(); ++i) {
        const int j = i == 0 ? 0 : full.FrameCount() / 2;
        const TSHPFrame &a = one.GetFrame(i), &b = full.GetFrame(j);
        RequireFrame(a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height, i,
                     "OneFrameLoad box differs from the full load's");
        const std::vector<uint8_t> entry = ts ? FileBytes(file, 8 + 24 * size_t(j), 24) : FileBytes(file, 14, 8);
        const uint32_t offset = ts ? GetU32(entry.data() + 20) : GetU24(entry.data());
        if (offset >= fullDataStart)
            RequireFrame(a.Pixels == b.Pixels, i, "OneFrameLoad pixels differ from the full load's");
    }
}

} // namespace

TPixelMemoryLimitScope::TPixelMemoryLimitScope(uint64_t bytes) : m_previous(PixelMemoryLimit())
{
    SetPixelMemoryLimit(bytes);
}

TPixelMemoryLimitScope::~TPixelMemoryLimitScope()
{
    SetPixelMemoryLimit(m_previous);
}

void CheckLoadFromStream(std::span<const uint8_t> input)
{
    if (input.empty())
        return;
    const uint8_t mode = input.back();
    const std::span<const uint8_t> file = input.first(input.size() - 1);
    const TPixelMemoryLimitScope limit(FuzzPixelMemoryLimit);

    TMemoryStream stream(file);
    const bool looksTS = IsTSSHP(stream);
    const bool looksTD = IsTDSHP(stream);
    stream.Seek(0);

    TSHP sprite;
    sprite.OneFrameLoad = (mode & lmOneFrameLoad) != 0;
    sprite.KeepHeaders = (mode & lmKeepHeaders) != 0;
    sprite.HeadersOnly = (mode & lmHeadersOnly) != 0;
    const TPalette initialPalette = sprite.Palette;
    const int32_t initialWidth = sprite.Width, initialHeight = sprite.Height;
    const uint8_t initialGame = sprite.Game;
    try {
        sprite.LoadFromStream(stream);
    } catch (const EMemoryLimit &) {
        Require(sprite.FileFormat == ffNone && sprite.Frames.empty(), "a refused load left frames behind");
        Require(sprite.RawHeader.empty() && sprite.RawFrameHeaders.empty(), "a refused load kept headers");
        Require(sprite.Width == initialWidth && sprite.Height == initialHeight && sprite.Game == initialGame,
                "a refused load changed the canvas or the game");
        return;
    }

    Require(sprite.Game < GameCount, "game out of range");
    Require(sprite.SpriteType < SpriteTypeCount, "sprite type out of range");
    Require(!looksTS || sprite.FileFormat == ffTS, "IsTSSHP accepts a file that ReadTS refuses");
    Require(!looksTD || sprite.FileFormat != ffNone, "IsTDSHP accepts a file that no reader reads");
    Require(sprite.EmbeddedPalette || sprite.Palette == initialPalette, "palette changed without an EXTRA block");
    if (sprite.FileFormat == ffNone) {
        Require(sprite.Frames.empty() && sprite.Width == initialWidth && sprite.Height == initialHeight &&
                    sprite.Game == initialGame,
                "a refused file changed the sprite");
        Require(sprite.RawHeader.empty() && sprite.RawFrameHeaders.empty(), "a refused file kept headers");
        return;
    }
    Require(sprite.Saved && sprite.FromFile, "an accepted load is not marked saved and from file");
    if (!sprite.KeepHeaders)
        Require(sprite.RawHeader.empty() && sprite.RawFrameHeaders.empty(), "headers kept without KeepHeaders");
    if (sprite.FileFormat == ffTS)
        CheckAcceptedTS(sprite, file);
    else
        CheckAcceptedTD(sprite, file);
    CheckFrames(sprite, sprite.HeadersOnly);
    if (sprite.OneFrameLoad)
        CheckOneFrameAgainstFull(sprite, file);
}

void CheckLCWDecode(std::span<const uint8_t> input)
{
    if (input.size() < 2)
        return;
    const size_t limit = GetU16(input.data());
    const std::span<const uint8_t> source = input.subspan(2);
    // Exactly limit bytes, so that AddressSanitizer sees any write past them.
    const std::unique_ptr<uint8_t[]> out(new uint8_t[limit]());
    const size_t n = LCWDecode(source, out.get(), limit);
    Require(n <= limit, "LCWDecode reports more bytes than its limit");
    Require(std::all_of(out.get() + n, out.get() + limit, [](uint8_t v) { return v == 0; }),
            "LCWDecode wrote past the count it reports");

    // A larger limit decodes at least as far, through the same bytes.
    const size_t wider = 2 * limit + 16;
    const std::unique_ptr<uint8_t[]> more(new uint8_t[wider]());
    const size_t m = LCWDecode(source, more.get(), wider);
    Require(m >= n && m <= wider, "LCWDecode with a larger limit stops sooner");
    Require(std::equal(out.get(), out.get() + n, more.get()), "LCWDecode output depends on its limit");
}

void CheckXORDeltaDecode(std::span<const uint8_t> input)
{
    if (input.size() < 2)
        return;
    const size_t limit = GetU16(input.data());
    const std::span<const uint8_t> source = input.subspan(2);
    const std::unique_ptr<uint8_t[]> zero(new uint8_t[limit]());
    const std::unique_ptr<uint8_t[]> pattern(new uint8_t[limit]);
    for (size_t i = 0; i < limit; ++i)
        pattern[i] = static_cast<uint8_t>(i * 31 + 7);
    constexpr uint8_t untouched = 0xA5;
    const std::unique_ptr<uint8_t[]> delta(new uint8_t[limit]);
    const std::unique_ptr<uint8_t[]> out(new uint8_t[limit]);
    std::fill_n(delta.get(), limit, untouched);
    std::fill_n(out.get(), limit, untouched);

    const size_t n = XORDeltaDecode(source, zero.get(), delta.get(), limit);
    const size_t m = XORDeltaDecode(source, pattern.get(), out.get(), limit);
    Require(n <= limit, "XORDeltaDecode reports more bytes than its limit");
    Require(n == m, "XORDeltaDecode length depends on the reference");
    for (size_t i = 0; i < n; ++i)
        Require(out[i] == (delta[i] ^ pattern[i]), "XORDeltaDecode output is not the reference XOR the delta");
    Require(std::all_of(out.get() + n, out.get() + limit, [](uint8_t v) { return v == untouched; }),
            "XORDeltaDecode wrote past the count it reports");
}
