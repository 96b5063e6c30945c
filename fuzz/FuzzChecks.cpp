// SPDX-License-Identifier: MIT
#include "FuzzChecks.h"

#include "BMP.h"
#include "ByteOrder.h"
#include "Codecs.h"
#include "DataFolder.h"
#include "Detect.h"
#include "Errors.h"
#include "GameData.h"
#include "IndexedPNG.h"
#include "LayoutTD.h"
#include "LayoutTS.h"
#include "Load.h"
#include "PNGFile.h"
#include "PNGHelpers.h"
#include "Palette.h"
#include "Render.h"
#include "Report.h"
#include "SHP.h"
#include "Save.h"
#include "SpriteMap.h"
#include "SpriteMapFiles.h"
#include "TDEncode.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace korvane;

namespace {

void Require(bool ok, const char *what)
{
    if (!ok)
        throw TFuzzFinding(what);
}

// Puts the frame number before the text, as in "frame 3: pixels stored past the box". The string
// is put together only on failure, so a call for every pixel costs little more than a test.
void RequireFrame(bool ok, int frame, const char *what)
{
    if (!ok)
        throw TFuzzFinding("frame " + std::to_string(frame) + ": " + what);
}

// See CheckLoadFromStream.
constexpr uint16_t ManyFrames = 4096;

// A word that isn't wholly inside the file reads as 0, so a file cut off within its header claims
// no frames through that word.
uint16_t HeaderWord(std::span<const uint8_t> file, size_t offset)
{
    return file.size() >= offset + 2 ? GetU16(file.data() + offset) : 0;
}

// Whether the header's count word (TD/RA1 or TS/RA2; a TD/RA1 width where the
// TS/RA2 count lies counts too) claims more than ManyFrames frames.
bool ClaimsManyFrames(std::span<const uint8_t> file)
{
    static_assert(TDHeaderAt::Width == TSHeaderAt::Count);
    // Both words are tested because the layout isn't known before the load. The comparison is
    // strict: a count of exactly 4096 still takes every path.
    return HeaderWord(file, TDHeaderAt::Count) > ManyFrames || HeaderWord(file, TSHeaderAt::Count) > ManyFrames;
}

// count bytes of the file from offset on; zeros past its end.
std::vector<uint8_t> FileBytes(std::span<const uint8_t> file, size_t offset, size_t count)
{
    // The zero fill lets the header parsers run on files shorter than a header, and gives the
    // bytes that kept headers are expected to hold past the file's end. Asking for 8 bytes at
    // offset 6 of a 10-byte file gives 4 file bytes and 4 zeros.
    std::vector<uint8_t> bytes(count, 0);
    // The offset is tested before the subtraction, which would wrap around for an offset past the
    // end.
    if (offset < file.size())
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), std::min(count, file.size() - offset),
                    bytes.begin());
    return bytes;
}

// Every frame: a box inside the canvas, pixels stored only inside the box
// (none for a frame without pixels), a box with content only over pixels, and
// only zeros with HeadersOnly.
void CheckFrames(const TSHP &sprite, bool headersOnly)
{
    for (int i = 0; i < sprite.FrameCount(); ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        // Fewer bytes than the box's area are allowed here; only more are a finding.
        RequireFrame(f.Pixels.size() <= f.Area(), i, "pixels stored past the box");
        RequireFrame(f.HasPixels() || f.Pixels.empty(), i, "pixels stored for a frame without pixels");
        RequireFrame(f.X + f.Width <= sprite.Width && f.Y + f.Height <= sprite.Height, i,
                     "box reaches outside the canvas");
        RequireFrame(f.HasPixels() || f.Width == 0 || f.Height == 0, i, "box with content but no pixels");
        // all_of holds for an empty range, so frames without stored pixels pass.
        if (headersOnly)
            RequireFrame(std::all_of(f.Pixels.begin(), f.Pixels.end(), [](uint8_t v) { return v == 0; }), i,
                         "pixels decoded with HeadersOnly set");
    }
}

// Parses the header again from the raw bytes and holds the loaded sprite against it, so the
// loader's own reading isn't taken for granted. Expects a result whose format is ffTS and a file
// without the trailing mode byte.
void CheckAcceptedTS(const TLoadResult &result, const TLoadOptions &options, std::span<const uint8_t> file)
{
    const TSHP &sprite = result.Sprite;
    const TTSHeader fileHeader = ParseTSHeader(FileBytes(file, 0, TSHeaderSize));
    const uint16_t width = fileHeader.Width, height = fileHeader.Height, count = fileHeader.Count;
    // One side of 0 is enough for this case: a header of 0 x 50 must load as a 0 x 0 canvas as
    // well.
    if (width == 0 || height == 0) {
        // The empty sprite: one frame without anything, no headers kept.
        Require(count == 1 && sprite.Width == 0 && sprite.Height == 0 && sprite.FrameCount() == 1,
                "empty TS sprite is not one frame on a 0 x 0 canvas");
        const TSHPFrame &f = sprite.GetFrame(0);
        Require(!f.HasPixels() && f.Width == 0 && f.Height == 0, "the empty TS sprite's frame holds something");
        Require(result.RawHeader.empty() && result.RawFrameHeaders.empty(), "the empty TS sprite kept headers");
        return;
    }
    Require(sprite.Width == width && sprite.Height == height, "TS canvas differs from the header");
    // One-frame mode gives frame 0 and, where there is one, the middle frame. The exact number
    // isn't derived from the header here.
    if (sprite.OneFrameLoad)
        Require(sprite.FrameCount() == 1 || sprite.FrameCount() == 2, "OneFrameLoad gave more than two TS frames");
    else
        Require(sprite.FrameCount() == count, "TS frame count differs from the header");
    if (options.KeepHeaders) {
        // A one-frame load that gives two frames still keeps the header table for the file's full
        // count, since the middle frame's header lies further on in it. With a count of 10 it
        // keeps 10 frame headers, but with one loaded frame just 1.
        const size_t headersRead = sprite.FrameCount() == 1 && sprite.OneFrameLoad ? 1 : count;
        TTSHeader kept = fileHeader;
        // The kept file header names the number of frames in the sprite, not the file's. For 10
        // frames loaded as 2, the count word is 2 while the other fields stay as the file has
        // them.
        kept.Count = static_cast<uint16_t>(sprite.OneFrameLoad ? sprite.FrameCount() : count);
        std::vector<uint8_t> header(TSHeaderSize);
        StoreTSHeader(kept, header);
        Require(result.RawHeader == header, "TS raw header is not the file's header");
        // FileBytes supplies zeros where the table runs past the end of the file, so kept headers
        // must be padded in the same way.
        Require(result.RawFrameHeaders == FileBytes(file, TSHeaderSize, headersRead * TSFrameHeaderSize),
                "TS raw frame headers are not the file's headers");
    }
}

