// SPDX-License-Identifier: MIT
// The TS/RA2 layout: its file test, reader and the EXTRA block.
#include "ByteOrder.h"
#include "Detect.h"
#include "Errors.h"
#include "LayoutTS.h"
#include "Load.h"
#include "SHP.h"

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

// Malformed rows that compressed decoding met: the first row of each kind
// (-1: none) and its position in the frame data.
struct TRowDamage {
    int ShortRow = -1; // a line length below 2: decoding stopped there
    size_t ShortRowAt = 0;
    int LongRow = -1; // codes for more pixels than the box is wide
    size_t LongRowAt = 0;
};

// The first position from at on (before end) that holds a zero byte, or end;
// eight bytes at a time while they are all non-zero.
size_t NonZeroEnd(const uint8_t *bytes, size_t at, size_t end)
{
    constexpr uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
    for (; at + 8 <= end; at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + at, 8);
        if (((word - Ones) & ~word & Highs) != 0)
            break; // a zero byte among these eight
    }
    while (at < end && bytes[at] != 0)
        ++at;
    return at;
}

// Decodes compressed rows into the clipped box. boxWidth is the width the rows
// were written with; only columns below clipWidth and rows below clipHeight
// land in the canvas. Returns false when data ended before the rows did.
bool DecodeCompressedRows(std::span<const uint8_t> data, uint8_t *pixels, size_t stride, int boxWidth, int clipWidth,
                          int clipHeight, TRowDamage &damage)
{
    size_t pos = 0;
    for (int r = 0; r < clipHeight; ++r) {
        if (pos + 2 > data.size())
            return false;
        const size_t lineLength = GetU16(data.data() + pos);
        if (lineLength < 2) {
            // A row can't be shorter than its own length field.
            damage.ShortRow = r;
            damage.ShortRowAt = pos;
            return true;
        }
        const size_t end = std::min(pos + lineLength, data.size());
        size_t code = pos + 2;
        uint8_t *row = pixels + stride * static_cast<size_t>(r);
        size_t column = 0;
        while (code < end) {
            // A stretch of pixels (non-zero codes) is copied as one: the
            // columns below clipWidth land, and a pixel at or past the box
            // width marks the row as too long.
            const size_t stop = NonZeroEnd(data.data(), code, end);
            if (stop > code) {
                const size_t n = stop - code;
                if (column < static_cast<size_t>(clipWidth))
                    std::memcpy(row + column, data.data() + code, std::min(n, static_cast<size_t>(clipWidth) - column));
                if (column + n > static_cast<size_t>(boxWidth) && damage.LongRow < 0) {
                    damage.LongRow = r;
                    damage.LongRowAt = pos;
                }
                column += n;
                code = stop;
                continue;
            }
            // A zero code and the count of transparent pixels after it.
            ++code;
            if (code >= end)
                break; // the count byte lies outside the row
            column += data[code++];
        }
        if (pos + lineLength > data.size())
            return false; // the row was cut short by the end of the data
        pos += lineLength;
    }
    return true;
}

// The bytes uncompressed rows occupy: the last row read is clipped.
size_t RawRowsExtent(int boxWidth, int clipWidth, int clipHeight)
{
    return clipHeight == 0 ? 0 : static_cast<size_t>(clipHeight - 1) * boxWidth + clipWidth;
}

// Returns false when data ended before the rows did.
bool DecodeRawRows(std::span<const uint8_t> data, uint8_t *pixels, size_t stride, int boxWidth, int clipWidth,
                   int clipHeight)
{
    for (int r = 0; r < clipHeight; ++r) {
        const size_t start = static_cast<size_t>(r) * boxWidth;
        if (start >= data.size())
            return false;
        const size_t n = std::min<size_t>(static_cast<size_t>(clipWidth), data.size() - start);
        if (n > 0)
            std::memcpy(pixels + stride * static_cast<size_t>(r), data.data() + start, n);
        if (n < static_cast<size_t>(clipWidth))
            return false;
    }
    return true;
}

// The frame data of a file (everything after the frame headers), served
// through a window of at most a few MiB instead of one copy of the whole
// remainder: a large sprite then needs memory for its pixels and little more.
// Frames are laid down one after the other, so the window moves forward
// through the file in large sequential reads. A stream whose bytes are in
// memory is served from there, without a copy.
class TDataWindow {
public:
    static constexpr size_t WindowSize = size_t(4) << 20;

    // start: stream position of the data; size: bytes from there to the end.
    TDataWindow(TStream &stream, uint64_t start, uint64_t size) : m_stream(stream), m_start(start), m_size(size)
    {
        const std::span<const uint8_t> memory = stream.Memory();
        if (memory.size() >= start && memory.size() - start >= size)
            m_memory = memory.subspan(static_cast<size_t>(start), static_cast<size_t>(size));
    }

