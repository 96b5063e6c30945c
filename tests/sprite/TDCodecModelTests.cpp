// SPDX-License-Identifier: MIT
// The TD/RA1 codecs copy in bulk where they can; these tests hold them to the
// command tables read one byte at a time, on random command streams that mix
// overlapping copies, copies from ahead of the output, sources and outputs
// that reach the limit, and input that ends inside a command.
#include "Codecs.h"
#include "Load.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace korvane;

namespace {

// The LCW table, one byte at a time. Returns the bytes written.
size_t ModelLCW(const std::vector<uint8_t> &in, uint8_t *dst, size_t limit)
{
    size_t pos = 0, out = 0;
    bool failed = false;
    auto u8 = [&]() -> uint8_t {
        if (pos >= in.size()) {
            failed = true;
            return 0;
        }
        return in[pos++];
    };
    auto u16 = [&]() -> size_t {
        const size_t lo = u8();
        return lo | (size_t(u8()) << 8);
    };
    auto copy = [&](size_t from, size_t count) {
        for (size_t k = 0; k < count; ++k) {
            if (out >= limit)
                return true;
            if (from + k >= limit)
                return false;
            dst[out++] = dst[from + k];
        }
        return true;
    };
    while (out < limit && pos < in.size()) {
        const uint8_t c = u8();
        if ((c & 0x80) == 0) {
            const size_t count = ((c >> 4) & 7) + 3, distance = (size_t(c & 0x0F) << 8) | u8();
            if (failed || distance > out || !copy(out - distance, count))
                break;
        } else if ((c & 0x40) == 0) {
            const size_t count = c & 0x3F;
            if (count == 0)
                break;
            for (size_t k = 0; k < count; ++k) {
                const uint8_t v = u8();
                if (failed)
                    break;
                if (out < limit)
                    dst[out++] = v;
            }
            if (failed)
                break;
        } else if (c == 0xFE) {
            const size_t count = u16();
            const uint8_t v = u8();
            if (failed)
                break;
            for (size_t k = 0; k < count && out < limit; ++k)
                dst[out++] = v;
        } else {
            const size_t count = c == 0xFF ? u16() : size_t(c & 0x3F) + 3;
            const size_t from = u16();
            if (failed || !copy(from, count))
                break;
        }
    }
    return out;
}

// The XOR delta table, one byte at a time.
size_t ModelXOR(const std::vector<uint8_t> &in, const uint8_t *ref, uint8_t *dst, size_t limit)
{
    size_t pos = 0, out = 0;
    bool failed = false;
    auto u8 = [&]() -> uint8_t {
        if (pos >= in.size()) {
            failed = true;
            return 0;
        }
        return in[pos++];
    };
    auto keep = [&](size_t n) {
        for (size_t k = 0; k < n && out < limit; ++k, ++out)
            dst[out] = ref[out];
    };
    auto fill = [&](size_t n, uint8_t v) {
        for (size_t k = 0; k < n && out < limit; ++k, ++out)
            dst[out] = ref[out] ^ v;
    };
    auto bytes = [&](size_t n) {
        for (size_t k = 0; k < n; ++k) {
            const uint8_t v = u8();
            if (failed)
                return;
            if (out < limit) {
                dst[out] = ref[out] ^ v;
                ++out;
            }
        }
    };
    while (out < limit && pos < in.size()) {
        const uint8_t c = u8();
        if (c == 0) {
            const size_t n = u8();
            const uint8_t v = u8();
            if (failed)
                break;
            fill(n, v);
        } else if (c < 0x80) {
            bytes(c);
        } else if (c > 0x80) {
            keep(c - 0x80u);
        } else {
            const size_t w = u8() | (size_t(u8()) << 8);
            if (failed || w == 0)
                break;
            if ((w & 0x8000) == 0) {
                keep(w);
            } else if ((w & 0x4000) == 0) {
                bytes(w & 0x3FFF);
            } else {
                const uint8_t v = u8();
                if (failed)
                    break;
                fill(w & 0x3FFF, v);
            }
        }
        if (failed)
            break;
    }
    return out;
}

// A random LCW stream for an output of about limit bytes: mostly sensible
// commands, some reaching outside the buffer.
std::vector<uint8_t> RandomLCW(std::mt19937 &random, size_t limit)
{
    std::vector<uint8_t> s;
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const size_t commands = 1 + pick(40);
    for (size_t i = 0; i < commands; ++i) {
        switch (pick(6)) {
        case 0: { // relative copy, often a short period
            const size_t distance = pick(4) == 0 ? pick(4096) : 1 + pick(6);
            s.push_back(static_cast<uint8_t>((pick(8) << 4) | (distance >> 8)));
            s.push_back(static_cast<uint8_t>(distance));
            break;
        }
        case 1: { // literal
            const size_t n = 1 + pick(63);
            s.push_back(static_cast<uint8_t>(0x80 | n));
            for (size_t k = 0; k < n; ++k)
                s.push_back(static_cast<uint8_t>(random()));
            break;
        }
        case 2: { // fill
            const size_t n = pick(3 * limit / 2 + 1);
            s.insert(s.end(), {0xFE, uint8_t(n), uint8_t(n >> 8), uint8_t(random())});
            break;
        }
        case 3: { // short absolute copy, from behind, ahead of or past the output
            const size_t from = pick(limit + 16);
            s.insert(s.end(), {uint8_t(0xC0 | pick(62)), uint8_t(from), uint8_t(from >> 8)});
            break;
        }
        case 4: { // long absolute copy
            const size_t n = pick(limit + 1), from = pick(limit + 16);
            s.insert(s.end(), {0xFF, uint8_t(n), uint8_t(n >> 8), uint8_t(from), uint8_t(from >> 8)});
            break;
        }
        default: // a stray byte
            s.push_back(static_cast<uint8_t>(random()));
        }
    }
    if (pick(3) == 0)
        s.resize(pick(s.size() + 1)); // input ending anywhere
    else
        s.push_back(0x80);
    return s;
}

std::vector<uint8_t> RandomXOR(std::mt19937 &random, size_t limit)
{
    std::vector<uint8_t> s;
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const size_t commands = 1 + pick(30);
    for (size_t i = 0; i < commands; ++i) {
        switch (pick(6)) {
        case 0:
            s.insert(s.end(), {0x00, uint8_t(pick(256)), uint8_t(random())});
            break;
        case 1: {
            const size_t n = 1 + pick(127);
            s.push_back(static_cast<uint8_t>(n));
            for (size_t k = 0; k < n; ++k)
                s.push_back(static_cast<uint8_t>(random()));
            break;
        }
        case 2:
            s.push_back(static_cast<uint8_t>(0x81 + pick(127)));
            break;
        case 3: {
            const size_t w = pick(limit + 8);
            s.insert(s.end(), {0x80, uint8_t(w), uint8_t(w >> 8)});
            break;
        }
        case 4: {
            const size_t n = pick(300);
            const size_t w = 0x8000 | n;
            s.insert(s.end(), {0x80, uint8_t(w), uint8_t(w >> 8)});
            for (size_t k = 0; k < n; ++k)
                s.push_back(static_cast<uint8_t>(random()));
            break;
        }
        default: {
            const size_t w = 0xC000 | pick(600);
            s.insert(s.end(), {0x80, uint8_t(w), uint8_t(w >> 8), uint8_t(random())});
        }
        }
    }
    if (pick(3) == 0)
        s.resize(pick(s.size() + 1));
    else
        s.insert(s.end(), {0x80, 0x00, 0x00});
    return s;
}

TEST(TDCodecModel, LCWWritesWhatTheCommandTableSaysByteForByte)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        const size_t limit = 1 + random() % 700;
        const std::vector<uint8_t> source = RandomLCW(random, limit);
        // Pixels start zeroed in the reader; some rounds start from garbage to
        // show that copies from ahead of the output read the buffer as it is.
        const uint8_t background = round % 4 == 0 ? 0xA5 : 0;
        std::vector<uint8_t> expected(limit + 8, background), actual(limit + 8, background);
        const size_t want = ModelLCW(source, expected.data(), limit);
        const size_t got = LCWDecode(source, actual.data(), limit);
        ASSERT_EQ(got, want) << "round " << round;
        ASSERT_EQ(actual, expected) << "round " << round;
    }
}

