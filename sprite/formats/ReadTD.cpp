// SPDX-License-Identifier: MIT
// The TD/RA1 layout: its file test, LCW key frames and XOR-delta frames.
#include "ByteOrder.h"
#include "Codecs.h"
#include "Detect.h"
#include "Errors.h"
#include "LayoutTD.h"
#include "Load.h"
#include "SHP.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace korvane {

namespace {

// Copies n bytes between buffers that do not overlap, with fixed-size moves
// (two of them overlapping each other where n is not a multiple), which for
// the few bytes of most commands beats a call of memcpy.
inline void CopyDisjoint(uint8_t *d, const uint8_t *s, size_t n)
{
    if (n >= 16) {
        for (size_t k = 0; k + 16 <= n; k += 16)
            std::memcpy(d + k, s + k, 16);
        std::memcpy(d + n - 16, s + n - 16, 16);
    } else if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else {
        for (size_t k = 0; k < n; ++k)
            d[k] = s[k];
    }
}

// Copies count bytes from destination + from to destination + out as if one
// byte at a time, so that a source overlapping the output repeats a pattern;
// in bulk wherever that gives the same bytes.
void ForwardCopy(uint8_t *destination, size_t from, size_t out, size_t count)
{
    if (from + count <= out || from >= out + count) {
        // Apart: however the bytes are moved, each is read before any write
        // could reach it.
        if (count <= 64)
            CopyDisjoint(destination + out, destination + from, count);
        else
            std::memcpy(destination + out, destination + from, count);
        return;
    }
    if (count <= 16) {
        // Short and overlapping: the definition itself.
        for (size_t k = 0; k < count; ++k)
            destination[out + k] = destination[from + k];
        return;
    }
    if (from >= out) {
        // The source never reads a byte this copy has written.
        std::memmove(destination + out, destination + from, count);
        return;
    }
    if (out - from == 1) {
        std::memset(destination + out, destination[from], count);
        return;
    }
    // A pattern of period out - from: every chunk copies what is already
    // there, doubling the copied stretch each time.
    while (count > 0) {
        const size_t chunk = std::min(count, out - from);
        std::memcpy(destination + out, destination + from, chunk);
        out += chunk;
        count -= chunk;
    }
}

// Whether one of the offset entries has a known format and data inside the
// file (past the table of entries that ends at tableEnd, before fileSize): a
// file without such a frame is not a sprite.
bool HasTDFrameData(std::span<const uint8_t> entries, uint64_t tableEnd, uint64_t fileSize)
{
    for (size_t at = 0; at + TDEntrySize <= entries.size(); at += TDEntrySize) {
        const TTDEntry entry = ParseTDEntry(entries.subspan(at, TDEntrySize));
        const bool known = entry.Format == tdKey || entry.Format == tdDeltaKey || entry.Format == tdDeltaPrevious;
        if (known && entry.Offset >= tableEnd && entry.Offset < fileSize)
            return true;
    }
    return false;
}

} // namespace

bool IsTDSHP(TStream &stream)
{
    stream.Seek(0);
    uint8_t bytes[TDHeaderSize];
    if (stream.Read(bytes, sizeof bytes) != sizeof bytes)
        return false;
    const TTDHeader header = ParseTDHeader(bytes);
    if (header.Count == 0 || header.Width == 0 || header.Height == 0)
        return false;
    // The entry after the last frame's, or the one after that, holds the file size.
    const uint64_t size = stream.Size();
    if (size - TDHeaderSize < (uint64_t(header.Count) + 2) * TDEntrySize)
        return false;
    stream.Seek(TDHeaderSize + uint64_t(header.Count) * TDEntrySize);
    uint8_t entries[2 * TDEntrySize];
    if (stream.Read(entries, sizeof entries) != sizeof entries)
        return false;
    if (ParseTDEntry(TDEntryBytes(entries, 0)).Offset != size && ParseTDEntry(TDEntryBytes(entries, 1)).Offset != size)
        return false;
    // The reader's rule: some frame has a known format and data inside the
    // file. Real files have it in their first frame, so this reads little.
    stream.Seek(TDHeaderSize);
    const uint64_t tableEnd = TDHeaderSize + uint64_t(header.Count) * TDEntrySize;
    uint8_t chunk[64 * TDEntrySize];
    for (size_t done = 0; done < header.Count;) {
        const size_t n = std::min<size_t>(header.Count - done, 64);
        if (stream.Read(chunk, n * TDEntrySize) != n * TDEntrySize)
            return false;
        if (HasTDFrameData(std::span<const uint8_t>(chunk, n * TDEntrySize), tableEnd, size))
            return true;
        done += n;
    }
    return false;
}

