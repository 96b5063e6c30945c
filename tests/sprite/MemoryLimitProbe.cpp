// SPDX-License-Identifier: MIT
// Loads a sprite whose header asks for a lot of pixel memory and checks that
// the load fails with EMemoryLimit and leaves the caller's sprite as it was
// and usable. CTest runs it under a limit on the address space (ulimit -v),
// where an allocation the pixel memory limit lets through fails with
// std::bad_alloc. Pixel memory follows what the frames really hold: the
// TS/RA2 frames' boxes are the whole canvas, and the TD/RA1 frames (whole
// canvases) have LCW data that fills the whole canvas.
// With the layout "draw", the file is a TS/RA2 header whose frames hold no
// data: it loads, and drawing a frame must fail with EMemoryLimit instead.
// With the layout "small", the TS/RA2 frames have data in 1 x 1 boxes: the
// load keeps a byte a frame, and drawing a frame must fail as for "draw".
//
//   memory_limit_probe ts|td|draw|small WIDTH HEIGHT FRAMES EXPECTED-MESSAGE-PART
// Exit status 0 when everything held, 1 otherwise, 2 for a usage error.
#include "ByteOrder.h"
#include "Errors.h"
#include "Load.h"
#include "PNGHelpers.h"
#include "Render.h"
#include "SHP.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace korvane;

namespace {

void Put16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Every frame has data: compressed empty rows (two bytes each, shared by all
// frames) of a TS/RA2 box of the whole canvas (or one pixel of a 1 x 1 box
// with smallBoxes), or LCW fills of the whole TD/RA1 canvas; so every frame
// needs the canvas's pixels. Without withData, no TS/RA2 frame has any.
std::vector<uint8_t> SpriteFile(bool ts, uint32_t width, uint32_t height, uint32_t frames, bool withData = true,
                                bool smallBoxes = false)
{
    std::vector<uint8_t> out;
    if (ts) {
        for (uint32_t v : {0u, width, height, frames})
            Put16(out, v);
        const uint32_t data = 8 + 24 * frames;
        const uint32_t boxWidth = smallBoxes ? 1 : width, boxHeight = smallBoxes ? 1 : height;
        const uint32_t flags = smallBoxes ? 0 : 2;
        for (uint32_t i = 0; i < frames; ++i) {
            for (uint32_t v : {0u, 0u, boxWidth, boxHeight, flags, 0u})
                Put16(out, v);
            Put32(out, 0);
            Put32(out, 0);
            Put32(out, withData ? data : 0);
        }
        if (smallBoxes || !withData) {
            out.push_back(7);
            return out;
        }
        for (uint32_t r = 0; r < boxHeight; ++r)
            Put16(out, 2);
        return out;
    }
    for (uint32_t v : {frames, 0u, 0u, width, height, 0u, 0u})
        Put16(out, v);
    const uint32_t data = 14 + 8 * (frames + 2);
    for (uint32_t i = 0; i < frames + 2; ++i) {
        Put32(out, data | 0x80000000u);
        Put32(out, 0);
    }
    for (uint64_t left = uint64_t(width) * height; left > 0;) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, 0xFFFF));
        out.push_back(0xFE);
        Put16(out, n);
        out.push_back(7);
        left -= n;
    }
    out.push_back(0x80);
    return out;
}

int Fail(const std::string &what)
{
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    return 1;
}

// Whether call fails with EMemoryLimit naming expected; prints the message.
template <typename TCall> bool FailsForMemory(TCall call, const std::string &expected)
{
    try {
        call();
    } catch (const EMemoryLimit &e) {
        std::printf("EMemoryLimit: %s\n", e.what());
        return std::string(e.what()).find(expected) != std::string::npos;
    } catch (const std::exception &e) {
        std::printf("another exception: %s\n", e.what());
    }
    return false;
}

