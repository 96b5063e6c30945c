// SPDX-License-Identifier: MIT
// Aseprite files: files built here byte by byte after the published layout in
// each colour mode and chunk variant the reader accepts, the malformed ones it
// refuses, the writer's output walked chunk by chunk against the same layout,
// sprites through Aseprite and back (equal by DiffSprites, the corpus too),
// true colour onto a palette, and the shadow split of 3D renders.
#include "AsepriteSprite.h"
#include "Diff.h"
#include "Errors.h"
#include "Load.h"
#include "RenderImport.h"
#include "Repalette.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <functional>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

// --- files by hand ----------------------------------------------------------

std::vector<uint8_t> Compress(const std::vector<uint8_t> &data)
{
    // compress needs room for the worst case up front, so the buffer starts at compressBound. The
    // call then overwrites size with the bytes really written, and the resize below cuts the tail.
    // Without it each stream would end in stray zeros and the chunk sizes built from it would be
    // too large.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
    out.resize(size);
    return out;
}

// A chunk: DWORD size (with its own six bytes), WORD type, the data.
std::vector<uint8_t> Chunk(uint16_t type, const std::vector<uint8_t> &data)
{
    TBytes b;
    b.U32(uint32_t(data.size() + 6)).U16(type).Raw(data);
    return b.Data();
}

// Text as the format stores it: a 16-bit byte count, then the bytes with no terminator.
// Str("walk") is the count 4 followed by four letters, six bytes in all.
std::vector<uint8_t> Str(const std::string &text)
{
    TBytes b;
    b.U16(uint16_t(text.size())).Raw(std::vector<uint8_t>(text.begin(), text.end()));
    return b.Data();
}

// The defaults make a visible, opaque, normal layer at the top level. Bit 0 of flags is
// visibility, so the hidden layers below pass 2 instead of 3. Type 1 makes a group, and child is
// the nesting depth: a layer of depth 1 belongs to the group before it.
std::vector<uint8_t> Layer(const std::string &name, uint16_t flags = 3, uint16_t type = 0, uint16_t child = 0,
                           uint8_t opacity = 255, uint16_t blend = 0)
{
    TBytes b;
    // Sixteen bytes come before the name, so its length sits at data offset 16 and its letters at
    // 18. LayerNamePastTheChunk and the writer test both count on these offsets.
    b.U16(flags).U16(type).U16(child).U16(0).U16(0).U16(blend).U8(opacity).Zeros(3).Raw(Str(name));
    return Chunk(0x2004, b.Data());
}

// The cel header: layer, x, y, opacity, type, z-index, 5 reserved bytes.
TBytes CelHeader(uint16_t layer, int16_t x, int16_t y, uint16_t type, int16_t z = 0, uint8_t opacity = 255)
{
    TBytes b;
    // The casts keep the bit pattern of negative values: x = -1 goes out as 0xFFFF, which a reader
    // taking a signed word sees as -1 again. The sum is 16 bytes, so whatever depends on the cel
    // type starts at data offset 16.
    b.U16(layer).U16(uint16_t(x)).U16(uint16_t(y)).U8(opacity).U16(type).U16(uint16_t(z)).Zeros(5);
    return b;
}

// Cel type 0, pixels stored as they are. The size and the pixel bytes are not compared here, so a
// test can claim 3 x 3 and hand over four bytes to see the reader refuse it.
std::vector<uint8_t> RawCel(uint16_t layer, int16_t x, int16_t y, uint16_t w, uint16_t h,
                            const std::vector<uint8_t> &pixels, int16_t z = 0)
{
    TBytes b = CelHeader(layer, x, y, 0, z);
    b.U16(w).U16(h).Raw(pixels);
    return Chunk(0x2005, b.Data());
}

// Cel type 2: width and height stay plain and the pixels alone are a zlib stream. Tests that need
// a stream not matching its size build the chunk from CelHeader themselves.
std::vector<uint8_t> ZipCel(uint16_t layer, int16_t x, int16_t y, uint16_t w, uint16_t h,
                            const std::vector<uint8_t> &pixels)
{
    TBytes b = CelHeader(layer, x, y, 2);
    b.U16(w).U16(h).Raw(Compress(pixels));
    return Chunk(0x2005, b.Data());
}

// Cel type 1: no size and no pixels, just the number of the frame whose cel on the same layer is
// reused.
std::vector<uint8_t> LinkedCel(uint16_t layer, uint16_t frame)
{
    TBytes b = CelHeader(layer, 0, 0, 1);
    b.U16(frame);
    return Chunk(0x2005, b.Data());
}

// Opaque and unnamed unless told otherwise. An empty Name means that no name is written at all,
// not a name of length zero.
struct TEntry {
    uint8_t R, G, B, A = 255;
    std::string Name;
};

// The size is that of the whole palette, while first and last bound the entries this chunk
// changes, both inclusive: 256 entries from 0 give last = 255. Entries must not be empty, because
// last would then come out as first - 1.
std::vector<uint8_t> NewPalette(uint32_t size, uint32_t first, const std::vector<TEntry> &entries)
{
    TBytes b;
    b.U32(size).U32(first).U32(first + uint32_t(entries.size()) - 1).Zeros(8);
    for (const TEntry &e : entries) {
        // Flag 1 says that a name follows the four colour bytes. An unnamed entry takes 6 bytes
        // and a named one 8 more than its letters, so a reader can't step through the entries at a
        // fixed stride.
        b.U16(e.Name.empty() ? 0 : 1).U8(e.R).U8(e.G).U8(e.B).U8(e.A);
        if (!e.Name.empty())
            b.Raw(Str(e.Name));
    }
    return Chunk(0x2019, b.Data());
}

// One packet: skip, then the colours (0x0004: 0-255, 0x0011: 0-63).
std::vector<uint8_t> OldPalette(uint16_t type, uint8_t skip, const std::vector<std::array<uint8_t, 3>> &colours)
{
    TBytes b;
    // The count is a single byte. The format reads 0 as 256, which is also what a full list of 256
    // colours wraps to in this cast.
    b.U16(1).U8(skip).U8(uint8_t(colours.size()));
    for (const auto &c : colours)
        b.U8(c[0]).U8(c[1]).U8(c[2]);
    return Chunk(type, b.Data());
}

// One frame as AseFile writes it. Duration is in milliseconds; 0 leaves the choice to the speed in
// the file header.
struct TFrameSpec {
    uint16_t Duration = 100;
    std::vector<std::vector<uint8_t>> Chunks;
    bool OldCountOnly = false; // the chunk count in the old WORD field alone
};

// Defaults for a 4 x 3 indexed canvas with index 0 transparent. The struct stays an aggregate so
// that a test can name just the field it changes, as in {.Depth = 32}.
struct THeaderSpec {
    uint16_t Width = 4, Height = 3, Depth = 8;
    uint16_t Speed = 100;
    uint8_t Transparent = 0;
    uint32_t Flags = 1;
};