// The counterpart of CheckAcceptedTS for the TD/RA1 layout. It has no case for an empty canvas,
// and one-frame mode gives exactly one frame here, not up to two.
void CheckAcceptedTD(const TLoadResult &result, const TLoadOptions &options, std::span<const uint8_t> file)
{
    const TSHP &sprite = result.Sprite;
    const TTDHeader fileHeader = ParseTDHeader(FileBytes(file, 0, TDHeaderSize));
    const uint16_t count = fileHeader.Count, width = fileHeader.Width, height = fileHeader.Height;
    Require(sprite.Width == width && sprite.Height == height, "TD canvas differs from the header");
    // The EXTRA block stores a game of its own, so another game than TD is accepted only together
    // with an embedded palette.
    Require(sprite.Game == TD || sprite.EmbeddedPalette, "a TD load without EXTRA block is not of game TD");
    Require(sprite.FrameCount() == (sprite.OneFrameLoad ? 1 : count), "TD frame count is wrong");
    // Unlike TS/RA2 frames, which may be empty, each frame of this layout must count as having
    // pixels.
    for (int i = 0; i < sprite.FrameCount(); ++i)
        RequireFrame(sprite.GetFrame(i).HasPixels(), i, "TD frame without pixels");
    if (options.KeepHeaders) {
        TTDHeader kept = fileHeader;
        kept.Count = static_cast<uint16_t>(sprite.OneFrameLoad ? 1 : count);
        std::vector<uint8_t> header(TDHeaderSize);
        StoreTDHeader(kept, header);
        Require(result.RawHeader == header, "TD raw header is not the file's header");
        // The entries kept follow the frames loaded: a one-frame load of a 10-frame file keeps a
        // single entry of TDEntrySize bytes.
        Require(result.RawFrameHeaders == FileBytes(file, TDHeaderSize, size_t(sprite.FrameCount()) * TDEntrySize),
                "TD raw offset entries are not the file's entries");
    }
}

// OneFrameLoad keeps frames of a full load: frame 0, and frame count div 2 as
// frame 1. Their boxes match those of a full load, and so do their pixels
// when the frame's data lies past the full load's header table (data inside
// that table is frame data only to a load that reads fewer headers).
void CheckOneFrameAgainstFull(const TLoadResult &oneResult, const TLoadOptions &options, std::span<const uint8_t> file)
{
    const TSHP &one = oneResult.Sprite;
    TMemoryStream stream(file);
    // Only HeadersOnly and the memory limit are carried over. With another HeadersOnly setting,
    // the pixel comparison below would set zeros against decoded data.
    TLoadOptions fullOptions;
    fullOptions.HeadersOnly = options.HeadersOnly;
    fullOptions.PixelMemoryLimit = options.PixelMemoryLimit;
    TLoadResult fullResult;
    try {
        fullResult = LoadFromStream(stream, fullOptions);
    } catch (const EMemoryLimit &) {
        return; // more frames than one-frame mode needs
    }
    const TSHP &full = fullResult.Sprite;
    Require(fullResult.Format == oneResult.Format, "OneFrameLoad reads the file in another layout");
    Require(full.Width == one.Width && full.Height == one.Height, "OneFrameLoad gives another canvas");
    // A canvas without area leaves nothing to compare once format and canvas agree.
    if (one.Width == 0 || one.Height == 0)
        return;
    const bool ts = oneResult.Format == ffTS;
    const size_t count = HeaderWord(file, ts ? TSHeaderAt::Count : TDHeaderAt::Count);
    // The end of the full load's header table: the file header plus one record for each frame the
    // header claims.
    const size_t fullDataStart = ts ? TSHeaderSize + TSFrameHeaderSize * count : TDHeaderSize + TDEntrySize * count;
    for (int i = 0; i < one.FrameCount(); ++i) {
        // Frame 1 of the one-frame load stands for the middle frame of the full one: with 7 frames
        // it is compared with frame 3.
        const int j = i == 0 ? 0 : full.FrameCount() / 2;
        const TSHPFrame &a = one.GetFrame(i), &b = full.GetFrame(j);
        RequireFrame(a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height, i,
                     "OneFrameLoad box differs from the full load's");
        // The TS/RA2 offset comes from the header of frame j. The TD/RA1 branch always reads entry
        // 0, which is enough because a one-frame load in that layout has only frame 0.
        const uint32_t offset =
            ts ? ParseTSFrameHeader(FileBytes(file, TSHeaderSize + TSFrameHeaderSize * size_t(j), TSFrameHeaderSize))
                     .Offset
               : ParseTDEntry(FileBytes(file, TDHeaderSize, TDEntrySize)).Offset;
        // Boxes are compared in every case, pixels only under this condition.
        if (offset >= fullDataStart)
            RequireFrame(a == b, i, "OneFrameLoad pixels differ from the full load's");
    }
}

// Views the palette as a flat run of components in the order R, G, B: k = 5 is the B of entry 1.
// The reference lets callers both read and set a component. k must be below three times the number
// of entries.
uint8_t &Component(TPalette &palette, size_t k)
{
    TRGB &entry = palette[k / 3];
    return k % 3 == 0 ? entry.R : k % 3 == 1 ? entry.G : entry.B;
}

// A generated iso palette for the sprite's type, given to the renderer so
// that frame 3 of an iso building draws without a palette folder.
void GiveGeneratedIsoPalette(TRenderer &renderer, TSpriteType type)
{
    // Each of the two named types gets its own seed, and every other type, iso or not, takes 26,
    // so the palette differs with the type.
    const int seed = type == stBuildingIsoSnow ? 0 : type == stBuildingIsoTemperate ? 13 : 26;
    std::vector<uint8_t> bytes(768);
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<uint8_t>((int(k) * 7 + seed) % 64);
    TPalette iso{};
    ReadPaletteBytes(bytes, iso);
    renderer.SetIsoPalette(iso);
}