namespace {

// The LCW commands, written once for the decoder and for the measuring pass.
// With Write the commands make their bytes in destination; without it only
// the positions are followed and destination is not used: every stop depends
// on the commands and on how much was written, never on what, so both walks
// stop at the same place. Every command checks that its bytes are there
// before it reads them; input that ends inside a command ends the frame.
// reach (measuring only) receives the end of every byte the commands read
// or write.
template <bool Write> size_t WalkLCW(std::span<const uint8_t> source, uint8_t *destination, size_t limit, size_t *reach)
{
    const uint8_t *in = source.data();
    const uint8_t *const end = in + source.size();
    size_t out = 0, touched = 0;
    while (out < limit && in < end) {
        const uint8_t command = *in++;
        const auto left = static_cast<size_t>(end - in);
        if ((command & 0x80) == 0) {
            // Relative copy of 3 to 10 bytes: the source lies behind the
            // output, so it never reaches the limit.
            if (left < 1)
                break;
            const size_t distance = (size_t(command & 0x0F) << 8) | *in++;
            if (distance > out)
                break;
            const size_t n = std::min<size_t>(((command >> 4) & 0x07) + 3, limit - out);
            if constexpr (Write) {
                uint8_t *d = destination + out;
                const uint8_t *from = d - distance;
                if (distance >= n) {
                    CopyDisjoint(d, from, n);
                } else {
                    for (size_t k = 0; k < n; ++k) // a pattern of period distance
                        d[k] = from[k];
                }
            }
            out += n;
        } else if ((command & 0x40) == 0) {
            // Literal bytes.
            const size_t count = command & 0x3F;
            if (count == 0)
                break; // end of data
            const size_t there = std::min(count, left);
            const size_t n = std::min(there, limit - out);
            if constexpr (Write)
                CopyDisjoint(destination + out, in, n);
            out += n;
            in += there;
            if (there < count)
                break;
        } else if (command == 0xFE) {
            // A run of one value.
            if (left < 3)
                break;
            const size_t n = std::min<size_t>(GetU16(in), limit - out);
            if constexpr (Write)
                std::memset(destination + out, in[2], n);
            in += 3;
            out += n;
        } else {
            // Copy from an absolute position, as if one byte at a time.
            // Writing stops at the limit; a source reaching the limit first
            // ends the frame.
            const bool isLong = command == 0xFF;
            if (left < (isLong ? 4u : 2u))
                break;
            const size_t count = isLong ? GetU16(in) : size_t(command & 0x3F) + 3;
            in += isLong ? 2 : 0;
            const size_t from = GetU16(in);
            in += 2;
            const size_t n = std::min(count, limit - out);
            if (n == 0)
                continue;
            if (from >= limit)
                break;
            const size_t m = std::min(n, limit - from);
            if constexpr (Write)
                ForwardCopy(destination, from, out, m);
            else
                touched = std::max(touched, from + m);
            out += m;
            if (m < n)
                break;
        }
    }
    if constexpr (!Write)
        *reach = std::max(touched, out);
    return out;
}

// How the XOR-delta walk treats the bytes: not at all (measuring), applied to
// a destination that already holds the reference (in place: unchanged
// stretches cost nothing), or reference XOR delta into another buffer.
enum class TXORWalk { Measure, InPlace, OutOfPlace };

// The XOR-delta commands, written once for the decoders and the measuring
// pass (see WalkLCW).
template <TXORWalk Mode>
size_t WalkXORDelta(std::span<const uint8_t> source, const uint8_t *reference, uint8_t *destination, size_t limit)
{
    constexpr bool Write = Mode != TXORWalk::Measure;
    const uint8_t *in = source.data();
    const uint8_t *const end = in + source.size();
    size_t out = 0;
    // Each helper works on its own index so that the loops need not assume
    // that writing a byte changes out.
    auto keep = [&](size_t count) {
        const size_t n = std::min(count, limit - out);
        if constexpr (Mode == TXORWalk::OutOfPlace)
            std::memcpy(destination + out, reference + out, n);
        out += n;
    };
    auto fill = [&](size_t count, uint8_t value) {
        const size_t start = out, n = std::min(count, limit - start);
        if constexpr (Write) {
            uint8_t *d = destination + start;
            const uint8_t *r = (Mode == TXORWalk::InPlace ? destination : reference) + start;
            for (size_t k = 0; k < n; ++k)
                d[k] = r[k] ^ value;
        }
        out = start + n;
    };
    // XORs the next count bytes of the data in; false when the data ends
    // before them (what there is is applied).
    auto xorBytes = [&](size_t count) {
        const size_t there = std::min(count, static_cast<size_t>(end - in));
        const size_t start = out, n = std::min(there, limit - start);
        if constexpr (Write) {
            uint8_t *d = destination + start;
            const uint8_t *r = (Mode == TXORWalk::InPlace ? destination : reference) + start;
            for (size_t k = 0; k < n; ++k)
                d[k] = r[k] ^ in[k];
        }
        in += there;
        out = start + n;
        return there == count;
    };
    while (out < limit && in < end) {
        const uint8_t command = *in++;
        if (command == 0x00) {
            // A run: count, value.
            if (end - in < 2)
                break;
            const size_t count = in[0];
            const uint8_t value = in[1];
            in += 2;
            fill(count, value);
        } else if (command < 0x80) {
            if (!xorBytes(command))
                break;
        } else if (command > 0x80) {
            keep(command - 0x80u);
        } else {
            // 0x80 and a little-endian word: 0 ends the data; otherwise a
            // long keep, XOR bytes or run.
            if (end - in < 2)
                break;
            const uint16_t word = GetU16(in);
            in += 2;
            if (word == 0)
                break;
            if ((word & 0x8000) == 0) {
                keep(word);
            } else if ((word & 0x4000) == 0) {
                if (!xorBytes(word & 0x3FFF))
                    break;
            } else {
                if (in == end)
                    break;
                fill(word & 0x3FFF, *in++);
            }
        }
    }
    return out;
}

} // namespace