// Puts a whole file together from ready chunks. Sizes and counts are worked out from what is
// passed in, so a file from here is consistent in its framing; the tests of bad framing patch the
// bytes afterwards.
std::vector<uint8_t> AseFile(const THeaderSpec &h, const std::vector<TFrameSpec> &frames)
{
    // The frames are built before the header because the header opens with the size of the whole
    // file.
    TBytes body;
    for (const TFrameSpec &f : frames) {
        TBytes chunks;
        for (const auto &c : f.Chunks)
            chunks.Raw(c);
        // A frame's size includes its own 16-byte header: size 4, magic 2, old count 2, duration
        // 2, reserved 2, new count 4. With OldCountOnly the new count is 0, which tells a reader
        // to fall back on the old one.
        body.U32(uint32_t(16 + chunks.Size()))
            .U16(0xF1FA)
            .U16(uint16_t(f.Chunks.size()))
            .U16(f.Duration)
            .Zeros(2)
            .U32(f.OldCountOnly ? 0 : uint32_t(f.Chunks.size()))
            .Raw(chunks.Data());
    }
    TBytes b;
    // The order of these fields fixes the offsets the refused cases patch: frames at byte 6, depth
    // at 12, the transparent index at 28.
    b.U32(uint32_t(128 + body.Size()))
        .U16(0xA5E0)
        .U16(uint16_t(frames.size()))
        .U16(h.Width)
        .U16(h.Height)
        .U16(h.Depth)
        .U32(h.Flags)
        .U16(h.Speed)
        .U32(0)
        .U32(0)
        .U8(h.Transparent)
        .Zeros(3)
        .U16(256)
        .U8(1)
        .U8(1)
        .Zeros(92);
    // The fields up to the two pixel ratio bytes take 36 bytes and the padding 92. A field added
    // or widened above must be taken off the padding, or all the frame and chunk offsets used
    // below would shift.
    EXPECT_EQ(b.Size(), 128u);
    return b.Raw(body.Data()).Data();
}

std::vector<TEntry> Greys(int count)
{
    std::vector<TEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 255, {}});
    return entries;
}

// --- accepted files -----------------------------------------------------------

struct TAcceptedCase {
    const char *Name;
    // A function rather than the bytes, so the file is built while its own test runs, and a failed
    // EXPECT in Compress or AseFile is reported against that test.
    std::function<std::vector<uint8_t>()> File;
    // Gets both stages, the document as read and the sprite made from it, so a case can check
    // palettes and durations that the sprite alone wouldn't show.
    std::function<void(const TAseDocument &, const TAsepriteImport &)> Check;
};

// GoogleTest finds this by the argument's type and prints the case name. Without it, a failure
// would list the raw bytes of the struct.
void PrintTo(const TAcceptedCase &c, std::ostream *os)
{
    *os << c.Name;
}

class AsepriteAccepted : public testing::TestWithParam<TAcceptedCase> {};

// Takes each case through both stages, reading and importing. An exception from either fails the
// test before Check is reached.
TEST_P(AsepriteAccepted, ReadsAndImports)
{
    const TAcceptedCase &c = GetParam();
    const TAseDocument document = ReadAseprite(c.File(), "test.aseprite");
    TAsepriteImportOptions options;
    TPalette palette{};
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = RGBTriple(uint8_t(i), uint8_t(i), uint8_t(i));
    options.Palette = palette; // for the true-colour files: grey i is index i
    // Set for all the cases, so one Aseprite frame gives one sprite frame and no shadow half is
    // added. It also overrides a type given in the file's user data, which
    // ShadowLayerGivesShadowFrames relies on.
    options.SpriteType = stAnimation;
    const TAsepriteImport imported = SpriteFromAseprite(document, options);
    c.Check(document, imported);
}

// The coordinates are those of the canvas, not of the frame's box: a cel placed at (1, 1) has its
// first pixel at (1, 1).
uint8_t Pixel(const TSHP &sprite, int f, int x, int y)
{
    return sprite.GetPixelIndex(f, x, y);
}

// Stored row by row: 7 and 8 on top, 9 and 10 below. The four values differ, so a swapped axis or
// a wrong offset shows up in the checks.
const std::vector<uint8_t> Four = {7, 8, 9, 10}; // a 2 x 2 cel