// Loads file fully into result under the pixel memory limit. False when no
// reader accepts it or the load is refused for memory.
bool LoadFully(TLoadResult &result, std::span<const uint8_t> file, uint64_t pixelLimit)
{
    // When the load throws, the assignment to result doesn't take place and result stays as the
    // caller passed it. Callers use result only after true.
    TMemoryStream stream(file);
    TLoadOptions options;
    options.PixelMemoryLimit = pixelLimit;
    try {
        result = LoadFromStream(stream, options);
    } catch (const EMemoryLimit &) {
        return false;
    }
    return result.Format != ffNone;
}

bool BoxEmpty(const TSHPFrame &f)
{
    return f.Width == 0 || f.Height == 0;
}

// Says whether the mode lets a frame be compressed at all; for cmAuto the caller must still
// compare the sizes. cmHalf rounds down: of 5 frames, 0 and 1 are compressed and 2 to 4 are not. A
// value that is none of the three modes gives false.
bool WriterCompresses(TCompression mode, int index, int count)
{
    return mode == cmAuto || mode == cmAll || (mode == cmHalf && index < count / 2);
}

// The frame headers and the data layout of a file the TS/RA2 writer wrote for
// sprite with options.
void CheckWrittenHeaders(const TSHP &sprite, const TSaveOptions &options, const std::vector<uint8_t> &file)
{
    // Walks the frames in file order and keeps in next the offset where the following data must
    // start. Gaps, overlaps and reordered frames thus show up as a wrong offset.
    const size_t n = size_t(sprite.FrameCount());
    // Must come before the parsing below, which reads the file header and n frame headers from
    // these bytes.
    Require(file.size() >= TSHeaderSize + TSFrameHeaderSize * n, "written file is shorter than its headers");
    const TTSHeader header = ParseTSHeader(file);
    Require(header.Zero == 0 && header.Width == sprite.Width && header.Height == sprite.Height && header.Count == n,
            "written file header is wrong");
    const std::span<const uint8_t> table = std::span<const uint8_t>(file).subspan(TSHeaderSize);
    size_t next = TSHeaderSize + TSFrameHeaderSize * n; // where the next frame's data must start
    for (size_t i = 0; i < n; ++i) {
        const int fi = static_cast<int>(i);
        const TSHPFrame &f = sprite.GetFrame(fi);
        const TTSFrameHeader h = ParseTSFrameHeader(TSFrameHeaderBytes(table, i));
        RequireFrame(h.X == f.X && h.Y == f.Y && h.Width == f.Width && h.Height == f.Height, fi,
                     "written box differs from the frame's");
        const uint16_t flags = h.Flags;
        // The writer decides these two bits itself. Every other bit of the flags word has to equal
        // the forced one, whether set or clear.
        constexpr uint16_t writerFlags = TSFlagTransparent | TSFlagCompressed;
        RequireFrame((flags & ~writerFlags) == (options.ForceFlags & ~writerFlags), fi,
                     "written flags lose or add force flags");
        // The bit is set when it is forced or when the frame uses index 0, and must be clear
        // otherwise.
        RequireFrame(((flags & TSFlagTransparent) != 0) ==
                         ((options.ForceFlags & TSFlagTransparent) != 0 || sprite.FrameUsesColour(0, fi)),
                     fi, "written transparency flag is wrong");
        RequireFrame(h.Radar == sprite.AverageFrameColour(fi), fi, "written radar colour is wrong");
        RequireFrame(h.Reserved10 == 0 && h.Reserved15 == 0 && h.Reserved16 == 0, fi, "reserved header bytes not 0");
        const uint32_t offset = h.Offset;
        // An empty frame takes no room: its offset is 0 and next stays where it is, so the frame
        // after it continues from the last frame that had data.
        if (BoxEmpty(f)) {
            RequireFrame(offset == 0 && (flags & TSFlagCompressed) == 0, fi, "an empty frame has data");
            continue;
        }
        RequireFrame(offset == next, fi, "frame data does not follow the previous frame's");
        // The expected bytes are made again from the sprite: the raw box, and its compressed form.
        // The size is widened before the multiplication.
        std::vector<uint8_t> box(size_t(f.Width) * f.Height);
        sprite.CopyFrameBox(fi, box.data());
        const std::vector<uint8_t> code = RLECompress(box.data(), f.Width, f.Height);
        const bool compressed = (flags & TSFlagCompressed) != 0;
        // In cmAuto the compressed form must be strictly smaller. A 64-byte box whose code also
        // takes 64 bytes stays raw, while cmAll and cmHalf compress even when the code is longer.
        const bool expected = WriterCompresses(options.Compression, fi, sprite.FrameCount()) &&
                              (options.Compression != cmAuto || code.size() < box.size());
        RequireFrame(compressed == expected, fi, "compression decision does not follow the mode");
        const std::vector<uint8_t> &data = compressed ? code : box;
        // The subtraction can't wrap: offset equals next, and the length checks so far have kept
        // next within the file. The length is tested before the bytes are compared.
        RequireFrame(file.size() - offset >= data.size() &&
                         std::equal(data.begin(), data.end(), file.begin() + static_cast<std::ptrdiff_t>(offset)),
                     fi, "written frame data is not the frame's box");
        next = offset + data.size();
    }
    // An explicit Extra option decides; without one, the sprite's EmbeddedPalette flag does.
    if (options.Extra.value_or(sprite.EmbeddedPalette)) {
        // An embedded palette follows the frame data as the EXTRA block:
        // palette, game, sprite type and the tag.
        Require(file.size() >= ExtraBlockSize && next == file.size() - ExtraBlockSize,
                "written file lacks the EXTRA block right after the last frame's data");
        // Valid only because the check above has shown that a whole block lies between next and
        // the end of the file.
        const uint8_t *block = file.data() + next;
        Require(std::memcmp(block, sprite.Palette.data(), ExtraGameAt) == 0,
                "written EXTRA block does not hold the palette");
        Require(block[ExtraGameAt] == ToIndex(sprite.Game) && block[ExtraTypeAt] == ToIndex(sprite.SpriteType) &&
                    std::memcmp(block + ExtraTextAt, "EXTRA", 5) == 0,
                "written EXTRA block does not hold the game, type and tag");
    } else {
        Require(next == file.size(), "written file has bytes after the last frame's data");
    }
}

} // namespace

