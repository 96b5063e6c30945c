// SPDX-License-Identifier: MIT
// The TS/RA2 writer: compression modes, frame headers and radar colours.
#include "ByteOrder.h"
#include "Codecs.h"
#include "Errors.h"
#include "LayoutTS.h"
#include "SHP.h"
#include "Save.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace korvane {

namespace {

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

size_t CompressRow(const uint8_t *row, size_t width, uint8_t *o, size_t pos);

// The row code of height rows of width bytes, row r at data + r x width, of
// which only the first stored bytes are there (the rest is 0), into out from
// its start; out grows as needed and keeps its size otherwise, so one buffer
// serves every frame. Returns the bytes of code. Throws ESpriteError when a
// row's code does not fit its 16-bit line length.
size_t CompressRows(const uint8_t *data, size_t stored, size_t width, size_t height, std::vector<uint8_t> &out)
{
    // A row's code is at most twice its width plus the length field. The
    // buffer starts at the raw size plus the length fields and grows when the
    // next row might not fit, so a large box never asks for twice its size
    // up front. Eight bytes more let a stretch be stored a word at a time
    // even where it ends inside the word.
    const size_t rowWorst = 2 + 2 * width + 8;
    // A row of zeros takes its length field and a run per 255 pixels; the
    // stored rows take about their raw size. Growing from there, a box whose
    // pixels end early never asks for its raw size.
    const size_t zeroRow = 2 + 2 * (width / 255 + 1);
    const size_t storedRows = std::min(height, stored / std::max<size_t>(width, 1) + 1);
    const size_t initial = storedRows * (width + 2) + (height - storedRows) * zeroRow + width + 8;
    if (out.size() < initial)
        out.resize(initial);
    size_t pos = 0;
    // Rows past the stored pixels are all 0: their code is made once. A row
    // the end of the stored pixels cuts is completed in a buffer of its own.
    std::vector<uint8_t> partial;
    size_t zeroRowAt = 0, zeroRowLength = 0;
    for (size_t r = 0; r < height; ++r) {
        if (out.size() - pos < rowWorst)
            out.resize(std::max(out.size() * 2, pos + rowWorst));
        const size_t start = r * width;
        // data may be null when nothing is stored: no pointer past it is made.
        const uint8_t *row = nullptr;
        if (start + width <= stored) {
            row = data + start;
        } else {
            if (start >= stored && zeroRowLength > 0) {
                std::memmove(out.data() + pos, out.data() + zeroRowAt, zeroRowLength);
                pos += zeroRowLength;
                continue;
            }
            partial.assign(width, 0);
            if (start < stored)
                std::memcpy(partial.data(), data + start, stored - start);
            row = partial.data();
        }
        const size_t begin = pos;
        pos = CompressRow(row, width, out.data(), pos);
        const size_t lineLength = pos - begin;
        if (lineLength > 0xFFFF)
            throw ESpriteError("Row " + std::to_string(r) + " of a " + std::to_string(width) +
                               " pixel wide box does not fit a compressed line");
        PutU16(out.data() + begin, static_cast<uint16_t>(lineLength));
        if (start >= stored) {
            zeroRowAt = begin;
            zeroRowLength = lineLength;
        }
    }
    return pos;
}

// The code of one row of width bytes at o + pos, its length field left for
// the caller; returns the position after it. o has room for the worst case.
size_t CompressRow(const uint8_t *row, size_t width, uint8_t *o, size_t pos)
{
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
    return pos;
}

// Writes count zero bytes in pieces of at most a few KiB.
void WriteZeros(TStream &stream, size_t count)
{
    static constexpr uint8_t Zeros[4096] = {};
    for (size_t n; count > 0; count -= n) {
        n = std::min(count, sizeof Zeros);
        stream.Write(Zeros, n);
    }
}

} // namespace

std::vector<uint8_t> RLECompress(const uint8_t *data, int width, int height)
{
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0)
        return out;
    const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
    out.resize(CompressRows(data, area, static_cast<size_t>(width), static_cast<size_t>(height), out));
    return out;
}