// The lambda at the end turns each Name into part of the test's name, so the names must be unique
// within the suite and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Variants, AsepriteAccepted,
    testing::Values(
        TAcceptedCase{
            "IndexedRawCel",
            [] {
                // The cel covers (1, 1) to (2, 2) of the 4 x 3 canvas, leaving a transparent
                // border to tell the cel's position and the frame's box apart from the canvas.
                return AseFile({}, {{100, {Layer("A"), NewPalette(256, 0, Greys(256)), RawCel(0, 1, 1, 2, 2, Four)}}});
            },
            [](const TAseDocument &d, const TAsepriteImport &i) {
                EXPECT_EQ(d.Mode, TAseColourMode::Indexed);
                EXPECT_EQ(i.Sprite.Width, 4);
                EXPECT_EQ(i.Sprite.Height, 3);
                EXPECT_EQ(Pixel(i.Sprite, 0, 1, 1), 7);
                EXPECT_EQ(Pixel(i.Sprite, 0, 2, 2), 10);
                // The box is x, y, width, height. It fits the cel and not the canvas, so the
                // position of the pixels survives without storing the empty border.
                EXPECT_EQ(BoxOf(i.Sprite.GetFrame(0)), (std::vector<int>{1, 1, 2, 2}));
            }},
        TAcceptedCase{"IndexedCompressedCel",
                      [] {
                          // At x = 2 the cel ends exactly at the right edge, and its fourth byte,
                          // 10, lands on (3, 1).
                          return AseFile({}, {{100, {Layer("A"), ZipCel(0, 2, 0, 2, 2, Four)}}});
                      },
                      [](const TAseDocument &, const TAsepriteImport &i) { EXPECT_EQ(Pixel(i.Sprite, 0, 3, 1), 10); }},
        TAcceptedCase{
            "LinkedCelSharesAnEarlierFrame",
            [] {
                return AseFile({}, {{100, {Layer("A"), ZipCel(0, 0, 0, 2, 2, Four)}}, {250, {LinkedCel(0, 0)}}});
            },
            [](const TAseDocument &d, const TAsepriteImport &i) {
                EXPECT_EQ(d.Frames[1].Duration, 250);
                EXPECT_EQ(Pixel(i.Sprite, 1, 1, 1), 10);
                // The whole frame must match, box included: the link carries no position of its
                // own that counts, it is 0, 0 here like the cel it points to.
                EXPECT_EQ(i.Sprite.GetFrame(1), i.Sprite.GetFrame(0));
            }},
        TAcceptedCase{"OldPaletteChunk",
                      [] {
                          // Skip 2 leaves entries 0 and 1 alone, so the two colours go to entries
                          // 2 and 3 and the palette ends up with a size of 4.
                          return AseFile({}, {{100, {OldPalette(0x0004, 2, {{10, 20, 30}, {40, 50, 60}})}}});
                      },
                      [](const TAseDocument &d, const TAsepriteImport &) {
                          EXPECT_EQ(d.PaletteSize, 4);
                          EXPECT_EQ(d.Palette[3], (TAseColour{40, 50, 60, 255}));
                      }},
        TAcceptedCase{"OldSixBitPaletteChunk",
                      [] {
                          return AseFile({}, {{100, {OldPalette(0x0011, 0, {{63, 32, 0}})}}});
                      },
                      [](const TAseDocument &d, const TAsepriteImport &) {
                          // Six bits are stretched to the full eight: 63 gives 255 and 32 gives
                          // 130. A plain shift by two would give 252 and 128, leaving white
                          // slightly grey.
                          EXPECT_EQ(d.Palette[0], (TAseColour{255, 130, 0, 255}));
                      }},
        TAcceptedCase{"NewPaletteWinsOverOld",
                      [] {
                          // Both chunks set entry 0. The name on the new entry also makes the
                          // reader take the longer form of an entry.
                          return AseFile({}, {{100,
                                               {OldPalette(0x0004, 0, {{1, 1, 1}}),
                                                NewPalette(1, 0, {{200, 100, 50, 255, "named"}})}}});
                      },
                      [](const TAseDocument &d, const TAsepriteImport &) {
                          EXPECT_EQ(d.Palette[0], (TAseColour{200, 100, 50, 255}));
                      }},
        TAcceptedCase{"RGBARawCel",
                      [] {
                          // Grey 5 opaque, grey 6 at alpha 127 (transparent), grey 7 at alpha 128.
                          return AseFile(
                              {.Depth = 32},
                              {{100, {Layer("A"), RawCel(0, 0, 0, 3, 1, {5, 5, 5, 255, 6, 6, 6, 127, 7, 7, 7, 128})}}});
                      },
                      [](const TAseDocument &d, const TAsepriteImport &i) {
                          EXPECT_EQ(d.Mode, TAseColourMode::RGBA);
                          EXPECT_FALSE(i.Indexed);
                          EXPECT_EQ(Pixel(i.Sprite, 0, 0, 0), 5);
                          // Its colour matches index 6 exactly, but alpha 127 is below the cut,
                          // which lies between 127 and 128, so the pixel becomes index 0.
                          EXPECT_EQ(Pixel(i.Sprite, 0, 1, 0), 0);
                          EXPECT_EQ(Pixel(i.Sprite, 0, 2, 0), 7);
                          // The transparent pixel is not counted: only greys 5 and 7 were looked
                          // up in the palette.
                          EXPECT_EQ(i.Mapping.ExactPixels, 2u);
                      }},
        TAcceptedCase{"RGBAMultiplyLayerDrawnAsNormal",
                      [] {
                          // Blend mode 1 is multiply. Multiplying 9 by 5 would give nearly black,
                          // so a result of 9 shows that the upper layer simply covered the lower
                          // one.
                          return AseFile({.Depth = 32}, {{100,
                                                          {Layer("A"), Layer("Multiply", 3, 0, 0, 255, 1),
                                                           RawCel(0, 0, 0, 1, 1, {5, 5, 5, 255}),
                                                           RawCel(1, 0, 0, 1, 1, {9, 9, 9, 255})}}});
                      },
                      [](const TAseDocument &, const TAsepriteImport &i) {
                          EXPECT_EQ(Pixel(i.Sprite, 0, 0, 0), 9);
                          // An ASSERT, because the next line indexes the list and must not run
                          // when it is empty.
                          ASSERT_EQ(i.Warnings.size(), 1u);
                          EXPECT_NE(i.Warnings[0].find("drawn as normal layers"), std::string::npos);
                      }},
        TAcceptedCase{"GrayscaleCompressedCel",
                      [] {
                          // Grey pixels are two bytes, value then alpha: the first is 200 and
                          // opaque, the second 9 and fully transparent.
                          return AseFile({.Depth = 16}, {{100, {Layer("A"), ZipCel(0, 0, 0, 2, 1, {200, 255, 9, 0})}}});
                      },
                      [](const TAseDocument &, const TAsepriteImport &i) {
                          EXPECT_EQ(Pixel(i.Sprite, 0, 0, 0), 200);
                          EXPECT_EQ(Pixel(i.Sprite, 0, 1, 0), 0);
                      }},
        TAcceptedCase{"OldChunkCountAndHeaderSpeed",
                      [] {
                          // Two fallbacks in one file: a duration of 0 takes the header's speed of
                          // 80, and a new chunk count of 0 takes the old field's 2. If the count
                          // were believed as 0, the frame would have no pixels.
                          TFrameSpec frame{0, {Layer("A"), RawCel(0, 0, 0, 2, 2, Four)}, true};
                          return AseFile({.Speed = 80}, {frame});
                      },
                      [](const TAseDocument &d, const TAsepriteImport &i) {
                          EXPECT_EQ(d.Frames[0].Duration, 80);
                          EXPECT_EQ(Pixel(i.Sprite, 0, 0, 0), 7);
                      }},
        TAcceptedCase{"HiddenLayerLeftOut",
                      [] {
                          // The hidden cel lies right over the other one, so drawing it by mistake
                          // would turn the 7 into a 1.
                          return AseFile({}, {{100,
                                               {Layer("Under"), Layer("Hidden", 2), RawCel(0, 0, 0, 2, 2, Four),
                                                RawCel(1, 0, 0, 2, 2, {1, 1, 1, 1})}}});
                      },
                      [](const TAseDocument &, const TAsepriteImport &i) { EXPECT_EQ(Pixel(i.Sprite, 0, 0, 0), 7); }},
        TAcceptedCase{"HiddenGroupHidesItsLayers",
                      [] {
                          // Inside is flagged visible itself and is hidden only through its group.
                          // The group takes a layer number too, which is why the cel on Inside
                          // names layer 2 and not 1.
                          return AseFile({}, {{100,
                                               {Layer("Under"), Layer("Group", 2, 1), Layer("Inside", 3, 0, 1),
                                                RawCel(0, 0, 0, 2, 2, Four), RawCel(2, 0, 0, 2, 2, {1, 1, 1, 1})}}});
                      },
                      [](const TAseDocument &d, const TAsepriteImport &i) {
                          EXPECT_EQ(AseLayersShown(d), (std::vector<bool>{true, false, false}));
                          EXPECT_EQ(Pixel(i.Sprite, 0, 0, 0), 7);
                      }},
        TAcceptedCase{"UpperLayerCoversAndTransparentIndexShowsThrough",
                      [] {
                          // The upper cel holds 0 at (1, 0) and (0, 1). With 0 as the transparent
                          // index those pixels leave the lower cel alone, so (1, 0) still shows
                          // its 8.
                          return AseFile({}, {{100,
                                               {Layer("Under"), Layer("Over"), RawCel(0, 0, 0, 2, 2, Four),
                                                RawCel(1, 0, 0, 2, 2, {1, 0, 0, 2})}}});
                      },
                      [](const TAseDocument &, const TAsepriteImport &i) {
                          EXPECT_EQ(Pixel(i.Sprite, 0, 0, 0), 1);
                          EXPECT_EQ(Pixel(i.Sprite, 0, 1, 0), 8);
                          EXPECT_EQ(Pixel(i.Sprite, 0, 1, 1), 2);
                      }},
        TAcceptedCase{"ZIndexDrawsALowerLayerOnTop",
                      [] {
                          // The format orders cels by layer number plus z-index: Under comes to 0
                          // + 2 = 2 and Over to 1 + 0 = 1, so Under is drawn last and covers it.
                          return AseFile({}, {{100,
                                               {Layer("Under"), Layer("Over"), RawCel(0, 0, 0, 2, 2, Four, 2),
                                                RawCel(1, 0, 0, 2, 2, {1, 1, 1, 1})}}});
                      },
                      [](const TAseDocument &, const TAsepriteImport &i) { EXPECT_EQ(Pixel(i.Sprite, 0, 0, 0), 7); }},
        TAcceptedCase{
            "OtherTransparentIndex",
            [] {
                // With 9 as the file's transparent index, 9 becomes the sprite's 0, while the 0 in
                // the third pixel is a drawn colour that the sprite can't tell from transparent.
                return AseFile({.Transparent = 9}, {{100, {Layer("A"), RawCel(0, 0, 0, 2, 2, {9, 3, 0, 9})}}});
            },
            [](const TAseDocument &, const TAsepriteImport &i) {
                EXPECT_EQ(Pixel(i.Sprite, 0, 0, 0), 0);
                EXPECT_EQ(Pixel(i.Sprite, 0, 1, 0), 3);
                ASSERT_FALSE(i.Warnings.empty());
                // Exactly one such pixel: the two 9s are transparent by the file's own rule and
                // must not be counted as lost.
                EXPECT_NE(i.Warnings.front().find("1 pixels drawn in index 0"), std::string::npos);
            }},
        TAcceptedCase{"CelPartlyOffTheCanvasIsClipped",
                      [] {
                          // On the 4 x 3 canvas the cel's left column falls at x = -1 and its
                          // lower row at y = 3. Only its second byte, 8, remains, at (0, 2), which
                          // gives a box of one pixel.
                          return AseFile({}, {{100, {Layer("A"), RawCel(0, -1, 2, 2, 2, Four)}}});
                      },
                      [](const TAseDocument &, const TAsepriteImport &i) {
                          EXPECT_EQ(BoxOf(i.Sprite.GetFrame(0)), (std::vector<int>{0, 2, 1, 1}));
                          EXPECT_EQ(Pixel(i.Sprite, 0, 0, 2), 8);
                      }},
        TAcceptedCase{"ChunksWithoutUseAreSkipped",
                      [] {
                          // One sample each of a colour profile, layer user data, tags, a slice
                          // and a cel extra, placed around the layer and the cel. A reader that
                          // stepped wrongly over one of them would lose the layer or the pixels.
                          TBytes profile, tags, slice, user;
                          profile.U16(1).U16(0).U32(0).Zeros(8);
                          tags.U16(1).Zeros(8).U16(0).U16(0).U8(0).U16(0).Zeros(6).Zeros(3).U8(0).Raw(Str("walk"));
                          slice.U32(0).U32(0).U32(0).Raw(Str("s"));
                          user.U32(1).Raw(Str("a layer's note"));
                          return AseFile({},
                                         {{100,
                                           {Chunk(0x2007, profile.Data()), Layer("A"), Chunk(0x2020, user.Data()),
                                            Chunk(0x2018, tags.Data()), Chunk(0x2022, slice.Data()),
                                            RawCel(0, 0, 0, 2, 2, Four), Chunk(0x2006, std::vector<uint8_t>(36))}}});
                      },
                      [](const TAseDocument &d, const TAsepriteImport &i) {
                          // User data belongs to the chunk before it. This one follows a layer, so
                          // its text must not be taken for the sprite's own, where the import
                          // looks for game and type.
                          EXPECT_TRUE(d.SpriteUserText.empty());
                          EXPECT_EQ(Pixel(i.Sprite, 0, 1, 1), 10);
                      }},
        TAcceptedCase{"ShadowLayerGivesShadowFrames",
                      [] {
                          TBytes user;
                          // This text follows the palette chunk, which makes it the sprite's user
                          // data. The palette setting in it is still honoured here, although the
                          // type is overridden by the options.
                          user.U32(1).Raw(Str("korvane game=TS type=6 palette=embedded"));
                          return AseFile({}, {{100,
                                               {Layer("shadow"), Layer("Body"), NewPalette(256, 0, Greys(256)),
                                                Chunk(0x2020, user.Data()), RawCel(0, 0, 0, 2, 1, {1, 1}),
                                                RawCel(1, 2, 1, 2, 2, Four)}}});
                      },
                      [](const TAseDocument &, const TAsepriteImport &i) {
                          // The file's own type would be a unit; the test asks for an animation,
                          // which has no shadow frames: the shadow layer is left out.
                          EXPECT_FALSE(i.ShadowLayer);
                          EXPECT_EQ(i.Sprite.FrameCount(), 1);
                          EXPECT_TRUE(i.Sprite.EmbeddedPalette);
                          // Index 1 was drawn here by the shadow layer alone. A 0 shows that the
                          // layer was dropped and not merged into the picture.
                          EXPECT_EQ(Pixel(i.Sprite, 0, 0, 0), 0);
                          EXPECT_EQ(Pixel(i.Sprite, 0, 2, 1), 7);
                      }}),
    [](const auto &param) { return std::string(param.param.Name); });