void CheckLoadFromStream(std::span<const uint8_t> input)
{
    if (input.empty())
        return;
    // The options come from the last byte, so the sprite file keeps its own offsets from byte 0. A
    // one-byte input tests the loader with an empty file.
    const uint8_t mode = input.back();
    const std::span<const uint8_t> file = input.first(input.size() - 1);

    TMemoryStream stream(file);
    const bool looksTS = IsTSSHP(stream);
    const bool looksTD = IsTDSHP(stream);
    // The load has to start at byte 0, wherever the two probes left the position.
    stream.Seek(0);

    // A header of a few bytes can ask for 65535 frames, each of which costs a
    // frame record and, in TD/RA1 files, a canvas: one such input costs as
    // much as a hundred ordinary ones. Such headers (ClaimsManyFrames) are
    // read in one-frame mode, which reads frame 0 and the middle frame, and
    // without the full load to compare with. Fewer frames take every path.
    const bool manyFrames = ClaimsManyFrames(file);
    TLoadOptions options;
    options.OneFrame = manyFrames || (mode & lmOneFrameLoad) != 0;
    options.KeepHeaders = (mode & lmKeepHeaders) != 0;
    options.HeadersOnly = (mode & lmHeadersOnly) != 0;
    options.PixelMemoryLimit = FuzzPixelMemoryLimit;
    // A default sprite serves as the reference for what a refused load must leave unchanged.
    const TSHP initial;
    TLoadResult result;
    try {
        result = LoadFromStream(stream, options);
    } catch (const EMemoryLimit &) {
        Require(result.Format == ffNone && result.Sprite.Frames.empty(), "a refused load left frames behind");
        Require(result.RawHeader.empty() && result.RawFrameHeaders.empty(), "a refused load kept headers");
        Require(result.Sprite.Width == initial.Width && result.Sprite.Height == initial.Height &&
                    result.Sprite.Game == initial.Game,
                "a refused load changed the canvas or the game");
        return;
    }

    const TSHP &sprite = result.Sprite;
    Require(ToIndex(sprite.Game) < GameCount, "game out of range");
    Require(ToIndex(sprite.SpriteType) < SpriteTypeCount, "sprite type out of range");
    // These two checks go one way only: a reader may accept a file that its probe doesn't. The TD
    // probe promises less than the TS one, since a file it accepts may also be read in the TS/RA2
    // layout.
    Require(!looksTS || result.Format == ffTS, "IsTSSHP accepts a file that ReadTS refuses");
    Require(!looksTD || result.Format != ffNone, "IsTDSHP accepts a file that no reader reads");
    // Only an EXTRA block may bring a palette; without one the sprite keeps the default.
    Require(sprite.EmbeddedPalette || sprite.Palette == initial.Palette, "palette changed without an EXTRA block");
    if (result.Format == ffNone) {
        Require(sprite.Frames.empty() && sprite.Width == initial.Width && sprite.Height == initial.Height &&
                    sprite.Game == initial.Game,
                "a refused file changed the sprite");
        Require(result.RawHeader.empty() && result.RawFrameHeaders.empty(), "a refused file kept headers");
        return;
    }
    Require(result.Format == ffTS || result.Format == ffTD, "an accepted load names no layout");
    // Compared with the option as set above, which is also true when the header claims many frames
    // and the mode byte didn't ask for one-frame mode.
    Require(sprite.OneFrameLoad == options.OneFrame, "OneFrameLoad does not follow the load's option");
    if (!options.KeepHeaders)
        Require(result.RawHeader.empty() && result.RawFrameHeaders.empty(), "headers kept without KeepHeaders");
    if (result.Format == ffTS)
        CheckAcceptedTS(result, options, file);
    else
        CheckAcceptedTD(result, options, file);
    CheckFrames(sprite, options.HeadersOnly);
    // With many frames the one-frame mode was forced to avoid a full load, and this comparison
    // would do that load after all.
    if (sprite.OneFrameLoad && !manyFrames)
        CheckOneFrameAgainstFull(result, options, file);
}

void CheckLCWDecode(std::span<const uint8_t> input)
{
    if (input.size() < 2)
        return;
    // The first two bytes give the output limit, 0 to 65535, and the rest is the code. Short codes
    // can thus meet large limits, and long codes small ones.
    const size_t limit = GetU16(input.data());
    const std::span<const uint8_t> source = input.subspan(2);
    // Exactly limit bytes, so that AddressSanitizer sees any write past them.
    const std::unique_ptr<uint8_t[]> out(new uint8_t[limit]());
    const size_t n = LCWDecode(source, out.get(), limit);
    Require(n <= limit, "LCWDecode reports more bytes than its limit");
    // The buffer starts as zeros, so a non-zero byte past the reported count shows a write that
    // wasn't counted.
    Require(std::all_of(out.get() + n, out.get() + limit, [](uint8_t v) { return v == 0; }),
            "LCWDecode wrote past the count it reports");

    // A larger limit decodes at least as far, through the same bytes.
    const size_t wider = 2 * limit + 16;
    const std::unique_ptr<uint8_t[]> more(new uint8_t[wider]());
    const size_t m = LCWDecode(source, more.get(), wider);
    Require(m >= n && m <= wider, "LCWDecode with a larger limit stops sooner");
    // Only the first n bytes are compared: the second run may go on where the first one stopped
    // for lack of room.
    Require(std::equal(out.get(), out.get() + n, more.get()), "LCWDecode output depends on its limit");
}

