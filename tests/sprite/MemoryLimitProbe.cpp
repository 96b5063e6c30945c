// SPDX-License-Identifier: MIT
// Loads a sprite whose header asks for a lot of pixel memory and checks that
// the load fails with EMemoryLimit and leaves the sprite empty and usable.
// CTest runs it under a limit on the address space (ulimit -v), where an
// allocation the pixel memory limit lets through fails with std::bad_alloc.
//
//   memory_limit_probe ts|td WIDTH HEIGHT FRAMES EXPECTED-MESSAGE-PART
// Exit status 0 when everything held, 1 otherwise, 2 for a usage error.
#include "ByteOrder.h"
#include "Errors.h"
#include "SHP.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// Every frame has data (one pixel), so every frame needs a canvas.
std::vector<uint8_t> SpriteFile(bool ts, uint32_t width, uint32_t height, uint32_t frames)
{
    std::vector<uint8_t> out;
    if (ts) {
        for (uint32_t v : {0u, width, height, frames})
            Put16(out, v);
        const uint32_t data = 8 + 24 * frames;
        for (uint32_t i = 0; i < frames; ++i) {
            for (uint32_t v : {0u, 0u, 1u, 1u, 0u, 0u})
                Put16(out, v);
            Put32(out, 0);
            Put32(out, 0);
            Put32(out, data);
        }
        out.push_back(7);
        return out;
    }
    for (uint32_t v : {frames, 0u, 0u, width, height, 0u, 0u})
        Put16(out, v);
    const uint32_t data = 14 + 8 * (frames + 2);
    for (uint32_t i = 0; i < frames + 2; ++i) {
        Put32(out, data | 0x80000000u);
        Put32(out, 0);
    }
    for (uint8_t b : {0x81, 7, 0x80})
        out.push_back(b);
    return out;
}

int Fail(const std::string &what)
{
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6 || (std::string(argv[1]) != "ts" && std::string(argv[1]) != "td")) {
        std::fprintf(stderr, "usage: %s ts|td WIDTH HEIGHT FRAMES EXPECTED-MESSAGE-PART\n", argv[0]);
        return 2;
    }
    const bool ts = std::string(argv[1]) == "ts";
    const auto number = [](const char *text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 10)); };
    const std::string expected = argv[5];

    TSHP sprite;
    TMemoryStream stream(SpriteFile(ts, number(argv[2]), number(argv[3]), number(argv[4])));
    try {
        sprite.LoadFromStream(stream);
        return Fail("the load succeeded");
    } catch (const EMemoryLimit &e) {
        std::printf("EMemoryLimit: %s\n", e.what());
        if (std::string(e.what()).find(expected) == std::string::npos)
            return Fail("the message lacks \"" + expected + "\"");
    } catch (const std::exception &e) {
        return Fail(std::string("another exception: ") + e.what());
    }
    if (sprite.FileFormat != ffNone || sprite.FrameCount() != 0 || sprite.Width != 0 || sprite.Height != 0 ||
        sprite.Game != TD)
        return Fail("the refused load changed the sprite");

    // The memory of the refused load is free again: a small sprite loads.
    TMemoryStream small(SpriteFile(ts, 4, 4, 2));
    sprite.LoadFromStream(small);
    if (sprite.FileFormat != (ts ? ffTS : ffTD) || sprite.FrameCount() != 2 || sprite.Width != 4)
        return Fail("a small sprite does not load afterwards");
    std::printf("OK\n");
    return 0;
}