TEST(AsepriteShadowLayer, BecomesTheSecondHalfOfAUnit)
{
    TBytes user;
    user.U32(1).Raw(Str("korvane game=RA2 type=6 palette=file"));
    // Frame 0 has a cel on both layers and frame 1 on the body alone, so one shadow frame must
    // come out filled and the other empty. Layer 0 carries flags 2, hidden.
    const std::vector<uint8_t> file =
        AseFile({}, {{100,
                      {Layer("Shadow", 2), Layer("Body"), NewPalette(256, 0, Greys(256)), Chunk(0x2020, user.Data()),
                       RawCel(0, 0, 0, 2, 1, {1, 1}), RawCel(1, 2, 1, 2, 2, Four)}},
                     {100, {RawCel(1, 0, 0, 2, 2, Four)}}});
    // Default options, so game and type have to come from the user data text.
    const TAsepriteImport imported = SpriteFromAseprite(ReadAseprite(file, "u.aseprite"), {});
    EXPECT_TRUE(imported.ShadowLayer);
    EXPECT_EQ(imported.Sprite.Game, RA2);
    EXPECT_EQ(imported.Sprite.SpriteType, stUnit);
    // Two bodies, then their two shadows: the shadow of frame f is frame f + 2.
    ASSERT_EQ(imported.Sprite.FrameCount(), 4);
    EXPECT_TRUE(imported.Sprite.IsShadowFrame(2));
    EXPECT_EQ(Pixel(imported.Sprite, 2, 1, 0), 1);
    // Frame 1 has no cel on the shadow layer, yet its shadow frame must exist, or the halves would
    // no longer be of equal length.
    EXPECT_FALSE(imported.Sprite.GetFrame(3).HasPixels());
    // The hidden shadow layer is taken all the same, and says so.
    ASSERT_EQ(imported.Warnings.size(), 1u);
    EXPECT_NE(imported.Warnings[0].find("hidden"), std::string::npos);
}

// --- refused files ------------------------------------------------------------

struct TRefusedCase {
    const char *Name;
    std::function<std::vector<uint8_t>()> File;
    // A piece of the message particular to the check that should refuse the file. Without it, a
    // case would also pass when another check stopped the file first.
    const char *Reason;
};

void PrintTo(const TRefusedCase &c, std::ostream *os)
{
    *os << c.Name;
}

class AsepriteRefused : public testing::TestWithParam<TRefusedCase> {};

