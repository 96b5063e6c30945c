// SPDX-License-Identifier: MIT
// The TS/RA2 writer: compression modes, frame headers and radar colours.
#include "ByteOrder.h"
#include "Errors.h"
#include "LayoutTS.h"
#include "SHP.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace korvane {

namespace {

// Radar colour sums are folded into an average after this many pixels, so
// they stay small however large the box is.
constexpr uint32_t AverageRestart = 2550;

// Whether a compression mode tries the row code on frame index of count.
bool ModeCompresses(TCompression mode, int index, int count)
{
    switch (mode) {
    case cmAuto: // compressed when smaller
    case cmAll:
        return true;
    case cmHalf: // the first half always, the second half never
        return index < count / 2;
    default: // cmNone and any other value: none
        return false;
    }
}

std::string BoxText(const TSHPFrame &frame)
{
    return "(" + std::to_string(frame.X) + ", " + std::to_string(frame.Y) + ", " + std::to_string(frame.Width) + ", " +
           std::to_string(frame.Height) + ")";
}

} // namespace

namespace {

inline uint64_t Load8(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The eight bytes of a word are looked at as pixels in memory order, lowest
// byte first; elsewhere the scalar loops do all the work.
constexpr bool WordsHoldPixelsInOrder = std::endian::native == std::endian::little;

// High bit of each byte of v that is 0. Bytes above a zero byte may be marked
// as well, so only the lowest mark is exact.
inline uint64_t FirstZeroMarks(uint64_t v)
{
    return (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
}

// High bit of each byte of v that is not 0, exactly.
inline uint64_t NonZeroMarks(uint64_t v)
{
    return (((v & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | v) & 0x8080808080808080ull;
}

// The row code of height rows of width bytes, row r at data + r x stride,
// into out from its start; out grows as needed and keeps its size otherwise,
// so one buffer serves every frame. Returns the bytes of code.
size_t CompressRows(const uint8_t *data, size_t stride, size_t width, size_t height, std::vector<uint8_t> &out)
{
    // A row's code is at most twice its width plus the length field. The
    // buffer starts at the raw size plus the length fields and grows when the
    // next row might not fit, so a large box never asks for twice its size
    // up front. Eight bytes more let a stretch be stored a word at a time
    // even where it ends inside the word.
    const size_t rowWorst = 2 + 2 * width + 8;
    if (out.size() < height * (width + 2) + width + 8)
        out.resize(height * (width + 2) + width + 8);
    size_t pos = 0;
    for (size_t r = 0; r < height; ++r) {
        if (out.size() - pos < rowWorst)
            out.resize(std::max(out.size() * 2, pos + rowWorst));
        const uint8_t *row = data + r * stride;
        uint8_t *o = out.data();
        const size_t start = pos;
        pos += 2;
        // Stretches of non-zero pixels are copied as they are; stretches of
        // zeros become runs of at most 255. Both are found a word at a time.
        size_t run = 0;
        size_t c = 0;
        while (c < width) {
            if (row[c] != 0) {
                if (run > 0) {
                    o[pos++] = 0;
                    o[pos++] = static_cast<uint8_t>(run);
                    run = 0;
                }
                for (;;) {
                    if (WordsHoldPixelsInOrder && c + 8 <= width) {
                        const uint64_t v = Load8(row + c);
                        std::memcpy(o + pos, &v, 8);
                        const uint64_t zeros = FirstZeroMarks(v);
                        if (zeros == 0) {
                            pos += 8;
                            c += 8;
                            continue;
                        }
                        const size_t n = static_cast<size_t>(std::countr_zero(zeros)) / 8;
                        pos += n;
                        c += n;
                        break;
                    }
                    while (c < width && row[c] != 0)
                        o[pos++] = row[c++];
                    break;
                }
            } else {
                const size_t first = c;
                for (;;) {
                    if (WordsHoldPixelsInOrder && c + 8 <= width) {
                        const uint64_t v = Load8(row + c);
                        if (v == 0) {
                            c += 8;
                            continue;
                        }
                        c += static_cast<size_t>(std::countr_zero(v)) / 8;
                        break;
                    }
                    while (c < width && row[c] == 0)
                        ++c;
                    break;
                }
                run += c - first;
                for (; run >= 255; run -= 255) {
                    o[pos++] = 0;
                    o[pos++] = 255;
                }
            }
        }
        if (run > 0) {
            o[pos++] = 0;
            o[pos++] = static_cast<uint8_t>(run);
        }
        const size_t lineLength = pos - start;
        if (lineLength > 0xFFFF)
            throw ESpriteError("Row " + std::to_string(r) + " of a " + std::to_string(width) +
                               " pixel wide box does not fit a compressed line");
        PutU16(o + start, static_cast<uint16_t>(lineLength));
    }
    return pos;
}

} // namespace

std::vector<uint8_t> RLECompress(const uint8_t *data, int width, int height)
{
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0)
        return out;
    out.resize(
        CompressRows(data, static_cast<size_t>(width), static_cast<size_t>(width), static_cast<size_t>(height), out));
    return out;
}

void TSHP::CopyFrameBox(int index, uint8_t *buffer) const
{
    const TSHPFrame &frame = GetFrame(index);
    const size_t w = frame.Width;
    if (!frame.HasPixels()) {
        std::memset(buffer, 0, w * frame.Height);
        return;
    }
    for (size_t r = 0; r < frame.Height; ++r)
        std::memcpy(buffer + r * w, frame.Pixels.data() + static_cast<size_t>(Width) * (r + frame.Y) + frame.X, w);
}

TRGB TSHP::AverageFrameColour(int index) const
{
    const TSHPFrame &frame = GetFrame(index);
    if (!frame.HasPixels() || frame.Width == 0 || frame.Height == 0)
        return TRGB{};
    // Red, green and blue of each palette entry packed 21 bits apart: the
    // sums of up to AverageRestart pixels (at most 2550 x 255) add in one
    // word without reaching into each other. Entry 0 adds nothing.
    constexpr int Shift = 21;
    constexpr uint64_t Field = (uint64_t(1) << Shift) - 1;
    uint64_t packed[256];
    packed[0] = 0;
    for (int v = 1; v < 256; ++v)
        packed[v] = Palette[v].R | (uint64_t(Palette[v].G) << Shift) | (uint64_t(Palette[v].B) << (2 * Shift));

    // red, green and blue hold what earlier folds left; sums the pixels since.
    uint32_t red = 0, green = 0, blue = 0, n = 0;
    uint64_t sums = 0;
    auto fold = [&](uint32_t divisor) {
        red = (red + static_cast<uint32_t>(sums & Field)) / divisor;
        green = (green + static_cast<uint32_t>((sums >> Shift) & Field)) / divisor;
        blue = (blue + static_cast<uint32_t>(sums >> (2 * Shift))) / divisor;
        sums = 0;
    };
    const size_t w = frame.Width;
    for (size_t r = 0; r < frame.Height; ++r) {
        const uint8_t *row = frame.Pixels.data() + static_cast<size_t>(Width) * (r + frame.Y) + frame.X;
        size_t c = 0;
        while (c < w) {
            if (n + (w - c) < AverageRestart) {
                // No fold can fall in the rest of the row. Four partial sums
                // keep the additions independent of each other; none can
                // carry between fields (fewer than AverageRestart pixels).
                uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
                size_t nonZero = 0;
                if constexpr (WordsHoldPixelsInOrder) {
                    for (; c + 8 <= w; c += 8) {
                        const uint64_t v = Load8(row + c);
                        s0 += packed[v & 0xFF] + packed[(v >> 32) & 0xFF];
                        s1 += packed[(v >> 8) & 0xFF] + packed[(v >> 40) & 0xFF];
                        s2 += packed[(v >> 16) & 0xFF] + packed[(v >> 48) & 0xFF];
                        s3 += packed[(v >> 24) & 0xFF] + packed[v >> 56];
                        // One bit a byte, summed into the top byte by the multiply.
                        nonZero += ((NonZeroMarks(v) >> 7) * 0x0101010101010101ull) >> 56;
                    }
                }
                for (; c < w; ++c) {
                    s0 += packed[row[c]];
                    nonZero += row[c] != 0;
                }
                sums += s0 + s1 + s2 + s3;
                n += static_cast<uint32_t>(nonZero);
            } else if (row[c++] != 0) {
                sums += packed[row[c - 1]];
                if (++n == AverageRestart) {
                    // The folded average then weighs as much as one pixel.
                    fold(n);
                    n = 0;
                }
            }
        }
    }
    if (n > 0)
        fold(n);
    return RGBTriple(static_cast<uint8_t>(std::min<uint32_t>(red, 255)),
                     static_cast<uint8_t>(std::min<uint32_t>(green, 255)),
                     static_cast<uint8_t>(std::min<uint32_t>(blue, 255)));
}

void TSHP::CheckWritableTS() const
{
    if (FrameCount() > TSMaxFrames)
        throw ESpriteError("Can not save a SHP of " + std::to_string(FrameCount()) +
                           " frames: a TS/RA2 SHP holds at most " + std::to_string(TSMaxFrames));
    if (Width < 0 || Height < 0 || Width > 0xFFFF || Height > 0xFFFF)
        throw ESpriteError("Can not save a SHP with a canvas of " + std::to_string(Width) + " x " +
                           std::to_string(Height) + " pixels: a TS/RA2 SHP holds at most 65535 x 65535");
    const size_t canvas = static_cast<size_t>(Width) * static_cast<size_t>(Height);
    for (int i = 0; i < FrameCount(); ++i) {
        const TSHPFrame &frame = GetFrame(i);
        if (frame.Width == 0 || frame.Height == 0)
            continue;
        if (frame.X + frame.Width > Width || frame.Y + frame.Height > Height)
            throw ESpriteError("Can not save a SHP whose frame " + std::to_string(i) + " has the box " +
                               BoxText(frame) + " outside its " + std::to_string(Width) + " x " +
                               std::to_string(Height) + " canvas");
        if (frame.Pixels.size() != canvas)
            throw ESpriteError("Can not save a SHP whose frame " + std::to_string(i) + " has the box " +
                               BoxText(frame) + " but no pixels");
    }
}

void TSHP::WriteTS(TStream &stream) const
{
    CheckWritableTS();
    const int count = FrameCount();
    const uint64_t base = stream.Position();

    uint8_t header[TSHeaderSize];
    StoreTSHeader(
        TTSHeader{0, static_cast<uint16_t>(Width), static_cast<uint16_t>(Height), static_cast<uint16_t>(count)},
        header);
    stream.Write(header, sizeof header);

    // Room for the frame headers, filled in as the frames are written and
    // laid down over the zeros at the end.
    std::vector<uint8_t> table(static_cast<size_t>(count) * TSFrameHeaderSize, 0);
    stream.Write(table.data(), table.size());

    // Only the writer decides the compression bit, so the data always matches it.
    const uint16_t forced = ForceFlags & static_cast<uint16_t>(~TSFlagCompressed);
    std::vector<uint8_t> packed; // the row code of the frame at hand
    for (int i = 0; i < count; ++i) {
        const TSHPFrame &frame = GetFrame(i);
        TTSFrameHeader h;
        h.X = frame.X;
        h.Y = frame.Y;
        h.Width = frame.Width;
        h.Height = frame.Height;
        h.Radar = AverageFrameColour(i);
        h.Flags = forced;
        const std::span<uint8_t> slot = TSFrameHeaderSlot(table, static_cast<size_t>(i));
        if (frame.Width == 0 || frame.Height == 0) {
            StoreTSFrameHeader(h, slot); // no data: offset stays 0
            continue;
        }
        if (FrameUsesColour(0, i))
            h.Flags |= TSFlagTransparent;

        const uint64_t offset = stream.Position() - base;
        if (offset > 0xFFFFFFFFu)
            throw ESpriteError("Can not save a SHP of more than 4 GiB of frame data");
        h.Offset = static_cast<uint32_t>(offset);

        // The box is read straight from the canvas, row by row.
        const uint8_t *boxStart = frame.Pixels.data() + static_cast<size_t>(Width) * frame.Y + frame.X;
        const size_t rawSize = static_cast<size_t>(frame.Width) * frame.Height;
        size_t packedSize = 0;
        bool compressed = false;
        if (ModeCompresses(Compression, i, count)) {
            // A frame that cannot be compressed (no memory, or a row too wide
            // for its line length) is written raw in every mode.
            try {
                packedSize = CompressRows(boxStart, static_cast<size_t>(Width), frame.Width, frame.Height, packed);
                compressed = Compression != cmAuto || packedSize < rawSize;
            } catch (const std::bad_alloc &) {
                packed = {};
            } catch (const ESpriteError &) {
            }
        }
        if (compressed) {
            h.Flags |= TSFlagCompressed;
            stream.Write(packed.data(), packedSize);
        } else if (frame.Width == Width) {
            stream.Write(boxStart, rawSize); // whole rows lie one after the other
        } else {
            for (size_t r = 0; r < frame.Height; ++r)
                stream.Write(boxStart + r * static_cast<size_t>(Width), frame.Width);
        }
        StoreTSFrameHeader(h, slot);
    }

    const uint64_t end = stream.Position();
    stream.Seek(base + TSHeaderSize);
    stream.Write(table.data(), table.size());
    stream.Seek(end);
}

} // namespace korvane