void CheckXORDeltaDecode(std::span<const uint8_t> input)
{
    if (input.size() < 2)
        return;
    const size_t limit = GetU16(input.data());
    const std::span<const uint8_t> source = input.subspan(2);
    // An all-zero reference makes the first run give the delta itself. The second run, over a
    // patterned reference, must then equal that delta XOR the pattern.
    const std::unique_ptr<uint8_t[]> zero(new uint8_t[limit]());
    const std::unique_ptr<uint8_t[]> pattern(new uint8_t[limit]);
    for (size_t i = 0; i < limit; ++i)
        pattern[i] = static_cast<uint8_t>(i * 31 + 7);
    constexpr uint8_t untouched = 0xA5;
    const std::unique_ptr<uint8_t[]> delta(new uint8_t[limit]);
    const std::unique_ptr<uint8_t[]> out(new uint8_t[limit]);
    // new without parentheses leaves the bytes unset. Both buffers are filled before decoding so
    // that the check past the count has a known value to look for.
    std::fill_n(delta.get(), limit, untouched);
    std::fill_n(out.get(), limit, untouched);

    const size_t n = XORDeltaDecode(source, zero.get(), delta.get(), limit);
    const size_t m = XORDeltaDecode(source, pattern.get(), out.get(), limit);
    Require(n <= limit, "XORDeltaDecode reports more bytes than its limit");
    // The length must follow from the code and the limit alone, whatever the reference holds.
    Require(n == m, "XORDeltaDecode length depends on the reference");
    for (size_t i = 0; i < n; ++i)
        Require(out[i] == (delta[i] ^ pattern[i]), "XORDeltaDecode output is not the reference XOR the delta");
    Require(std::all_of(out.get() + n, out.get() + limit, [](uint8_t v) { return v == untouched; }),
            "XORDeltaDecode wrote past the count it reports");
}

void CheckDefaultsList(std::span<const uint8_t> input)
{
    const std::set<std::string> names = korvane::ParseDefaultsList(input);
    // Line ends on both sides let the search below match whole lines, the first and last included.
    // "ab" and "c" become "\nab\nc\n", where "\nc\n" is found but "\nb\n" is not.
    const std::string lines = "\n" + std::string(input.begin(), input.end()) + "\n";
    for (const std::string &name : names) {
        Require(!name.empty() && name.find('\n') == std::string::npos, "defaults list name is empty or spans lines");
        Require(lines.find("\n" + name + "\n") != std::string::npos, "defaults list name is not a line of the input");
    }
    // The set has lost the order of the lines and any duplicates, so the written text may differ
    // from the input. What must survive is the set.
    const std::string written = korvane::FormatDefaultsList(names);
    // The pointer borrows the string's storage, so written has to outlive the parsing below.
    const auto *bytes = reinterpret_cast<const uint8_t *>(written.data());
    Require(korvane::ParseDefaultsList(std::span(bytes, written.size())) == names, "defaults list does not read back");
}

void CheckGameFoldersSetting(std::span<const uint8_t> input)
{
    const korvane::TGameFolders folders = korvane::ParseGameFoldersSetting(input);
    // The setting must read back after being written, and a name with a line end in it couldn't be
    // told from two lines.
    for (const std::string &folder : folders.Folder)
        Require(folder.find('\n') == std::string::npos, "game folder spans lines");
    const std::string written = korvane::FormatGameFoldersSetting(folders);
    const auto *bytes = reinterpret_cast<const uint8_t *>(written.data());
    Require(korvane::ParseGameFoldersSetting(std::span(bytes, written.size())) == folders,
            "game folders setting does not read back");
    // The same bytes are parsed once more as the variable, a separate syntax with a list of
    // problems. There is no round trip for it; the checks only bound the output by the input's
    // length.
    std::vector<std::string> problems;
    const korvane::TGameFolders variable = korvane::ParseGameFoldersVariable(
        std::string_view(reinterpret_cast<const char *>(input.data()), input.size()), &problems);
    Require(problems.size() <= input.size(), "more problems than bytes");
    for (const std::string &folder : variable.Folder)
        Require(folder.size() <= input.size(), "a game folder longer than the variable");
}

void CheckReadPaletteFile(std::span<const uint8_t> input)
{
    TPalette palette;
    // Each of the 768 components starts with a known value, wrapping at 256: component 60 is 301 -
    // 256 = 45.
    for (size_t k = 0; k < 768; ++k)
        Component(palette, k) = static_cast<uint8_t>(k * 5 + 1);
    TPalette before = palette;
    ReadPaletteBytes(input, palette);
    for (size_t k = 0; k < 768; ++k) {
        // The product is cut to 8 bits, so byte 70 gives 280 - 256 = 24. A short file changes only
        // what it covers: 100 bytes end with the R of entry 33 and leave its G and B alone.
        const uint8_t expected = k < input.size() ? static_cast<uint8_t>(input[k] * 4) : Component(before, k);
        Require(Component(palette, k) == expected, "palette component is not the file's byte times 4");
    }

    // A sprite whose frames a renderer has drawn; the palette is read into it
    // as LoadPaletteFile reads a file.
    TSHP sprite;
    sprite.AddFrames(2, 2, 2);
    // Four indices fill each 2 x 2 canvas. The third differs between the frames, so the two
    // pictures can be told apart.
    for (int f = 0; f < sprite.FrameCount(); ++f)
        sprite.SetCanvasPixels(f, std::vector<uint8_t>{0, 1, static_cast<uint8_t>(f + 2), 255});
    // Copied before the palette is read, as the reference for everything that reading must not
    // touch.
    const TSHP unchanged = sprite;
    TRenderer renderer(&sprite);
    // Both frames are drawn while the old palette is in place. Without this there would be no
    // earlier picture for the renderer to keep by mistake.
    for (int f = 0; f < sprite.FrameCount(); ++f)
        renderer.RenderFrame(f);
    TPalette expectedPalette = sprite.Palette;
    ReadPaletteBytes(input, expectedPalette);
    ReadPaletteBytes(input, sprite.Palette);
    Require(sprite.Palette == expectedPalette, "reading into a sprite's palette differs from ReadPaletteBytes");
    // With the old palette put back into a copy, a comparison of whole sprites shows whether
    // anything besides the palette has changed.
    TSHP others = sprite;
    others.Palette = unchanged.Palette;
    Require(others == unchanged && !sprite.EmbeddedPalette, "reading a palette changed more of the sprite");
    // The pictures the renderer gives are those of a renderer that never drew
    // with the old palette.
    TRenderer fresh(&sprite);
    const size_t canvas = size_t(sprite.Width) * size_t(sprite.Height);
    for (int f = 0; f < sprite.FrameCount(); ++f) {
        // Pictures have 3 bytes per pixel, so 12 are compared for each frame.
        const uint8_t *drawn = renderer.GetFrameRGB(f);
        const uint8_t *expected = fresh.GetFrameRGB(f);
        RequireFrame(std::equal(drawn, drawn + canvas * 3, expected), f,
                     "a renderer kept a picture drawn with the old palette");
    }
}