// Each case must end in an exception. Other exception types than the two caught here fail the test
// as well, since they leave its body.
TEST_P(AsepriteRefused, NamesTheReason)
{
    const TRefusedCase &c = GetParam();
    try {
        // The last argument limits the pixels to 1 << 20, or 1,048,576. It is low enough for
        // CelsPastThePixelLimit to pass it with a small file.
        ReadAseprite(c.File(), "bad.aseprite", 1 << 20);
        FAIL() << "read";
    } catch (const EMemoryLimit &e) {
        // Going over the limit says nothing about whether the file is well formed, so the wording
        // about not being an Aseprite file is not asked for here.
        EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
    } catch (const ESpriteError &e) {
        EXPECT_NE(std::string(e.what()).find("bad.aseprite is not an Aseprite file"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
    }
}

// A good file with bytes [at, at + count) replaced.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> with)
{
    // Overwrites in place and inserts nothing, so the length and all later offsets stay as they
    // were. The caller must keep at plus the new bytes within the file, as nothing checks it here.
    std::copy(with.begin(), with.end(), bytes.begin() + std::ptrdiff_t(at));
    return bytes;
}

// The base for the patched cases. It is 199 bytes: header 128, frame header 16, layer chunk 25,
// cel chunk 30. The frame therefore claims 71 bytes, and its chunks take 55.
std::vector<uint8_t> Good()
{
    return AseFile({}, {{100, {Layer("A"), RawCel(0, 0, 0, 2, 2, Four)}}});
}

// The first chunk of the first frame starts at byte 144.
INSTANTIATE_TEST_SUITE_P(
    Malformed, AsepriteRefused,
    testing::Values(
        TRefusedCase{"ShorterThanTheHeader", [] { return std::vector<uint8_t>(100); }, "shorter than the 128-byte"},
        TRefusedCase{"WrongMagic",
                     [] {
                         // The low byte comes first, so this reads as 0xA6E0, one bit pattern away
                         // from the real magic.
                         return Patched(Good(), 4, {0xE0, 0xA6});
                     },
                     "magic number 0xA5E0"},
        TRefusedCase{"FileSizePastTheEnd",
                     [] {
                         return Patched(Good(), 0, {0xFF, 0xFF, 0, 0});
                     },
                     "file size 65535"},
        TRefusedCase{"CutShort",
                     [] {
                         std::vector<uint8_t> bytes = Good();
                         // The header still claims 199 bytes while 196 are left.
                         bytes.resize(bytes.size() - 3);
                         return bytes;
                     },
                     "file size"},
        TRefusedCase{"DepthOf24Bits",
                     [] {
                         return Patched(Good(), 12, {24, 0});
                     },
                     "24 bits"},
        TRefusedCase{"NoFrames",
                     [] {
                         return Patched(Good(), 6, {0, 0});
                     },
                     "0 frames"},
        TRefusedCase{"MoreFramesThanBytes",
                     [] {
                         // Byte 6 holds the frame count. Even empty frames need 16 bytes each, so
                         // 255 of them would take 4080, far more than the 71 bytes after the
                         // header.
                         return Patched(Good(), 6, {0xFF, 0});
                     },
                     "255 frames, more than"},
        TRefusedCase{"FrameBytesPastTheEnd",
                     [] {
                         // Byte 128 is where the first frame starts, with its size; its magic
                         // follows at 132.
                         return Patched(Good(), 128, {0xFF, 0xFF, 0, 0});
                     },
                     "frame 0 claims 65535 bytes"},
        TRefusedCase{"FrameMagic",
                     [] {
                         return Patched(Good(), 132, {0, 0});
                     },
                     "frame magic number"},
        TRefusedCase{"MoreChunksThanTheFrameHolds",
                     [] {
                         // Byte 140 is the new chunk count. The old one still says 2, so the
                         // message also shows that a new count other than 0 is the one used.
                         return Patched(Good(), 140, {0xFF, 0, 0, 0});
                     },
                     "claims 255 chunks"},
        TRefusedCase{"ChunkSmallerThanItsHeader",
                     [] {
                         // A chunk's size includes its six header bytes, so 5 can't be right, and
                         // taking the header off it would go below zero.
                         return Patched(Good(), 144, {5, 0, 0, 0});
                     },
                     "a chunk of 5 bytes"},
        TRefusedCase{"ChunkPastItsFrame",
                     [] {
                         // Here the size would run past the 55 bytes of chunks in the frame, and
                         // past the end of the file too.
                         return Patched(Good(), 144, {0xFF, 0, 0, 0});
                     },
                     "a chunk of 255 bytes"},
        TRefusedCase{"CelOfNoLayer",
                     [] {
                         return AseFile({}, {{100, {RawCel(0, 0, 0, 2, 2, Four)}}});
                     },
                     "a cel of layer 0, but there are 0 layers"},
        TRefusedCase{"RawCelCutShort",
                     [] {
                         // Nine indexed pixels are claimed and four are there.
                         return AseFile({}, {{100, {Layer("A"), RawCel(0, 0, 0, 3, 3, Four)}}});
                     },
                     "holds only 4 bytes"},
        TRefusedCase{"CompressedCelClaimingTooMuch",
                     [] {
                         TBytes b = CelHeader(0, 0, 0, 2);
                         // The size comes to 3.6 billion pixels from a few compressed bytes, while
                         // deflate expands by little more than a thousand to one. It is over the
                         // pixel limit as well, but the reason expected here is the impossible
                         // ratio.
                         b.U16(60000).U16(60000).Raw(Compress({0, 0, 0}));
                         return AseFile({}, {{100, {Layer("A"), Chunk(0x2005, b.Data())}}});
                     },
                     "can't come from"},
        TRefusedCase{"CompressedCelInflatingShort",
                     [] {
                         TBytes b = CelHeader(0, 0, 0, 2);
                         // The stream itself is sound and ends properly; it just makes one byte
                         // less than the 2 x 2 cel needs.
                         b.U16(2).U16(2).Raw(Compress({1, 2, 3}));
                         return AseFile({}, {{100, {Layer("A"), Chunk(0x2005, b.Data())}}});
                     },
                     "makes 3 of its 4 bytes"},
        TRefusedCase{"CompressedCelDamaged",
                     [] {
                         TBytes b = CelHeader(0, 0, 0, 2);
                         // 78 9C is a valid zlib header, so the damage is met only inside the
                         // data: the first FF asks for a block type that deflate reserves.
                         b.U16(2).U16(2).Raw({0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF});
                         return AseFile({}, {{100, {Layer("A"), Chunk(0x2005, b.Data())}}});
                     },
                     "zlib data"},
        TRefusedCase{"LinkToALaterFrame",
                     [] {
                         // The cel sits in frame 0 and links to frame 0. A link to its own frame
                         // is refused like one to a later frame, since no finished cel is there to
                         // share.
                         return AseFile({}, {{100, {Layer("A"), LinkedCel(0, 0)}}});
                     },
                     "links to frame 0, not an earlier one"},
        TRefusedCase{"LinkToAFrameWithoutTheLayer",
                     [] {
                         // Frame 0 exists and is earlier, but its cel is on layer 1. A link looks
                         // for a cel on its own layer, here 0.
                         return AseFile({}, {{100, {Layer("A"), Layer("B"), RawCel(1, 0, 0, 2, 2, Four)}},
                                             {100, {LinkedCel(0, 0)}}});
                     },
                     "which has no cel of layer 0"},
        TRefusedCase{"TilemapCel",
                     [] {
                         TBytes b = CelHeader(0, 0, 0, 3);
                         b.U16(1).U16(1).U16(32).Zeros(26);
                         return AseFile({}, {{100, {Layer("A"), Chunk(0x2005, b.Data())}}});
                     },
                     "tilemap cels are not supported"},
        TRefusedCase{"PaletteRangeBackwards",
                     [] {
                         TBytes b;
                         // Last is one below first, so last - first + 1 gives 0 entries. The range
                         // has to be refused for its order, as the count alone looks harmless.
                         b.U32(256).U32(5).U32(4).Zeros(8);
                         return AseFile({}, {{100, {Chunk(0x2019, b.Data())}}});
                     },
                     "changes entries 5 to 4"},
        TRefusedCase{"PaletteEntriesPastTheChunk",
                     [] {
                         TBytes b;
                         // Entries take at least 6 bytes, so 256 of them need 1536. The 12 bytes
                         // here would hold two.
                         b.U32(256).U32(0).U32(255).Zeros(8).Zeros(12);
                         return AseFile({}, {{100, {Chunk(0x2019, b.Data())}}});
                     },
                     "256 entries don't fit"},
        TRefusedCase{"LayerNamePastTheChunk",
                     [] {
                         std::vector<uint8_t> layer = Layer("A");
                         // Six bytes of chunk header plus 16 of layer data lead to the low byte of
                         // the name's length. It now claims 200 letters where one is left.
                         layer[6 + 16] = 200; // the name's length
                         return AseFile({}, {{100, {layer}}});
                     },
                     "a layer's name is cut short"},
        TRefusedCase{
            "CelsPastThePixelLimit",
            [] {
                TBytes b = CelHeader(0, 0, 0, 2);
                // 1,200,000 zeros, above the limit of 1,048,576. The stream really does make that
                // many bytes, so it is the limit that refuses the file and not the ratio check met
                // above.
                b.U16(1200).U16(1000).Raw(Compress(std::vector<uint8_t>(1200 * 1000)));
                return AseFile({.Width = 1200, .Height = 1000}, {{100, {Layer("A"), Chunk(0x2005, b.Data())}}});
            },
            "more than the limit"}),
    [](const auto &param) { return std::string(param.param.Name); });

// --- the writer against the published layout ---------------------------------

uint16_t Word(const std::vector<uint8_t> &b, size_t at)
{
    // Low byte first: E0 A5 gives 0xA5E0. The caller must know that at + 1 is inside the vector,
    // as the access isn't checked.
    return uint16_t(b[at] | b[at + 1] << 8);
}

uint32_t DWord(const std::vector<uint8_t> &b, size_t at)
{
    // The upper word is widened before the shift. Left as it is, it would be promoted to int,
    // where a value of 0x8000 or more shifted by 16 doesn't fit.
    return Word(b, at) | uint32_t(Word(b, at + 2)) << 16;
}

// A TS unit of two bodies and their shadows on a 6 x 5 canvas; frame 1's
// shadow is empty.
TSHP UnitWithShadows()
{
    TSHP sprite;
    sprite.Game = TS;
    sprite.SpriteType = stUnit;
    sprite.AddFrames(4, 6, 5);
    // Red rises, green falls and blue stays put, so swapped channels or shifted entries show up
    // when single colours are checked.
    for (int i = 0; i < 256; ++i)
        sprite.Palette[size_t(i)] = RGBTriple(uint8_t(i), uint8_t(255 - i), 7);
    SetFrameBox(sprite, 0, 1, 1, 3, 2, 0);
    // Column 2 of a box starting at x = 1 is the second pixel of the top row, which the writer
    // test finds at pixels[1].
    SetCanvasPixel(sprite, 0, 2, 1, 200);
    SetCanvasPixel(sprite, 0, 3, 2, 17);
    // The box covers the whole canvas though just one corner pixel is drawn in it. The round trip
    // must keep this box and not shrink it to the drawn pixel.
    SetFrameBox(sprite, 1, 0, 0, 6, 5, 0);
    SetCanvasPixel(sprite, 1, 5, 4, 255);
    // The shadow of frame 0, since shadows start at frame 2 of 4: a 2 x 2 block filled with index
    // 1.
    SetFrameBox(sprite, 2, 2, 3, 2, 2, 1);
    sprite.GetFrame(3) = TSHPFrame{};
    return sprite;
}

// Walks the bytes with the plain Word and DWord helpers and not with ReadAseprite, so a mistake
// shared by writer and reader can't cancel itself out.
TEST(AsepriteWriter, EveryChunkAsThePublishedLayoutDescribes)
{
    // The 4 is the rate in frames per second and comes back below as a duration of 250 ms.
    const TAsepriteExport exported = AsepriteFromSprite(UnitWithShadows(), 4);
    const std::vector<uint8_t> b = WriteAseprite(exported.Document);
    // Header: 128 bytes.
    ASSERT_GE(b.size(), 128u);
    EXPECT_EQ(DWord(b, 0), b.size());
    EXPECT_EQ(Word(b, 4), 0xA5E0);
    EXPECT_EQ(Word(b, 6), 2);    // frames: the bodies
    EXPECT_EQ(Word(b, 8), 6);    // width
    EXPECT_EQ(Word(b, 10), 5);   // height
    EXPECT_EQ(Word(b, 12), 8);   // indexed
    EXPECT_EQ(DWord(b, 14), 1u); // layer opacity valid
    EXPECT_EQ(DWord(b, 20), 0u);
    EXPECT_EQ(DWord(b, 24), 0u);
    EXPECT_EQ(b[28], 0);         // transparent index
    EXPECT_EQ(Word(b, 32), 256); // colours
    EXPECT_EQ(b[34], 1);
    EXPECT_EQ(b[35], 1);
    // Everything from byte 36 to the end of the header must be zero.
    EXPECT_TRUE(std::all_of(b.begin() + 36, b.begin() + 128, [](uint8_t v) { return v == 0; }));
    // Three offsets nest from here on: at is the start of a frame, c of a chunk within it, d of
    // that chunk's data.
    size_t at = 128;
    std::vector<std::string> layers;
    int cels = 0;
    for (int f = 0; f < 2; ++f) {
        const uint32_t frameBytes = DWord(b, at);
        EXPECT_EQ(Word(b, at + 4), 0xF1FA);
        const uint32_t chunks = DWord(b, at + 12);
        EXPECT_EQ(Word(b, at + 6), chunks); // the old count agrees
        EXPECT_EQ(Word(b, at + 8), 250);    // 4 frames a second
        EXPECT_EQ(Word(b, at + 10), 0);
        size_t c = at + 16;
        for (uint32_t k = 0; k < chunks; ++k) {
            const uint32_t size = DWord(b, c);
            const uint16_t type = Word(b, c + 4);
            // Stops the walk at once, because a size too small for the chunk's own header would
            // make each later offset meaningless.
            ASSERT_GE(size, 6u);
            const size_t d = c + 6;
            switch (type) {
            case 0x2004: // layer: flags, type, child, w, h, blend, opacity, 3 reserved, name
                // Layers are declared in the first frame and hold for the whole file, so frame 1
                // must not bring any.
                EXPECT_EQ(f, 0);
                EXPECT_EQ(Word(b, d), 3);
                EXPECT_EQ(Word(b, d + 2), 0);
                EXPECT_EQ(b[d + 12], 255);
                // The name has no terminator, so it is taken by its length at d + 16, with the
                // letters from d + 18.
                layers.emplace_back(reinterpret_cast<const char *>(&b[d + 18]), Word(b, d + 16));
                EXPECT_EQ(size, 6u + 18 + Word(b, d + 16));
                break;
            case 0x0004: // one packet: skip 0, 0 = 256 colours of 3 bytes
                EXPECT_EQ(Word(b, d), 1);
                EXPECT_EQ(b[d + 2], 0);
                EXPECT_EQ(b[d + 3], 0);
                EXPECT_EQ(size, 6u + 4 + 768);
                EXPECT_EQ(b[d + 4 + 3 * 200], 200); // entry 200's red
                break;
            case 0x2019: // size, first, last, 8 reserved, entries of flags + RGBA
                EXPECT_EQ(DWord(b, d), 256u);
                EXPECT_EQ(DWord(b, d + 4), 0u);
                EXPECT_EQ(DWord(b, d + 8), 255u);
                EXPECT_EQ(size, 6u + 20 + 256 * 6);
                // Entries are 6 bytes, two of flags, then red, green, blue and alpha, so green is
                // at offset 3 within its entry. Entry 17 should hold 238.
                EXPECT_EQ(b[d + 20 + 17 * 6 + 3], 255 - 17); // entry 17's green
                break;
            case 0x2020: // user data: flags 1, text
                EXPECT_EQ(DWord(b, d), 1u);
                EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[d + 6]), Word(b, d + 4)),
                          "korvane game=TS type=6 palette=file");
                break;
            case 0x2005: { // cel: layer, x, y, opacity, type 2, z, 5 reserved, w, h, zlib
                ++cels;
                EXPECT_EQ(b[d + 6], 255);
                EXPECT_EQ(Word(b, d + 7), 2);
                EXPECT_EQ(Word(b, d + 9), 0);
                const uint16_t w = Word(b, d + 16), h = Word(b, d + 18);
                // One byte more than needed, so a stream that makes a pixel too many shows up in
                // made.
                std::vector<uint8_t> pixels(size_t(w) * h + 1);
                uLongf made = static_cast<uLongf>(pixels.size());
                // The stream is what remains of the chunk after 6 bytes of header, 16 of cel
                // header and 4 of width and height, 26 in all.
                EXPECT_EQ(uncompress(pixels.data(), &made, &b[d + 20], static_cast<uLong>(size - 26)), Z_OK);
                EXPECT_EQ(made, size_t(w) * h);
                // Layer 1 is the body. This picks frame 0 of UnitWithShadows, whose box is 3 x 2
                // at (1, 1).
                if (f == 0 && Word(b, d) == 1) {
                    EXPECT_EQ(Word(b, d + 2), 1); // the body's box
                    EXPECT_EQ(Word(b, d + 4), 1);
                    EXPECT_EQ(w, 3);
                    EXPECT_EQ(h, 2);
                    EXPECT_EQ(pixels[1], 200);
                }
                break;
            }
            default:
                ADD_FAILURE() << "chunk type " << type;
            }
            // Moves on by the size the chunk claims and not by what was read, so a wrong size
            // derails the walk and is caught by the two end checks below.
            c += size;
        }
        // The chunks must fill the frame exactly, with no gap and no overrun; the same is asked of
        // the frames and the file after the loop.
        EXPECT_EQ(c, at + frameBytes);
        at += frameBytes;
    }
    EXPECT_EQ(at, b.size());
    // Layers are listed from the bottom up, so the shadow is drawn first and the body over it.
    EXPECT_EQ(layers, (std::vector<std::string>{"Shadow", "Body"}));
    // Frame 0 gives a shadow and a body, frame 1 a body alone: an empty frame is written as no cel
    // instead of one without pixels.
    EXPECT_EQ(cels, 3); // frame 1 has no shadow
}