TEST(TDCodecModel, XORDeltaWritesWhatTheCommandTableSaysByteForByte)
{
    std::mt19937 random(99);
    for (int round = 0; round < 3000; ++round) {
        const size_t limit = 1 + random() % 700;
        const std::vector<uint8_t> source = RandomXOR(random, limit);
        std::vector<uint8_t> reference(limit);
        for (uint8_t &v : reference)
            v = static_cast<uint8_t>(random());
        std::vector<uint8_t> expected(limit + 8, 0x5A), actual(limit + 8, 0x5A);
        const size_t want = ModelXOR(source, reference.data(), expected.data(), limit);
        const size_t got = XORDeltaDecode(source, reference.data(), actual.data(), limit);
        ASSERT_EQ(got, want) << "round " << round;
        ASSERT_EQ(actual, expected) << "round " << round;
    }
}

// The reader applies deltas in place over a copy of the reference frame;
// frames must come out as the table decodes them into zero-filled pixels.
TEST(TDCodecModel, DeltaFramesOfTheReaderMatchTheTable)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 300; ++round) {
        const uint16_t width = static_cast<uint16_t>(1 + random() % 40),
                       height = static_cast<uint16_t>(1 + random() % 20);
        const size_t limit = size_t(width) * height;
        const std::vector<uint8_t> key = RandomLCW(random, limit);
        const std::vector<uint8_t> delta = RandomXOR(random, limit);
        // A frame's data runs to the end of the file: the key frame may read on
        // into the delta's bytes.
        std::vector<uint8_t> keyData = key;
        keyData.insert(keyData.end(), delta.begin(), delta.end());
        std::vector<uint8_t> keyPixels(limit, 0);
        ModelLCW(keyData, keyPixels.data(), limit);
        std::vector<uint8_t> expected(limit, 0);
        ModelXOR(delta, keyPixels.data(), expected.data(), limit);

        const TLoadResult r =
            LoadBytes(MakeTDFile(width, height, {{0x80, key, -1}, {uint8_t(round % 2 ? 0x20 : 0x40), delta, 0}}));
        ASSERT_EQ(r.Format, ffTD);
        ASSERT_EQ(r.Sprite.CanvasPixels(0), keyPixels) << "round " << round;
        ASSERT_EQ(r.Sprite.CanvasPixels(1), expected) << "round " << round;
    }
}

} // namespace