void CheckLoadPNGFile(std::span<const uint8_t> input)
{
    TPNGImage image;
    try {
        image = LoadPNGBytes(input, "fuzz input", FuzzPixelMemoryLimit);
    } catch (const EFileError &) {
        return; // not a readable PNG file
    } catch (const EMemoryLimit &) {
        return;
    }
    // The pixels take 4 bytes each: a 3 x 2 image must hold exactly 24. An image without area
    // counts as a finding, not as a refusal.
    Require(!image.Empty() && image.Pixels.size() == size_t(image.Width) * size_t(image.Height) * 4,
            "a loaded PNG image does not hold its pixels");
}

void CheckWriteTSRoundTrip(std::span<const uint8_t> input)
{
    if (input.empty())
        return;
    // The low three bits choose the compression mode, the high five the forced flags. Both come
    // from the last byte, so the sprite file starts at byte 0.
    const uint8_t mode = input.back();
    const std::span<const uint8_t> file = input.first(input.size() - 1);
    // As in CheckLoadFromStream: tens of thousands of frames from a short
    // header cost as much as a hundred ordinary inputs and take no other path
    // through the writer (the tests write and read back 65535 frames).
    if (ClaimsManyFrames(file))
        return;

    TLoadResult loaded;
    if (!LoadFully(loaded, file, FuzzSmallPixelMemoryLimit))
        return;
    const TSHP &sprite = loaded.Sprite;
    // A TD/RA1 sprite is written in the TS/RA2 layout too, as korvane-cli
    // convert does.
    TSaveOptions options;
    options.Layout = ffTS;
    // Modes 4 to 7 are no mode of the writer: it writes every frame raw.
    options.Compression = static_cast<TCompression>(mode & 7);
    const unsigned force = mode >> 3; // bits 0, 2, 3, 4, 5 of the flags word
    // Moves the upper four bits of force one place further and leaves bit 1 of the flags word
    // clear. For mode 88, force is 11 (binary 01011), giving 1 | (5 << 2) = 21.
    options.ForceFlags = static_cast<uint16_t>((force & 1) | ((force >> 1) << 2));
    TMemoryStream out;
    Require(SaveToStream(sprite, out, options), "SaveToStream did not write in the TS/RA2 layout");
    // The bytes are checked before the loader sees them, so an error that writer and reader share
    // can't cancel itself out in the round trip.
    CheckWrittenHeaders(sprite, options, out.Data());

    TMemoryStream in(out.Data());
    TLoadResult backResult;
    TLoadOptions backOptions;
    backOptions.PixelMemoryLimit = FuzzSmallPixelMemoryLimit;
    try {
        backResult = LoadFromStream(in, backOptions);
    } catch (const EMemoryLimit &) {
        // The sprite itself was loaded under the same limit, so its written form has to fit too.
        // This refusal is a finding, unlike one for the input.
        throw TFuzzFinding("a written file needs more memory than its sprite");
    }
    const TSHP &back = backResult.Sprite;
    Require(backResult.Format == ffTS, "a written file is not read as TS/RA2");
    Require(back.Width == sprite.Width && back.Height == sprite.Height, "canvas changed in the round trip");
    Require(back.FrameCount() == sprite.FrameCount(), "frame count changed in the round trip");
    for (int i = 0; i < sprite.FrameCount(); ++i) {
        const TSHPFrame &a = sprite.GetFrame(i), &b = back.GetFrame(i);
        // The position of an empty box isn't kept: its header holds the frame's X and Y, but
        // reading must give 0 for both.
        if (BoxEmpty(a)) {
            RequireFrame(b.X == 0 && b.Y == 0 && BoxEmpty(b) && !b.HasPixels(), i,
                         "an empty frame came back with something");
            continue;
        }
        RequireFrame(a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height, i,
                     "box changed in the round trip");
        RequireFrame(a == b, i, "pixels changed in the round trip");
    }
}