// --- round trips --------------------------------------------------------------

TSHP ThroughAseprite(const TSHP &sprite, const TAsepriteImportOptions &options = {})
{
    // Goes through real bytes and not just the document, so writer and reader are both part of the
    // trip. With default options, game, type and palette must be recovered from the file alone.
    const std::vector<uint8_t> bytes = WriteAseprite(AsepriteFromSprite(sprite, 5).Document);
    return SpriteFromAseprite(ReadAseprite(bytes, "x.aseprite"), options).Sprite;
}

struct TRoundTripCase {
    const char *Name;
    // Makes the sprite when the test runs, so each case starts from a fresh one it is free to
    // change.
    std::function<TSHP()> Sprite;
};

void PrintTo(const TRoundTripCase &c, std::ostream *os)
{
    *os << c.Name;
}

class AsepriteRoundTrip : public testing::TestWithParam<TRoundTripCase> {};

TEST_P(AsepriteRoundTrip, GivesAnEqualSpriteWithItsBoxes)
{
    const TSHP sprite = GetParam().Sprite();
    const TSHP back = ThroughAseprite(sprite);
    // Equal by DiffSprites is not enough here, so the fields and boxes are compared one by one as
    // well.
    EXPECT_TRUE(DiffSprites(sprite, back).Equal());
    EXPECT_EQ(back.Game, sprite.Game);
    EXPECT_EQ(back.SpriteType, sprite.SpriteType);
    EXPECT_EQ(back.Palette, sprite.Palette);
    // Frames without pixels are passed over: they are written as no cel, which leaves no box to
    // bring back.
    for (int f = 0; f < sprite.FrameCount(); ++f)
        if (sprite.GetFrame(f).HasPixels()) {
            EXPECT_EQ(BoxOf(back.GetFrame(f)), BoxOf(sprite.GetFrame(f))) << f;
        }
    // And through the SHP writer and reader.
    const TSHP saved = LoadBytes(SaveBytes(back)).Sprite;
    // Compared with the first sprite and not with back, so a loss in either trip is seen.
    EXPECT_TRUE(DiffSprites(sprite, saved).Equal());
}

