// SPDX-License-Identifier: MIT
// The TS/RA2 writer: compression modes, frame headers and radar colours.
#include "ByteOrder.h"
#include "Errors.h"
#include "SHP.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t TSHeaderSize = 8;
constexpr size_t TSFrameHeaderSize = 24;
constexpr uint16_t FlagTransparent = 1;
constexpr uint16_t FlagCompressed = 2;

// Radar colour sums are folded into an average after this many pixels, so
// they stay small however large the box is.
constexpr uint32_t AverageRestart = 2550;

// Whether a compression mode tries the row code on frame index of count.
bool ModeCompresses(uint8_t mode, int index, int count)
{
    switch (mode) {
    case 0: // auto: compressed when smaller
    case 2: // all
        return true;
    case 1: // the first half always, the second half never
        return index < count / 2;
    default: // 3 and anything else: none
        return false;
    }
}

std::string BoxText(const TSHPFrame &frame)
{
    return "(" + std::to_string(frame.X) + ", " + std::to_string(frame.Y) + ", " + std::to_string(frame.Width) +
           ", " + std::to_string(frame.Height) + ")";
}

} // namespace

std::vector<uint8_t> RLECompress(const uint8_t *data, int width, int height)
{
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0)
        return out;
    const size_t w = static_cast<size_t>(width);
    // A row's code is at most twice its width plus the length field. The
    // buffer starts at the raw size plus the length fields and grows when the
    // next row might not fit, so a large box never asks for twice its size
    // up front.
    const size_t rowWorst = 2 + 2 * w;
    out.resize(static_cast<size_t>(height) * (w + 2) + w);
    size_t pos = 0;
    for (int r = 0; r < height; ++r) {
        if (out.size() - pos < rowWorst)
            out.resize(std::max(out.size() * 2, pos + rowWorst));
        const uint8_t *row = data + static_cast<size_t>(r) * w;
        uint8_t *o = out.data();
        const size_t start = pos;
        pos += 2;
        unsigned run = 0;
        for (size_t c = 0; c < w; ++c) {
            const uint8_t value = row[c];
            if (value != 0) {
                if (run > 0) {
                    o[pos++] = 0;
                    o[pos++] = static_cast<uint8_t>(run);
                    run = 0;
                }
                o[pos++] = value;
            } else if (++run == 255) {
                o[pos++] = 0;
                o[pos++] = 255;
                run = 0;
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
    out.resize(pos);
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
    uint32_t red = 0, green = 0, blue = 0, n = 0;
    for (size_t r = 0; r < frame.Height; ++r) {
        const uint8_t *row = frame.Pixels.data() + static_cast<size_t>(Width) * (r + frame.Y) + frame.X;
        for (size_t c = 0; c < frame.Width; ++c) {
            if (row[c] == 0)
                continue;
            const TRGB &colour = Palette[row[c]];
            red += colour.R;
            green += colour.G;
            blue += colour.B;
            if (++n == AverageRestart) {
                // The folded average then weighs as much as one pixel.
                red /= n;
                green /= n;
                blue /= n;
                n = 0;
            }
        }
    }
    if (n > 0) {
        red /= n;
        green /= n;
        blue /= n;
    }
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
    PutU16(header, 0);
    PutU16(header + 2, static_cast<uint16_t>(Width));
    PutU16(header + 4, static_cast<uint16_t>(Height));
    PutU16(header + 6, static_cast<uint16_t>(count));
    stream.Write(header, sizeof header);

    // Room for the frame headers, filled in as the frames are written and
    // laid down over the zeros at the end.
    std::vector<uint8_t> table(static_cast<size_t>(count) * TSFrameHeaderSize, 0);
    stream.Write(table.data(), table.size());

    // Only the writer decides the compression bit, so the data always matches it.
    const uint16_t forced = ForceFlags & static_cast<uint16_t>(~FlagCompressed);
    std::vector<uint8_t> box;
    for (int i = 0; i < count; ++i) {
        const TSHPFrame &frame = GetFrame(i);
        uint8_t *slot = table.data() + static_cast<size_t>(i) * TSFrameHeaderSize;
        PutU16(slot, frame.X);
        PutU16(slot + 2, frame.Y);
        PutU16(slot + 4, frame.Width);
        PutU16(slot + 6, frame.Height);
        const TRGB radar = AverageFrameColour(i);
        slot[12] = radar.B;
        slot[13] = radar.G;
        slot[14] = radar.R;
        uint16_t flags = forced;
        if (frame.Width == 0 || frame.Height == 0) {
            PutU16(slot + 8, flags); // no data: offset stays 0
            continue;
        }
        if (FrameUsesColour(0, i))
            flags |= FlagTransparent;

        const uint64_t offset = stream.Position() - base;
        if (offset > 0xFFFFFFFFu)
            throw ESpriteError("Can not save a SHP of more than 4 GiB of frame data");
        PutU32(slot + 20, static_cast<uint32_t>(offset));

        box.resize(static_cast<size_t>(frame.Width) * frame.Height);
        CopyFrameBox(i, box.data());
        std::vector<uint8_t> packed;
        bool compressed = false;
        if (ModeCompresses(Compression, i, count)) {
            // A frame that cannot be compressed (no memory, or a row too wide
            // for its line length) is written raw in every mode.
            try {
                packed = RLECompress(box.data(), frame.Width, frame.Height);
                compressed = Compression != 0 || packed.size() < box.size();
            } catch (const std::bad_alloc &) {
                packed = {};
            } catch (const ESpriteError &) {
                packed = {};
            }
        }
        if (compressed) {
            flags |= FlagCompressed;
            stream.Write(packed.data(), packed.size());
        } else {
            stream.Write(box.data(), box.size());
        }
        PutU16(slot + 8, flags);
    }

    const uint64_t end = stream.Position();
    stream.Seek(base + TSHeaderSize);
    stream.Write(table.data(), table.size());
    stream.Seek(end);
}