// A huge canvas whose frames hold nothing (or a pixel each, smallBoxes)
// loads; drawing it must fail cleanly, with the sprite and its renderer
// still usable afterwards.
int Draw(uint32_t width, uint32_t height, uint32_t frames, const std::string &expected, bool smallBoxes)
{
    TMemoryStream stream(SpriteFile(true, width, height, frames, smallBoxes, smallBoxes));
    TLoadResult loaded = LoadFromStream(stream);
    TSHP &sprite = loaded.Sprite;
    if (loaded.Format != ffTS || sprite.FrameCount() != int(frames))
        return Fail("the frames did not load");
    if (smallBoxes) {
        for (const TSHPFrame &frame : sprite.Frames)
            if (!frame.HasPixels() || frame.Pixels.size() > 1)
                return Fail("a frame of a 1 x 1 box keeps more than a byte of pixels");
        if (sprite.GetPixelIndex(0, 0, 0) != 7 || sprite.GetPixelIndex(0, int(width) - 1, int(height) - 1) != 0 ||
            sprite.UsedColours(-1)[7] != 1)
            return Fail("the pixels of the small boxes read wrong");
    }
    TRenderer renderer(&sprite);
    if (!FailsForMemory([&] { MakeFramePNG(renderer, 0, true); }, expected))
        return Fail("MakeFramePNG did not fail with the expected EMemoryLimit");
    if (!FailsForMemory([&] { DrawFramePNG(renderer, 0, true); }, expected))
        return Fail("DrawFramePNG did not fail with the expected EMemoryLimit");
    TBitmap24 bitmap;
    if (!FailsForMemory([&] { renderer.CopyFrameToBitmap(0, bitmap); }, expected) || bitmap.Width != 0)
        return Fail("CopyFrameToBitmap did not fail with the expected EMemoryLimit before sizing the bitmap");
    TMemoryStream small(SpriteFile(true, 4, 4, 2));
    sprite = LoadFromStream(small).Sprite;
    const std::optional<TPNGImage> picture = MakeFramePNG(renderer, 0, true);
    if (!picture || picture->Width != 4)
        return Fail("a small sprite does not draw afterwards");
    std::printf("OK\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string layout = argc == 6 ? argv[1] : "";
    if (layout != "ts" && layout != "td" && layout != "draw" && layout != "small") {
        std::fprintf(stderr, "usage: %s ts|td|draw|small WIDTH HEIGHT FRAMES EXPECTED-MESSAGE-PART\n", argv[0]);
        return 2;
    }
    const bool ts = layout != "td";
    const auto number = [](const char *text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 10)); };
    const std::string expected = argv[5];
    if (layout == "draw" || layout == "small")
        return Draw(number(argv[2]), number(argv[3]), number(argv[4]), expected, layout == "small");

    TSHP sprite;
    TMemoryStream stream(SpriteFile(ts, number(argv[2]), number(argv[3]), number(argv[4])));
    try {
        sprite = LoadFromStream(stream).Sprite;
        return Fail("the load succeeded");
    } catch (const EMemoryLimit &e) {
        std::printf("EMemoryLimit: %s\n", e.what());
        if (std::string(e.what()).find(expected) == std::string::npos)
            return Fail("the message lacks \"" + expected + "\"");
    } catch (const std::exception &e) {
        return Fail(std::string("another exception: ") + e.what());
    }
    if (sprite.FrameCount() != 0 || sprite.Width != 0 || sprite.Height != 0 || sprite.Game != TD || !(sprite == TSHP{}))
        return Fail("the refused load changed the sprite");

    // The memory of the refused load is free again: a small sprite loads.
    TMemoryStream small(SpriteFile(ts, 4, 4, 2));
    const TLoadResult loaded = LoadFromStream(small);
    sprite = loaded.Sprite;
    if (loaded.Format != (ts ? ffTS : ffTD) || sprite.FrameCount() != 2 || sprite.Width != 4)
        return Fail("a small sprite does not load afterwards");
    std::printf("OK\n");
    return 0;
}