void CheckMakeFramePNG(std::span<const uint8_t> input)
{
    if (input.size() < 2)
        return;
    // Read as a signed value, so 200 counts as -56. SetAmbient below then gets 2 x -56 + 1 = -111,
    // and over all bytes the odd values from -255 to 255.
    const auto luminosity = static_cast<int8_t>(input[input.size() - 2]);
    const uint8_t side = input.back();
    const std::span<const uint8_t> file = input.first(input.size() - 2);
    // See CheckWriteTSRoundTrip: the frames past the first ones are not drawn.
    if (ClaimsManyFrames(file))
        return;
    TLoadResult loaded;
    if (!LoadFully(loaded, file, FuzzSmallPixelMemoryLimit))
        return;
    const TSHP &sprite = loaded.Sprite;
    TRenderer renderer(&sprite, FuzzSmallPixelMemoryLimit);
    GiveGeneratedIsoPalette(renderer, sprite.SpriteType);
    renderer.SetTransparentShadows(true);
    renderer.SetRemapEnabled(true);
    // Spreads one byte over the three colour components: 16 gives 0x103070. The mask drops what
    // runs past 24 bits, so 255 gives 0x0203F9.
    renderer.SetRemapColour(uint32_t(side) * 0x010307u & 0xFFFFFFu);
    renderer.SetAmbient(static_cast<int16_t>(luminosity * 2 + 1));

    // A sprite may have thousands of frames: draw the first ones and the last,
    // within a budget of canvas pixels.
    const int count = sprite.FrameCount(), half = count / 2;
    const size_t canvas = size_t(uint32_t(sprite.Width)) * uint32_t(sprite.Height);
    std::vector<int> frames;
    // With 20 frames the list is 0 to 7 and 19; with 8 or fewer it is every frame, and the last
    // isn't added twice.
    for (int f = 0; f < count && f < 8; ++f)
        frames.push_back(f);
    if (count > 8)
        frames.push_back(count - 1);
    size_t budget = size_t(16) << 20;
    for (int f : frames) {
        std::optional<TPNGImage> image;
        try {
            image = MakeFramePNG(renderer, f, true);
        } catch (const EMemoryLimit &) {
            // Ends the whole check, not just this frame: a refusal for memory is an accepted
            // outcome.
            return;
        }
        // A canvas without area must give no picture, and the tests after this one read the image,
        // so the loop moves on.
        if (canvas == 0) {
            RequireFrame(!image, f, "a picture of a canvas without area");
            continue;
        }
        RequireFrame(image && image->Width == sprite.Width && image->Height == sprite.Height &&
                         image->Pixels.size() == canvas * 4,
                     f, "the picture does not have the canvas size");
        // Shadows lie in the second half of the frames: with 10 frames, frame 2 has its shadow in
        // frame 7. Frames of the second half are drawn without one.
        const int shadow = sprite.HasShadowFrames() && f < half ? f + half : -1;
        // The indices of the frames' canvases (a frame without pixels reads as
        // zeros): this loop runs for every pixel.
        const std::vector<uint8_t> own = sprite.CanvasPixels(f, FuzzSmallPixelMemoryLimit);
        const std::vector<uint8_t> cast =
            shadow >= 0 ? sprite.CanvasPixels(shadow, FuzzSmallPixelMemoryLimit) : std::vector<uint8_t>();
        for (size_t at = 0; at < canvas; ++at) {
            const uint8_t alpha = image->Pixels[at * 4 + 3];
            // A pixel counts as drawn when its index is non-zero in the frame or in its shadow.
            // The bounds tests matter because cast is empty for a frame without a shadow.
            const bool drawn = (at < own.size() && own[at] != 0) || (at < cast.size() && cast[at] != 0);
            RequireFrame(alpha == 0 || alpha == 127 || alpha == 255, f, "alpha is not 0, 127 or 255");
            RequireFrame((alpha != 0) == drawn, f, "transparency does not follow the indices");
        }
        // The second drawing has the same settings and must not depend on anything the renderer
        // kept from the first. One frame is enough to show that.
        if (f == 0) {
            const std::optional<TPNGImage> again = MakeFramePNG(renderer, f, true);
            RequireFrame(again && again->Width == image->Width && again->Height == image->Height &&
                             again->Pixels == image->Pixels,
                         f, "drawing a frame again gives another picture");
        }
        // Tested before the subtraction, since the unsigned budget would wrap around below 0. A
        // frame with a shadow costs double: at 2048 x 2048 that is 8,388,608 pixels, so the loop
        // ends after the second frame.
        if (canvas * (shadow >= 0 ? 2 : 1) >= budget)
            break;
        budget -= canvas * (shadow >= 0 ? 2 : 1);
    }
}

void CheckTDEncode(std::span<const uint8_t> input)
{
    if (input.empty())
        return;
    const std::span<const uint8_t> data = input.subspan(1);
    // An even first byte tests the LCW encoder on its own, an odd one the XOR delta encoder on a
    // pair of frames.
    if (input[0] % 2 == 0) {
        const std::vector<uint8_t> code = LCWEncode(data);
        // Exactly the frame's size, so that AddressSanitizer sees any write past it.
        const std::unique_ptr<uint8_t[]> out(new uint8_t[data.size()]());
        Require(LCWDecode(code, out.get(), data.size()) == data.size(), "LCWEncode output decodes to another length");
        Require(std::equal(data.begin(), data.end(), out.get()), "LCWEncode output decodes to other bytes");
        // The code ends itself: a larger limit decodes no further.
        const std::unique_ptr<uint8_t[]> wider(new uint8_t[data.size() + 64]());
        Require(LCWDecode(code, wider.get(), data.size() + 64) == data.size(), "LCWEncode output does not end");
        return;
    }
    // The first half is the reference and the second the target, which must have equal lengths. Of
    // 7 bytes, 0 to 2 and 3 to 5 are used and the last is ignored.
    const size_t n = data.size() / 2;
    const std::span<const uint8_t> reference = data.first(n), target = data.subspan(n, n);
    const std::vector<uint8_t> code = XORDeltaEncode(reference, target);
    const std::unique_ptr<uint8_t[]> out(new uint8_t[n]());
    // The decoder gets the reference as a bare pointer, so n must not exceed the reference's
    // length.
    Require(XORDeltaDecode(code, reference.data(), out.get(), n) == n, "XORDeltaEncode output covers another length");
    Require(std::equal(target.begin(), target.end(), out.get()), "XORDeltaEncode output gives other bytes");
}

void CheckWriteTDRoundTrip(std::span<const uint8_t> input)
{
    if (input.empty())
        return;
    // 0 leaves the choice of frame formats to the writer; 1 to 3 force one format for the frames
    // after the first.
    const uint8_t mode = input.back() & 3;
    const std::span<const uint8_t> file = input.first(input.size() - 1);

    TLoadResult loaded;
    if (!LoadFully(loaded, file, FuzzSmallPixelMemoryLimit))
        return;
    const TSHP &sprite = loaded.Sprite;
    const size_t canvas = size_t(uint32_t(sprite.Width)) * uint32_t(sprite.Height);
    // Without a canvas the writer must refuse. The finding is thrown after the try block, so the
    // handler for the refusal has no part in it.
    if (canvas == 0) {
        TMemoryStream out;
        try {
            WriteTDLayout(sprite, out);
        } catch (const ESpriteError &) {
            return; // nothing to write: refused
        }
        throw TFuzzFinding("WriteTDLayout wrote a sprite without a canvas");
    }
    // The layout stores every frame as a whole canvas, also frames that hold
    // no pixels, and the encoder tries up to three codes a frame: keep the
    // work per input small. Eight frames reach every choice of format.
    if (sprite.FrameCount() > 8 || canvas * size_t(sprite.FrameCount()) > FuzzSmallPixelMemoryLimit)
        return;

    std::vector<TTDFrameFormat> formats;
    if (mode != 0) {
        formats.assign(size_t(sprite.FrameCount()), mode == 1 ? tdKey : mode == 2 ? tdDeltaPrevious : tdDeltaKey);
        // Frame 0 has no earlier frame to be a delta of, so it is a key frame in every mode.
        formats[0] = tdKey;
    }
    TMemoryStream out;
    WriteTDLayout(sprite, out, formats);
    Require(IsTDSHP(out), "IsTDSHP refuses a file WriteTDLayout wrote");

    TMemoryStream in(out.Data());
    TLoadOptions backOptions;
    backOptions.PixelMemoryLimit = FuzzSmallPixelMemoryLimit;
    // Not guarded against a memory refusal, unlike the load in CheckWriteTSRoundTrip: the
    // exception would leave this check as it is.
    const TLoadResult backResult = LoadFromStream(in, backOptions);
    const TSHP &back = backResult.Sprite;
    Require(backResult.Format == ffTD, "a written TD/RA1 file is not read as TD/RA1");
    Require(back.Width == sprite.Width && back.Height == sprite.Height, "canvas changed in the TD round trip");
    Require(back.FrameCount() == sprite.FrameCount(), "frame count changed in the TD round trip");
    for (int i = 0; i < sprite.FrameCount(); ++i) {
        const TSHPFrame &b = back.GetFrame(i);
        // The layout stores no boxes, so each frame comes back with the whole canvas as its box.
        // For that reason the pixels below are compared as canvases, not as frames.
        RequireFrame(b.X == 0 && b.Y == 0 && b.Width == sprite.Width && b.Height == sprite.Height, i,
                     "a TD frame came back without the whole canvas as its box");
        // A frame without pixels is written as a canvas of zeros.
        RequireFrame(b.HasPixels() && back.CanvasPixels(i) == sprite.CanvasPixels(i), i,
                     "pixels changed in the TD round trip");
    }
}