    uint64_t Size() const { return m_size; }

    // The data from position pos on, at least want bytes of it when the data
    // holds them, otherwise up to its end. pos < Size().
    std::span<const uint8_t> At(uint64_t pos, uint64_t want)
    {
        if (m_memory.data() != nullptr)
            return m_memory.subspan(static_cast<size_t>(pos));
        want = std::min(want, m_size - pos);
        if (pos < m_windowStart || pos + want > m_windowStart + m_window.size()) {
            // The first window is as large as the data when that is small.
            const uint64_t length = std::min(m_size - pos, std::max<uint64_t>(want, WindowSize));
            m_window.resize(static_cast<size_t>(length));
            m_stream.Seek(m_start + pos);
            const size_t got = m_stream.Read(m_window.data(), m_window.size());
            if (got < m_window.size()) {
                // The stream ended sooner than its size said: that is the end.
                m_window.resize(got);
                m_size = pos + got;
            }
            m_windowStart = pos;
        }
        return std::span<const uint8_t>(m_window).subspan(static_cast<size_t>(pos - m_windowStart));
    }

    // Whether a span from At(pos, ...) reaches the end of the data.
    bool ReachesEnd(uint64_t pos, std::span<const uint8_t> span) const { return pos + span.size() >= m_size; }

private:
    TStream &m_stream;
    uint64_t m_start;
    uint64_t m_size;
    uint64_t m_windowStart = 0;
    std::vector<uint8_t> m_window;
    std::span<const uint8_t> m_memory;
};

// The rule on frame data offsets that the file test and the reader share: a
// file whose frames all point outside it is not a sprite (a real one has
// frame data, or frames without any, offset 0, only).
struct TTSOffsetScan {
    uint64_t TableEnd; // file offset of the frame data
    uint64_t FileSize;
    bool AnyData = false;
    bool AnyValid = false;

    TTSOffsetScan(uint64_t tableEnd, uint64_t fileSize) : TableEnd(tableEnd), FileSize(fileSize) {}
    bool Valid(uint32_t offset) const { return offset >= TableEnd && offset < FileSize; }
    // Takes whole frame headers.
    void Add(std::span<const uint8_t> headers)
    {
        for (size_t at = 0; at + TSFrameHeaderSize <= headers.size(); at += TSFrameHeaderSize) {
            const uint32_t offset = GetU32(headers.data() + at + TSFrameAt::Offset);
            AnyData = AnyData || offset != 0;
            AnyValid = AnyValid || Valid(offset);
        }
    }
    bool Accepts() const { return AnyValid || !AnyData; }
};

} // namespace

bool IsTSSHP(TStream &stream)
{
    stream.Seek(0);
    uint8_t bytes[TSHeaderSize];
    if (stream.Read(bytes, sizeof bytes) != sizeof bytes)
        return false;
    const TTSHeader header = ParseTSHeader(bytes);
    if (header.Zero != 0 || header.Width == 0 || header.Height == 0 || header.Count == 0)
        return false;
    const uint64_t size = stream.Size();
    const uint64_t tableEnd = TSHeaderSize + uint64_t(header.Count) * TSFrameHeaderSize;
    if (size < tableEnd)
        return false;
    // The reader's rule: some frame has data inside the file, or none has
    // any. Real files have data in their first frames, so this reads little.
    TTSOffsetScan scan(tableEnd, size);
    uint8_t chunk[64 * TSFrameHeaderSize];
    for (size_t done = 0; done < header.Count && !scan.AnyValid;) {
        const size_t n = std::min<size_t>(header.Count - done, 64);
        if (stream.Read(chunk, n * TSFrameHeaderSize) != n * TSFrameHeaderSize)
            return false;
        scan.Add(std::span<const uint8_t>(chunk, n * TSFrameHeaderSize));
        done += n;
    }
    return scan.Accepts();
}

