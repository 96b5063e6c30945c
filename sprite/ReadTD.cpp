// SPDX-License-Identifier: MIT
// The TD/RA1 layout: LCW key frames and XOR-delta frames.
#include "ByteOrder.h"
#include "Errors.h"
#include "SHP.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads a sprite whose frames are LCW key frames or XOR deltas against an earlier frame. ReadTD
// takes the header and the frame entries, loads the data after them, and passes each frame's bytes
// and reference number to DecodeTDFrame, which picks LCWDecode or XORDeltaDecode. Frames are
// decoded in file order, because a delta reads the finished pixels of the frame it refers to. Both
// decoders read through TByteReader and stop without an error on short data; pixels not reached
// keep the 0 that ReadTD filled in.
constexpr size_t TDHeaderSize = 14;
constexpr size_t TDEntrySize = 8;

// Bounded little reader over a span: running out sets a sticky failure.
class TByteReader {
public:
    explicit TByteReader(std::span<const uint8_t> data) : m_data(data) {}
    bool AtEnd() const { return m_pos >= m_data.size(); }
    bool Failed() const { return m_failed; }
    uint8_t U8()
    {
        // Past the end the result is 0 and the failure stays set, so a caller can read several
        // values and test Failed once.
        if (m_pos >= m_data.size()) {
            m_failed = true;
            return 0;
        }
        return m_data[m_pos++];
    }
    uint16_t U16()
    {
        const uint8_t lo = U8();
        const uint8_t hi = U8();
        return static_cast<uint16_t>(lo | (hi << 8));
    }
    // Up to count bytes, fewer when the data ends; sets the failure then.
    std::span<const uint8_t> Bytes(size_t count)
    {
        const size_t n = std::min(count, m_data.size() - std::min(m_pos, m_data.size()));
        if (n < count)
            m_failed = true;
        std::span<const uint8_t> out = m_data.subspan(m_pos, n);
        m_pos += n;
        return out;
    }

private:
    std::span<const uint8_t> m_data;
    size_t m_pos = 0;
    bool m_failed = false;
};

} // namespace

size_t LCWDecode(std::span<const uint8_t> source, uint8_t *destination, size_t limit)
{
    TByteReader in(source);
    size_t out = 0;
    // Copies count bytes from destination + from, one at a time so that an
    // overlapping copy repeats a pattern. A source outside the limit ends the
    // frame: false.
    auto copy = [&](size_t from, size_t count) {
        for (size_t k = 0; k < count; ++k) {
            if (out >= limit)
                return true;
            if (from + k >= limit)
                return false;
            destination[out++] = destination[from + k];
        }
        return true;
    };
    while (out < limit && !in.AtEnd()) {
        const uint8_t command = in.U8();
        // Short copy, counted back from the write position: bytes 0x23 0x04 give count 2 + 3 = 5
        // and distance 0x304 = 772. A distance reaching before the first pixel ends the frame.
        if ((command & 0x80) == 0) {
            const size_t count = ((command >> 4) & 0x07) + 3;
            const size_t distance = (size_t(command & 0x0F) << 8) | in.U8();
            if (in.Failed() || distance > out)
                break;
            if (!copy(out - distance, count))
                break;
        } else if ((command & 0x40) == 0) {
            // 0x81 to 0xBF copy 1 to 63 source bytes, and 0x80 has count 0, the end mark. When the
            // source runs short, the bytes that are there are still written before the loop ends.
            const size_t count = command & 0x3F;
            if (count == 0)
                break; // end of data
            const std::span<const uint8_t> bytes = in.Bytes(count);
            const size_t n = std::min(bytes.size(), limit - out);
            std::memcpy(destination + out, bytes.data(), n);
            out += n;
            if (in.Failed())
                break;
        } else if (command == 0xFE) {
            const size_t count = in.U16();
            const uint8_t value = in.U8();
            if (in.Failed())
                break;
            const size_t n = std::min(count, limit - out);
            std::memset(destination + out, value, n);
            out += n;
        } else {
            // Here from is a position counted from the start of the destination, unlike the short
            // copy. 0xFF brings a 16-bit count; 0xC0 to 0xFD hold count - 3 in the low six bits,
            // so 0xC5 copies 8 bytes.
            const size_t count = command == 0xFF ? in.U16() : size_t(command & 0x3F) + 3;
            const size_t from = in.U16();
            if (in.Failed() || !copy(from, count))
                break;
        }
    }
    return out;
}