INSTANTIATE_TEST_SUITE_P(Sprites, AsepriteRoundTrip,
                         testing::Values(TRoundTripCase{"UnitWithShadowFrames", UnitWithShadows},
                                         TRoundTripCase{"OddUnitKeepsOneLayer",
                                                        [] {
                                                            TSHP sprite = UnitWithShadows();
                                                            // Three frames can't be split into bodies and
                                                            // shadows of equal number, so they must all travel
                                                            // as plain frames on one layer.
                                                            sprite.Frames.pop_back();
                                                            return sprite;
                                                        }},
                                         TRoundTripCase{"TDAnimationEmbeddedPalette",
                                                        [] {
                                                            // The same frames under another game and type, with
                                                            // the embedded palette flag set, so that the values
                                                            // carried in the user data differ from those of the
                                                            // first case.
                                                            TSHP sprite = UnitWithShadows();
                                                            sprite.Game = TD;
                                                            sprite.SpriteType = stAnimation;
                                                            sprite.EmbeddedPalette = true;
                                                            return sprite;
                                                        }}),
                         [](const auto &param) { return std::string(param.param.Name); });

TEST(AsepriteExport, OddShadowSpriteSaysWhyItKeepsOneLayer)
{
    TSHP sprite = UnitWithShadows();
    sprite.Frames.pop_back();
    const TAsepriteExport exported = AsepriteFromSprite(sprite, 5);
    EXPECT_FALSE(exported.ShadowLayer);
    ASSERT_EQ(exported.Notes.size(), 1u);
    // The count in the note is the sprite's own, 3, and not a number of pairs.
    EXPECT_NE(exported.Notes[0].find("odd number of frames (3)"), std::string::npos);
    EXPECT_EQ(exported.Document.Layers.size(), 1u);
}

// Every sprite of the corpus through Aseprite and back is equal by diff.
TEST(AsepriteCorpus, EverySpriteRoundTrips)
{
    const std::optional<std::string> corpus = CorpusDir();
    if (!corpus)
        GTEST_SKIP() << "no corpus";
    int tried = 0;
    for (const char *folder : {"ts", "cnc"}) {
        // With an error code, opening a folder that isn't there gives an empty loop instead of an
        // exception, so a corpus may hold just one of the two.
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator(fs::path(*corpus) / folder, ec)) {
            if (!IsSHPExtension(entry.path().extension().string()))
                continue;
            // Adds the path to any failure below; the loop would otherwise not say which sprite
            // differed.
            SCOPED_TRACE(entry.path().string());
            const TLoadResult loaded = LoadFromFile(entry.path().string());
            // Files that don't open as a sprite, or whose canvas is empty, have nothing to send
            // through Aseprite and are not counted as tried.
            if (!OpensAsSprite(loaded) || loaded.Sprite.Width <= 0 || loaded.Sprite.Height <= 0)
                continue;
            const TSHP back = ThroughAseprite(loaded.Sprite);
            EXPECT_TRUE(DiffSprites(loaded.Sprite, back).Equal());
            ++tried;
        }
    }
    // A run that compared nothing is reported as skipped, as a pass would suggest that sprites had
    // been checked.
    if (tried == 0)
        GTEST_SKIP() << "no sprites in the corpus";
}

// --- true colour onto a palette ----------------------------------------------