bool ReadTS(TStream &stream, const TLoadOptions &options, TLoadResult &result)
{
    TSHP sprite;
    sprite.SpriteType = stUnit;
    std::vector<TLoadWarning> &warnings = result.Warnings;
    auto Warn = [&](int frame, std::string what, uint64_t offset) {
        warnings.push_back(TLoadWarning{frame, std::move(what), offset});
    };
    const uint64_t base = stream.Position();
    uint8_t header[TSHeaderSize];
    if (stream.Read(header, sizeof header) != sizeof header)
        return false;
    const TTSHeader fileHeader = ParseTSHeader(header);
    const uint16_t zero = fileHeader.Zero, width = fileHeader.Width, height = fileHeader.Height,
                   count = fileHeader.Count;
    if (zero != 0 || width == 0 || height == 0 || count == 0) {
        if (zero == 0 && count == 1) {
            sprite.Frames.assign(1, TSHPFrame{});
            result.Sprite = std::move(sprite);
            return true;
        }
        return false;
    }
    // The file must hold its own header table (the rule of IsTSSHP); anything
    // shorter is not a TS/RA2 file, whatever its header claims.
    const uint64_t streamSize = stream.Size();
    const uint64_t fileSize = streamSize > base ? streamSize - base : 0;
    const uint64_t tableEnd = TSHeaderSize + uint64_t(count) * TSFrameHeaderSize; // file offset of the data
    if (fileSize < tableEnd)
        return false;
    // Every header is read, also for a one-frame load, so that both loads
    // accept and refuse the same files.
    std::vector<uint8_t> headers(static_cast<size_t>(count) * TSFrameHeaderSize);
    if (stream.Read(headers.data(), headers.size()) != headers.size())
        return false;
    // A frame's data must start inside the file's data: past the header table
    // and before the end of the file; and some frame's must, unless no frame
    // has any.
    TTSOffsetScan scan(tableEnd, fileSize);
    scan.Add(headers);
    if (!scan.Accepts())
        return false;
    auto validOffset = [&](uint32_t offset) { return scan.Valid(offset); };

    sprite.Game = TS;
    sprite.Width = width;
    sprite.Height = height;
    const int32_t Width = width, Height = height;
    size_t framesToLoad = count, headersToRead = count;
    if (options.OneFrame) {
        sprite.GuessSpriteType(count);
        if ((sprite.SpriteType == stAnimation && count % 2 == 0) || sprite.HasShadowFrames()) {
            framesToLoad = 2;
        } else {
            framesToLoad = 1;
            headersToRead = 1;
        }
    }
    auto headerIndex = [&](size_t i) { return (options.OneFrame && framesToLoad == 2 && i == 1) ? count / 2 : i; };
    auto headerOf = [&](size_t i) { return ParseTSFrameHeader(TSFrameHeaderBytes(headers, headerIndex(i))); };
    auto headerAt = [&](size_t i) { return TSHeaderSize + headerIndex(i) * TSFrameHeaderSize; };

    // The rows of a frame's (clipped) box that the bytes from its data to the
    // end of the file can describe: raw rows are the box's width each (the
    // last only the clipped width), compressed rows at least their two-byte
    // length. A box is only given the pixels of these rows, so that a few
    // bytes claiming a huge box cost what they can hold, not what they claim;
    // the rows past them would be left transparent anyway.
    const auto describableRows = [&](const TTSFrameHeader &h, int clippedWidth, int clippedHeight) {
        const uint64_t left = fileSize - h.Offset;
        uint64_t rows = 0;
        if ((h.Flags & TSFlagCompressed) != 0)
            rows = left / 2;
        else if (clippedWidth == 0 || h.Width == 0)
            rows = uint64_t(clippedHeight);
        else
            rows = (left + h.Width - 1) / h.Width; // a row cut short still has pixels
        return static_cast<int>(std::min<uint64_t>(rows, uint64_t(clippedHeight)));
    };

    // Only frames with data get pixels, as many as their (clipped) boxes
    // hold; refuse before allocating anything.
    uint64_t boxPixels = 0;
    uint64_t largestBox = 0;
    uint64_t withPixels = 0;
    for (size_t i = 0; i < framesToLoad; ++i) {
        const TTSFrameHeader h = headerOf(i);
        if (!validOffset(h.Offset))
            continue;
        const int clippedWidth = std::min<int>(h.Width, Width - std::min<int>(h.X, Width));
        const uint64_t w = clippedWidth;
        const uint64_t hh =
            describableRows(h, clippedWidth, std::min<int>(h.Height, Height - std::min<int>(h.Y, Height)));
        boxPixels += w * hh;
        largestBox = std::max(largestBox, w * hh);
        ++withPixels;
    }
    if (boxPixels > options.PixelMemoryLimit)
        throw EMemoryLimit("The TS/RA2 frames: " + std::to_string(withPixels) + " frames of up to " +
                           std::to_string(largestBox) + " pixels need more than the limit of " +
                           std::to_string(options.PixelMemoryLimit >> 20) + " MiB of pixel memory");
    ReserveLoadMemory(options, boxPixels, framesToLoad, Width, Height, result, "The TS/RA2 frames");

    const uint64_t dataStart = base + tableEnd;
    TDataWindow data(stream, dataStart, fileSize - tableEnd);
    const uint64_t relative = tableEnd; // file offset of data position 0

    sprite.Frames.assign(framesToLoad, TSHPFrame{});
    for (size_t i = 0; i < framesToLoad; ++i) {
        const TTSFrameHeader h = headerOf(i);
        TSHPFrame &frame = sprite.Frames[i];
        const int f = static_cast<int>(i);
        const uint32_t offset = h.Offset;
        if (offset == 0)
            continue;
        if (!validOffset(offset)) {
            // Treated as a frame without data: no canvas, no box.
            Warn(f,
                 "frame data offset " + std::to_string(offset) +
                     (offset < tableEnd ? " lies inside the header table" : " lies past the end of the file") +
                     "; the frame is left empty",
                 headerAt(i) + TSFrameAt::Offset);
            continue;
        }
        const int x = h.X, y = h.Y, boxWidth = h.Width, boxHeight = h.Height;
        // A box reaching outside the canvas is clipped to it.
        frame.X = static_cast<uint16_t>(std::min(x, Width));
        frame.Y = static_cast<uint16_t>(std::min(y, Height));
        frame.Width = static_cast<uint16_t>(std::min(boxWidth, Width - frame.X));
        frame.Height = static_cast<uint16_t>(std::min(boxHeight, Height - frame.Y));
        if (frame.X != x || frame.Y != y || frame.Width != boxWidth || frame.Height != boxHeight)
            Warn(f,
                 "box " + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(boxWidth) + " x " +
                     std::to_string(boxHeight) + " reaches outside the canvas; it is clipped to it",
                 headerAt(i));
        frame.Present = true;
        if (options.HeadersOnly)
            continue; // the box stores nothing: all 0
        const int rowsHeld = describableRows(h, frame.Width, frame.Height);
        const bool cut = rowsHeld < frame.Height;
        frame.Height = static_cast<uint16_t>(rowsHeld);
        const uint64_t pos = offset - relative;
        const bool compressed = (h.Flags & TSFlagCompressed) != 0;
        if (!compressed && !cut && frame.Width == boxWidth) {
            // Whole rows stored as they are: when the data holds them all,
            // the box is one copy of it, without a zero fill first.
            const size_t area = frame.Area();
            const std::span<const uint8_t> rows = data.At(pos, area);
            if (rows.size() >= area) {
                frame.Pixels.assign(rows.begin(), rows.begin() + static_cast<ptrdiff_t>(area));
                continue;
            }
        }
        frame.Pixels.assign(frame.Area(), 0);
        // Compressed rows are rarely longer than two bytes a pixel plus the
        // length field; should they be, the window grows and the frame is
        // decoded again, which writes the same pixels over again.
        uint64_t want = compressed ? uint64_t(frame.Height) * (2 + 2 * uint64_t(boxWidth))
                                   : RawRowsExtent(boxWidth, frame.Width, frame.Height);
        TRowDamage damage;
        for (;;) {
            const std::span<const uint8_t> rows = data.At(pos, want);
            damage = TRowDamage{};
            const bool complete =
                compressed ? DecodeCompressedRows(rows, frame.Pixels.data(), frame.Width, boxWidth, frame.Width,
                                                  frame.Height, damage)
                           : DecodeRawRows(rows, frame.Pixels.data(), frame.Width, boxWidth, frame.Width, frame.Height);
            if (complete || data.ReachesEnd(pos, rows)) {
                if (!complete || cut)
                    Warn(f,
                         cut ? "frame data ends before its rows do; the box is cut to the " + std::to_string(rowsHeld) +
                                   " rows it can hold, the rest of the frame is transparent"
                             : std::string("frame data ends before its rows do; the rest of the frame is left "
                                           "transparent"),
                         base + offset);
                break;
            }
            want = std::max<uint64_t>(2 * rows.size(), 1);
        }
        if (damage.ShortRow >= 0)
            Warn(f,
                 "row " + std::to_string(damage.ShortRow) +
                     " has a line length below 2; it and the rows after it are left transparent",
                 base + offset + damage.ShortRowAt);
        if (damage.LongRow >= 0)
            Warn(f,
                 "row " + std::to_string(damage.LongRow) + " holds more pixels than the box is wide; they are dropped",
                 base + offset + damage.LongRowAt);
    }

    if (options.KeepHeaders) {
        result.RawHeader.assign(header, header + TSHeaderSize);
        PutU16(result.RawHeader.data() + TSHeaderAt::Count,
               static_cast<uint16_t>(options.OneFrame ? framesToLoad : count));
        headers.resize(headersToRead * TSFrameHeaderSize);
        result.RawFrameHeaders = std::move(headers);
    }
    result.Sprite = std::move(sprite);
    ReadExtra(stream, result);
    return true;
}

} // namespace korvane