size_t LCWDecode(std::span<const uint8_t> source, uint8_t *destination, size_t limit)
{
    return WalkLCW<true>(source, destination, limit, nullptr);
}

size_t XORDeltaDecode(std::span<const uint8_t> source, const uint8_t *reference, uint8_t *destination, size_t limit)
{
    return WalkXORDelta<TXORWalk::OutOfPlace>(source, reference, destination, limit);
}

TLCWExtent LCWExtent(std::span<const uint8_t> source, size_t limit)
{
    size_t touched = 0;
    const size_t written = WalkLCW<false>(source, nullptr, limit, &touched);
    return TLCWExtent{written, touched};
}

size_t XORDeltaExtent(std::span<const uint8_t> source, size_t limit)
{
    return WalkXORDelta<TXORWalk::Measure>(source, nullptr, nullptr, limit);
}

namespace {

// Canvases up to this many pixels are decoded in place of a zero-filled
// canvas; larger ones are measured first (LCWExtent, XORDeltaExtent) so that
// only the bytes the data makes are allocated.
constexpr size_t DirectDecodeCanvas = size_t(1) << 20;

// The canvas bytes a TD/RA1 frame stores: its Pixels when its box is the
// whole canvas; nothing (all 0) for a frame left empty.
std::span<const uint8_t> StoredCanvas(const TSHP &sprite, const TSHPFrame &frame)
{
    if (!frame.HasPixels() || frame.X != 0 || frame.Y != 0 || frame.Width != sprite.Width ||
        frame.Height != sprite.Height)
        return {};
    return frame.Pixels;
}

} // namespace