// Each output pixel is made from the reference pixel at the same position, so unchanged runs are
// copied rather than skipped. The reference must hold limit bytes and must not overlap the
// destination, since keep uses memcpy.
size_t XORDeltaDecode(std::span<const uint8_t> source, const uint8_t *reference, uint8_t *destination, size_t limit)
{
    TByteReader in(source);
    size_t out = 0;
    auto keep = [&](size_t count) {
        const size_t n = std::min(count, limit - out);
        std::memcpy(destination + out, reference + out, n);
        out += n;
    };
    auto fill = [&](size_t count, uint8_t value) {
        const size_t n = std::min(count, limit - out);
        for (size_t k = 0; k < n; ++k, ++out)
            destination[out] = reference[out] ^ value;
    };
    auto xorBytes = [&](size_t count) {
        const std::span<const uint8_t> bytes = in.Bytes(count);
        const size_t n = std::min(bytes.size(), limit - out);
        for (size_t k = 0; k < n; ++k, ++out)
            destination[out] = reference[out] ^ bytes[k];
    };
    while (out < limit && !in.AtEnd()) {
        const uint8_t command = in.U8();
        if (command == 0x00) {
            const size_t count = in.U8();
            const uint8_t value = in.U8();
            if (in.Failed())
                break;
            fill(count, value);
        } else if (command < 0x80) {
            xorBytes(command);
        } else if (command > 0x80) {
            keep(command - 0x80u);
        } else {
            // The long form has the operation in the top bits and the count below: 0x012C keeps
            // 300 pixels, 0x812C XORs them with 300 source bytes, 0xC12C XORs them with the one
            // byte that follows. Word 0 ends the frame.
            const uint16_t word = in.U16();
            if (in.Failed() || word == 0)
                break;
            if ((word & 0x8000) == 0) {
                keep(word);
            } else if ((word & 0x4000) == 0) {
                xorBytes(word & 0x3FFF);
            } else {
                const uint8_t value = in.U8();
                if (in.Failed())
                    break;
                fill(word & 0x3FFF, value);
            }
        }
        if (in.Failed())
            break;
    }
    return out;
}

void TSHP::DecodeTDFrame(std::span<const uint8_t> data, int reference, int index)
{
    TSHPFrame &frame = GetFrame(index);
    const size_t limit = static_cast<size_t>(Width) * Height;
    // Both decoders may write up to limit bytes, so a buffer of another size is left alone.
    if (frame.Pixels.size() != limit)
        return;
    if (reference < 0) {
        LCWDecode(data, frame.Pixels.data(), limit);
        return;
    }
    const TSHPFrame &source = GetFrame(reference);
    if (source.Pixels.size() != limit)
        return; // nothing to apply the delta to: the frame stays empty
    XORDeltaDecode(data, source.Pixels.data(), frame.Pixels.data(), limit);
}

bool TSHP::ReadTD(TStream &stream)
{
    const uint64_t base = stream.Position();
    uint8_t header[TDHeaderSize];
    if (stream.Read(header, sizeof header) != sizeof header)
        return false;
    const uint16_t count = GetU16(header), width = GetU16(header + 6), height = GetU16(header + 8);
    if (count == 0 || width == 0 || height == 0)
        return false;

    Game = TD;
    size_t frames = count;
    {
        // Refuse before anything changes but the game.
        const int32_t oldWidth = Width, oldHeight = Height;
        Width = width;
        Height = height;
        if (OneFrameLoad) {
            // The guess gets the file's full count, before frames is cut down to the first one.
            GuessSpriteType(count);
            frames = 1;
        }
        try {
            CheckPixelMemory(frames, "TD SHP");
        } catch (...) {
            Width = oldWidth;
            Height = oldHeight;
            throw;
        }
    }

    // Zeroed so that a short read leaves entries with format byte 0, which the switch below turns
    // into empty frames.
    std::vector<uint8_t> entries(frames * TDEntrySize, 0);
    stream.Read(entries.data(), entries.size());
    const uint64_t dataStart = base + TDHeaderSize + frames * TDEntrySize;
    stream.Seek(dataStart);
    const std::vector<uint8_t> data = stream.ReadRemainder();

    Frames.assign(frames, TSHPFrame{});
    const size_t canvas = static_cast<size_t>(Width) * Height;
    for (size_t i = 0; i < frames; ++i) {
        TSHPFrame &frame = Frames[i];
        frame.Width = width;
        frame.Height = height;
        frame.Pixels.assign(canvas, 0);
        if (HeadersOnly)
            continue;
        const uint8_t *entry = entries.data() + i * TDEntrySize;
        const uint32_t offset = GetU24(entry);
        // -1 means no reference and makes DecodeTDFrame take the data as LCW.
        int reference = -1;
        switch (entry[3]) {
        case 0x20:
            reference = static_cast<int>(i) - 1;
            break;
        case 0x40: {
            const uint32_t keyOffset = GetU24(entry + 4);
            // The reference is named by its data offset, so the earlier entries are searched
            // backwards and the nearest match wins. Later frames are not tried, as they are not
            // decoded yet.
            for (size_t j = i; j-- > 0;) {
                if (GetU24(entries.data() + j * TDEntrySize) == keyOffset) {
                    reference = static_cast<int>(j);
                    break;
                }
            }
            break;
        }
        case 0x80:
            break;
        default:
            frame.Width = frame.Height = 0;
            continue;
        }
        // A frame's data runs from its offset to the end of the file data:
        // LCW data can be longer than the frame it makes. Offsets outside the
        // data give an empty frame.
        const uint64_t relative = dataStart - base;
        std::span<const uint8_t> frameData;
        // Offsets count from the start of the header, while data begins after the entries. With
        // one entry read, relative is 14 + 8 = 22, so offset 110 is byte 88 of data.
        if (offset >= relative && offset - relative < data.size())
            frameData = std::span<const uint8_t>(data).subspan(offset - relative);
        DecodeTDFrame(frameData, reference, static_cast<int>(i));
    }

    ReadExtra(stream);
    if (KeepHeaders) {
        RawHeader.assign(header, header + TDHeaderSize);
        // Only one entry was read, so the kept header must say one frame too.
        if (OneFrameLoad)
            PutU16(RawHeader.data(), 1);
        RawFrameHeaders = std::move(entries);
    }
    return true;
}