void CheckReadSpriteMap(std::span<const uint8_t> input)
{
    TBitmap8 sheet;
    // A marker in the colour table: if it is still there after a refusal, the reader hasn't
    // replaced the table before giving up.
    sheet.Colours[1] = 0x123456;
    bool read = false;
    try {
        // The reader can refuse by returning false or by throwing. Either way read stays false and
        // the sheet must be as it was before the call.
        read = korvane::ReadSpriteMap(input, sheet, FuzzSmallPixelMemoryLimit);
    } catch (const korvane::EImageError &) {
    } catch (const EMemoryLimit &) {
    }
    if (!read) {
        Require(sheet.Width == 0 && sheet.Data.empty() && sheet.Colours[1] == 0x123456,
                "a refused picture changed the sheet");
        return;
    }
    Require(sheet.Width > 0 && sheet.Height > 0 && sheet.Data.size() == size_t(sheet.Width) * size_t(sheet.Height),
            "a read sheet does not hold its pixels");
    for (const uint32_t colour : sheet.Colours)
        Require(colour <= 0xFFFFFF, "a colour of the table has bits above 0x00RRGGBB");
    // The sheet goes out and back in both formats, whichever one the input had, so a picture read
    // from one is also tested in the other.
    for (const bool png : {false, true}) {
        TMemoryStream stream;
        if (png)
            korvane::WriteIndexedPNG(sheet, stream);
        else
            korvane::WriteBMP(sheet, stream);
        TBitmap8 back;
        // False means that the picture wasn't taken as 8-bit, which a sheet written from indices
        // has to be.
        Require(korvane::ReadSpriteMap(stream.Data(), back), "a written sheet reads back as not 8-bit");
        Require(back.Width == sheet.Width && back.Height == sheet.Height && back.Data == sheet.Data &&
                    back.Colours == sheet.Colours,
                png ? "a sheet written as PNG reads back differently"
                    : "a sheet written as BMP reads back differently");
    }
}

void CheckSpriteReport(std::span<const uint8_t> input)
{
    using korvane::TReportFrames;
    if (ClaimsManyFrames(input))
        return;
    TMemoryStream stream(input);
    TLoadOptions options;
    // The checks below work on the raw headers and so need them kept. HeadersOnly saves decoding
    // pixels that they don't look at.
    options.KeepHeaders = true;
    options.HeadersOnly = true;
    options.PixelMemoryLimit = FuzzPixelMemoryLimit;
    TLoadResult loaded;
    try {
        loaded = LoadFromStream(stream, options);
    } catch (const EMemoryLimit &) {
        return;
    }
    const TSHP &sprite = loaded.Sprite;
    std::vector<std::string> all, interesting;
    const bool listed = korvane::WriteSpriteReport(loaded, "r", TReportFrames::All, all);
    // Which frames are asked for must not affect whether the file is reported at all.
    Require(korvane::WriteSpriteReport(loaded, "r", TReportFrames::Interesting, interesting) == listed,
            "the two reports disagree about ignoring the file");
    Require(listed == (loaded.Format != ffNone), "a file ignored although a reader accepted it, or the reverse");
    if (!listed || sprite.Width == 0 || sprite.Height == 0 || loaded.Format == ffTD) {
        const bool noArea = listed && (sprite.Width == 0 || sprite.Height == 0);
        // Three lines are due when a reader accepted the file but its canvas has no area, in
        // either layout. A refused file, or a TD/RA1 sprite with an area, adds none.
        Require(all.size() == (noArea ? 3u : 0u), "wrong lines for an ignored, empty or TD/RA1 sprite");
        Require(interesting.empty(), "interesting lines for an ignored, empty or TD/RA1 sprite");
        return;
    }
    Require(loaded.RawHeader.size() == 8, "a TS/RA2 sprite without its stored file header");
    // The frame count is the word at byte 6 of the stored header; the size check above makes this
    // read possible.
    const size_t count = GetU16(loaded.RawHeader.data() + 6);
    Require(loaded.RawFrameHeaders.size() >= count * korvane::ReportFrameHeaderSize,
            "the stored frame headers do not cover the frame count");
    // 5 frames give 7 lines. rfind with position 0 looks only at the start of the line, so it
    // tests for a prefix.
    Require(all.size() == count + 2 && all.front().rfind("r ", 0) == 0 && all.back().empty(),
            "the every-frame report is not a header line, the frame lines and an empty line");
    std::vector<std::string> expected;
    for (size_t i = 0; i < count; ++i) {
        Require(all[1 + i].rfind("Frame ", 0) == 0, "a frame line does not start with \"Frame \"");
        if (!korvane::IsBoringFrame(loaded.RawFrameHeaders.data() + i * korvane::ReportFrameHeaderSize))
            expected.push_back(all[1 + i]);
    }
    // The header line and the closing empty line are added only when some frame is listed. A
    // sprite with nothing but boring frames must give no lines at all.
    if (!expected.empty()) {
        expected.insert(expected.begin(), all.front());
        expected.emplace_back();
    }
    Require(interesting == expected,
            "the interesting-frame report is not the every-frame report without the boring frames");
}