size_t DecodeTDFrame(TSHP &sprite, std::span<const uint8_t> data, int reference, int index)
{
    TSHPFrame &frame = sprite.GetFrame(index);
    const size_t limit = static_cast<size_t>(sprite.Width) * sprite.Height;
    frame.X = frame.Y = 0;
    frame.Width = static_cast<uint16_t>(sprite.Width);
    frame.Height = static_cast<uint16_t>(sprite.Height);
    frame.Present = true;
    // Only as many bytes as the data makes are kept (the rest of the canvas
    // is 0), so a tiny file of a huge canvas costs what it holds.
    if (limit <= DirectDecodeCanvas) {
        // A canvas of ordinary size is decoded straight into a zero-filled
        // canvas, without measuring the data first; a frame whose data stops
        // early gives its unused tail back.
        std::vector<uint8_t> pixels;
        size_t written = 0;
        if (reference < 0) {
            pixels.assign(limit, 0);
            written = LCWDecode(data, pixels.data(), limit);
        } else {
            // The reference's bytes, zeros after them: only the part the
            // reference does not store is filled.
            const std::span<const uint8_t> source = StoredCanvas(sprite, sprite.GetFrame(reference));
            pixels.reserve(limit);
            pixels.assign(source.begin(), source.begin() + static_cast<ptrdiff_t>(std::min(limit, source.size())));
            pixels.resize(limit, 0);
            written = WalkXORDelta<TXORWalk::InPlace>(data, pixels.data(), pixels.data(), limit);
        }
        if (written < limit) {
            pixels.resize(written);
            pixels.shrink_to_fit();
        }
        frame.Pixels = std::move(pixels);
        return written;
    }
    if (reference < 0) {
        const TLCWExtent extent = LCWExtent(data, limit);
        // At least one byte, so that the decoder never works on a null buffer.
        std::vector<uint8_t> pixels(std::max<size_t>(extent.Touched, 1), 0);
        const size_t written = LCWDecode(data, pixels.data(), limit);
        pixels.resize(written);
        frame.Pixels = std::move(pixels);
        return written;
    }
    // The delta starts from the reference and changes it in place; what the
    // data does not reach is 0, as with a zero-filled frame decoded out of
    // place.
    const size_t written = XORDeltaExtent(data, limit);
    const std::span<const uint8_t> source = StoredCanvas(sprite, sprite.GetFrame(reference));
    std::vector<uint8_t> pixels(written, 0);
    if (const size_t kept = std::min(written, source.size()); kept > 0)
        std::memcpy(pixels.data(), source.data(), kept);
    WalkXORDelta<TXORWalk::InPlace>(data, pixels.data(), pixels.data(), written);
    frame.Pixels = std::move(pixels);
    return written;
}