TEST(TrueColourMapper, ExactThenClassColoursThenNearestOrdinary)
{
    TPalette palette{};
    // A ramp in red alone, so index i is found by red i, and the blue entries set next are far
    // from all of it.
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = RGBTriple(uint8_t(i), 0, 0);
    palette[20] = RGBTriple(0, 0, 250);  // a TS side colour
    palette[40] = RGBTriple(0, 0, 255);  // ordinary
    palette[41] = RGBTriple(0, 0, 255);  // the same colour again
    palette[100] = RGBTriple(0, 0, 250); // ordinary, as index 20
    TTrueColourMapper mapper(palette, TS);
    TTrueColourReport report;
    EXPECT_EQ(mapper.Map(RGBTriple(0, 0, 255), report), 40);  // exact, lowest ordinary
    // Indices 20 and 100 hold the same colour. The lower one loses because it is a side colour,
    // which the game would recolour.
    EXPECT_EQ(mapper.Map(RGBTriple(0, 0, 250), report), 100); // an ordinary index comes before the class
    EXPECT_EQ(mapper.Map(RGBTriple(17, 0, 0), report), 17);
    // The special range is avoided only where there is a choice: no ordinary index holds red 24,
    // so the exact match at 24 is taken.
    EXPECT_EQ(mapper.Map(RGBTriple(24, 0, 0), report), 24); // 24 is a side colour of TS, but exact
    EXPECT_EQ(report.ExactPixels, 4u);
    // Not exact: the nearest ordinary index, never a side colour (16-31).
    EXPECT_EQ(mapper.Map(RGBTriple(24, 1, 0), report), 32);
    // Index 24 would be closest but is a side colour. Of the ordinary neighbours, 32 is 8 steps of
    // red away and 15 is 9, so 32 wins. Asked again, the same colour must give the same answer.
    EXPECT_EQ(mapper.Map(RGBTriple(24, 1, 0), report), 32);
    EXPECT_EQ(report.NearestPixels, 2u);
    // Colours are counted once and pixels each time: four exact colours and one inexact make 5,
    // though Map ran six times.
    EXPECT_EQ(report.Colours, 5);
    EXPECT_EQ(report.LargestErrorIndex, 32);
}

// --- 3D renders ---------------------------------------------------------------

struct TPixelCase {
    std::array<uint8_t, 4> RGBA;
    TRenderPixel Expected;
};

// Alpha decides first: 128 and up is body in any colour. From 17 to 127 a pixel is shadow if
// darker than 96, else transparent, and at 16 or less it is transparent. The table takes the
// values on both sides of each limit.
TEST(RenderShadowSplit, ClassifiesAtTheLimits)
{
    // Threshold 128, floor 16, darkness 96.
    const TPixelCase cases[] = {
        {{200, 200, 200, 255}, TRenderPixel::Body},       {{0, 0, 0, 128}, TRenderPixel::Body},
        {{0, 0, 0, 127}, TRenderPixel::Shadow},           {{0, 0, 0, 17}, TRenderPixel::Shadow},
        {{0, 0, 0, 16}, TRenderPixel::Transparent},       {{0, 0, 0, 0}, TRenderPixel::Transparent},
        {{95, 95, 95, 100}, TRenderPixel::Shadow},        {{96, 96, 96, 100}, TRenderPixel::Transparent},
        {{255, 40, 255, 100}, TRenderPixel::Transparent}, // luma 102: a glow, not a shadow
    };
    for (const TPixelCase &c : cases)
        EXPECT_EQ(ClassifyRenderPixel(c.RGBA.data(), DefaultShadowSplit), c.Expected)
            << int(c.RGBA[0]) << "," << int(c.RGBA[3]);
}

// A 3 x 2 render of known alpha values: one body pixel of grey 9, two shadow
// pixels, three transparent ones.
TPNGImage SmallRender()
{
    TPNGImage image;
    image.SetSize(3, 2);
    // Row by row: the body pixel is at (0, 0) and the shadows at (1, 0) and (2, 0). Below them lie
    // one too faint at alpha 10, one too bright at grey 250 and an empty one, so the three
    // transparent pixels each have their own cause.
    const uint8_t pixels[6][4] = {{9, 9, 9, 255}, {0, 0, 0, 90},       {10, 10, 10, 60},
                                  {0, 0, 0, 10},  {250, 250, 250, 90}, {0, 0, 0, 0}};
    for (int k = 0; k < 6; ++k)
        std::copy(pixels[k], pixels[k] + 4, image.Pixels.data() + k * 4);
    return image;
}

TEST(RenderShadowSplit, TSUnitGetsShadowFrames)
{
    TRenderImportOptions options;
    TPalette palette{};
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = RGBTriple(uint8_t(i), uint8_t(i), uint8_t(i));
    options.Palette = palette;
    // Two renders give four frames, the bodies first and then the shadows in the same order.
    const TRenderImport imported = SpriteFromRenders({SmallRender(), SmallRender()}, options);
    ASSERT_EQ(imported.Frames.size(), 2u);
    EXPECT_EQ(imported.Frames[0], (TShadowSplitCounts{1, 2, 3}));
    const TSHP &sprite = imported.Sprite;
    ASSERT_EQ(sprite.FrameCount(), 4);
    EXPECT_EQ(sprite.GetPixelIndex(0, 0, 0), 9);
    // The shadow pixel must leave the body frame empty here; it is found in frame 2 instead.
    EXPECT_EQ(sprite.GetPixelIndex(0, 1, 0), 0);
    EXPECT_TRUE(sprite.IsShadowFrame(2));
    EXPECT_EQ(sprite.GetPixelIndex(2, 1, 0), ShadowFrameIndex);
    EXPECT_EQ(sprite.GetPixelIndex(2, 2, 0), ShadowFrameIndex);
    // The bright, half transparent pixel is neither body nor shadow, so it must be missing from
    // both frames.
    EXPECT_EQ(sprite.GetPixelIndex(2, 1, 1), 0);
    // The box closes in on the two shadow pixels, x 1 to 2 in the top row, and not on the render's
    // 3 x 2.
    EXPECT_EQ(BoxOf(sprite.GetFrame(2)), (std::vector<int>{1, 0, 2, 1}));
}

TEST(RenderShadowSplit, TDSpriteGetsTheShadowIndexAndTSAnimationIsRefused)
{
    TRenderImportOptions options;
    options.Game = TD;
    options.Palette = TPalette{};
    const TRenderImport imported = SpriteFromRenders({SmallRender()}, options);
    ASSERT_EQ(imported.Sprite.FrameCount(), 1);
    // For TD the shadow goes into the body's own frame as index 4, which is why one render stays
    // one frame.
    EXPECT_EQ(imported.Sprite.GetPixelIndex(0, 1, 0), 4);
    options.Game = TS;
    options.SpriteType = stAnimation;
    // A TS animation has no shadow frames to put these pixels in, so the import throws instead of
    // dropping them quietly.
    EXPECT_THROW(SpriteFromRenders({SmallRender()}, options), ESpriteError);
}

TEST(RenderShadowSplit, AsepriteRGBFramesAreComposited)
{
    // Two layers: the lower at alpha 255, the upper at alpha 0 except one pixel.
    const std::vector<uint8_t> file =
        AseFile({.Width = 2, .Height = 1, .Depth = 32},
                {{100,
                  {Layer("A"), Layer("B"), RawCel(0, 0, 0, 2, 1, {9, 9, 9, 255, 0, 0, 0, 80}),
                   RawCel(1, 0, 0, 1, 1, {0, 0, 0, 0})}}});
    const std::vector<TPNGImage> pictures = AsepriteFramePictures(ReadAseprite(file, "r.aseprite"));
    ASSERT_EQ(pictures.size(), 1u);
    // The upper pixel has alpha 0, so its black must not replace the 9 below it.
    EXPECT_EQ(pictures[0].Pixel(0, 0)[0], 9);
    // The alpha of 80 comes through as it is and isn't cut to clear or opaque as in an import to
    // indices. The shadow split needs it to tell shadow from body.
    EXPECT_EQ(pictures[0].Pixel(1, 0)[3], 80);
}

} // namespace