void CheckWritableTS(const TSHP &sprite)
{
    const int32_t Width = sprite.Width, Height = sprite.Height;
    const int count = sprite.FrameCount();
    if (count > TSMaxFrames)
        throw ESpriteError("Can not save a SHP of " + std::to_string(count) + " frames: a TS/RA2 SHP holds at most " +
                           std::to_string(TSMaxFrames));
    if (Width < 0 || Height < 0 || Width > 0xFFFF || Height > 0xFFFF)
        throw ESpriteError("Can not save a SHP with a canvas of " + std::to_string(Width) + " x " +
                           std::to_string(Height) + " pixels: a TS/RA2 SHP holds at most 65535 x 65535");
    for (int i = 0; i < count; ++i) {
        const TSHPFrame &frame = sprite.GetFrame(i);
        if (frame.Width == 0 || frame.Height == 0)
            continue;
        if (frame.X + frame.Width > Width || frame.Y + frame.Height > Height)
            throw ESpriteError("Can not save a SHP whose frame " + std::to_string(i) + " has the box " +
                               BoxText(frame) + " outside its " + std::to_string(Width) + " x " +
                               std::to_string(Height) + " canvas");
        if (!frame.HasPixels())
            throw ESpriteError("Can not save a SHP whose frame " + std::to_string(i) + " has the box " +
                               BoxText(frame) + " but no pixels");
    }
}

void WriteTS(const TSHP &sprite, TStream &stream, TCompression compression, uint16_t forceFlags)
{
    CheckWritableTS(sprite);
    const int32_t Width = sprite.Width, Height = sprite.Height;
    const int count = sprite.FrameCount();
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
    const uint16_t forced = forceFlags & static_cast<uint16_t>(~TSFlagCompressed);
    std::vector<uint8_t> packed; // the row code of the frame at hand
    for (int i = 0; i < count; ++i) {
        const TSHPFrame &frame = sprite.GetFrame(i);
        TTSFrameHeader h;
        h.X = frame.X;
        h.Y = frame.Y;
        h.Width = frame.Width;
        h.Height = frame.Height;
        h.Radar = sprite.AverageFrameColour(i);
        h.Flags = forced;
        const std::span<uint8_t> slot = TSFrameHeaderSlot(table, static_cast<size_t>(i));
        if (frame.Width == 0 || frame.Height == 0) {
            StoreTSFrameHeader(h, slot); // no data: offset stays 0
            continue;
        }
        if (sprite.FrameUsesColour(0, i))
            h.Flags |= TSFlagTransparent;

        const uint64_t offset = stream.Position() - base;
        if (offset > 0xFFFFFFFFu)
            throw ESpriteError("Can not save a SHP of more than 4 GiB of frame data");
        h.Offset = static_cast<uint32_t>(offset);

        // The box's pixels, of which the stored part may end early (the
        // rest is 0).
        const uint8_t *box = frame.Pixels.data();
        const size_t rawSize = frame.Area();
        const size_t stored = std::min(frame.Pixels.size(), rawSize);
        size_t packedSize = 0;
        bool compressed = false;
        if (ModeCompresses(compression, i, count)) {
            // A frame that cannot be compressed (no memory, or a row too wide
            // for its line length) is written raw in every mode.
            try {
                packedSize = CompressRows(box, stored, frame.Width, frame.Height, packed);
                compressed = compression != cmAuto || packedSize < rawSize;
            } catch (const std::bad_alloc &) {
                packed = {};
            } catch (const ESpriteError &) {
            }
        }
        if (compressed) {
            h.Flags |= TSFlagCompressed;
            stream.Write(packed.data(), packedSize);
        } else {
            if (stored > 0)
                stream.Write(box, stored);
            WriteZeros(stream, rawSize - stored);
        }
        StoreTSFrameHeader(h, slot);
    }

    const uint64_t end = stream.Position();
    stream.Seek(base + TSHeaderSize);
    stream.Write(table.data(), table.size());
    stream.Seek(end);
}

} // namespace korvane