bool ReadTD(TStream &stream, const TLoadOptions &options, TLoadResult &result)
{
    TSHP sprite;
    sprite.SpriteType = stUnit;
    auto Warn = [&](int frame, std::string what, uint64_t offset) {
        result.Warnings.push_back(TLoadWarning{frame, std::move(what), offset});
    };
    const uint64_t base = stream.Position();
    uint8_t header[TDHeaderSize];
    if (stream.Read(header, sizeof header) != sizeof header)
        return false;
    const TTDHeader fileHeader = ParseTDHeader(header);
    const uint16_t count = fileHeader.Count, width = fileHeader.Width, height = fileHeader.Height;
    if (count == 0 || width == 0 || height == 0)
        return false;
    // The file must hold the offset entries of all its frames, which the
    // reader reads; anything shorter is not a TD/RA1 file, whatever its
    // header claims.
    const uint64_t streamSize = stream.Size();
    if (streamSize < base + TDHeaderSize || streamSize - base - TDHeaderSize < uint64_t(count) * TDEntrySize)
        return false;
    // Every entry is read, also for a one-frame load, so that both loads
    // accept and refuse the same files.
    std::vector<uint8_t> entries(static_cast<size_t>(count) * TDEntrySize);
    if (stream.Read(entries.data(), entries.size()) != entries.size())
        return false;
    // A file none of whose frames has a known format and data inside the file
    // is not a sprite: a real one has at least one such frame.
    if (!HasTDFrameData(entries, TDHeaderSize + uint64_t(count) * TDEntrySize, streamSize - base))
        return false;

    sprite.Game = TD;
    sprite.Width = width;
    sprite.Height = height;
    size_t frames = count;
    if (options.OneFrame) {
        sprite.GuessSpriteType(count);
        frames = 1;
    }
    // Refuse before anything is allocated. The frames are whole canvases; a
    // frame keeps only the pixels its data makes, but the file asks for them.
    CheckPixelMemory(frames, width, height, options.PixelMemoryLimit, "The TD/RA1 frames");
    ReserveLoadMemory(options, uint64_t(frames) * uint64_t(width) * uint64_t(height), frames, width, height, result,
                      "The TD/RA1 frames");
    entries.resize(frames * TDEntrySize);
    const uint64_t dataStart = base + TDHeaderSize + frames * TDEntrySize;
    stream.Seek(dataStart);
    // The frame data where the stream holds it in memory, a copy otherwise.
    std::vector<uint8_t> copy;
    std::span<const uint8_t> data;
    if (const std::span<const uint8_t> memory = stream.Memory(); memory.size() == streamSize) {
        data = memory.subspan(static_cast<size_t>(dataStart));
        stream.Seek(streamSize);
    } else {
        copy = stream.ReadRemainder();
        data = copy;
    }

    sprite.Frames.assign(frames, TSHPFrame{});
    const size_t canvas = static_cast<size_t>(width) * height;
    // For deltas against a key frame: the latest frame before f whose data
    // offset is the key's. The frames sorted by offset and index, made at
    // the first such delta, answer it with one binary search instead of a
    // backward search, which is quadratic in the count.
    std::vector<std::pair<uint32_t, int>> byOffset;
    auto latestWithOffset = [&](uint32_t keyOffset, int f) {
        if (byOffset.empty()) {
            byOffset.reserve(frames);
            for (size_t i = 0; i < frames; ++i)
                byOffset.emplace_back(ParseTDEntry(TDEntryBytes(entries, i)).Offset, static_cast<int>(i));
            std::sort(byOffset.begin(), byOffset.end());
        }
        const auto after = std::lower_bound(byOffset.begin(), byOffset.end(), std::make_pair(keyOffset, f));
        if (after == byOffset.begin() || std::prev(after)->first != keyOffset)
            return -1;
        return std::prev(after)->second;
    };
    for (size_t i = 0; i < frames; ++i) {
        TSHPFrame &frame = sprite.Frames[i];
        frame.Width = width;
        frame.Height = height;
        frame.Present = true;
        if (options.HeadersOnly)
            continue;
        const TTDEntry entry = ParseTDEntry(TDEntryBytes(entries, i));
        const uint32_t offset = entry.Offset;
        const int f = static_cast<int>(i);
        const uint64_t entryAt = TDHeaderSize + i * TDEntrySize;
        int reference = -1;
        switch (entry.Format) {
        case tdDeltaPrevious:
            reference = f - 1;
            if (reference < 0)
                Warn(f, "delta against the previous frame in the first frame; decoded as a key frame",
                     entryAt + TDEntryAt::Format);
            break;
        case tdDeltaKey: {
            if (const int key = latestWithOffset(entry.ReferenceOffset, f); key >= 0)
                reference = key;
            else
                Warn(f,
                     "delta against a key frame at offset " + std::to_string(entry.ReferenceOffset) +
                         " that no earlier frame has; decoded as a key frame",
                     entryAt + TDEntryAt::ReferenceOffset);
            break;
        }
        case tdKey:
            break;
        default:
            Warn(f, "unknown frame format " + std::to_string(entry.Format) + "; the frame is left empty",
                 entryAt + TDEntryAt::Format);
            frame.Width = frame.Height = 0;
            continue;
        }
        // A frame's data runs from its offset to the end of the file data:
        // LCW data can be longer than the frame it makes. Offsets outside the
        // data give an empty frame.
        const uint64_t relative = dataStart - base;
        std::span<const uint8_t> frameData;
        if (offset >= relative && offset - relative < data.size()) {
            frameData = data.subspan(offset - relative);
        } else {
            Warn(f,
                 "frame data offset " + std::to_string(offset) +
                     (offset < relative ? " lies inside the header table" : " lies past the end of the file") +
                     "; the frame is left transparent",
                 entryAt + TDEntryAt::Offset);
            continue;
        }
        const size_t made = DecodeTDFrame(sprite, frameData, reference, f);
        if (made < canvas)
            Warn(f,
                 std::string(reference < 0 ? "LCW" : "XOR delta") + " data stops after " + std::to_string(made) +
                     " of " + std::to_string(canvas) + " pixels; the rest of the frame is transparent",
                 base + offset);
    }

    result.Sprite = std::move(sprite);
    ReadExtra(stream, result);
    if (options.KeepHeaders) {
        result.RawHeader.assign(header, header + TDHeaderSize);
        if (options.OneFrame)
            PutU16(result.RawHeader.data() + TDHeaderAt::Count, 1);
        result.RawFrameHeaders = std::move(entries);
    }
    return true;
}

} // namespace korvane
