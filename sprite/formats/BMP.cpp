// SPDX-License-Identifier: MIT
#include "BMP.h"

#include "SHP.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace korvane {

namespace {

constexpr size_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12;
// Sixteen bytes reach exactly through the bit count: size 4, width 4, height 4, planes 2, bit
// count 2. ReadHeader can therefore read those fields without a further check once a header has at
// least this size.
constexpr uint32_t ShortestInfoHeaderSize = 16;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t CompressionNone = 0;
constexpr uint32_t CompressionRLE8 = 1;
constexpr int TableEntries = 256;

// A cursor over bytes whose failure state stays set: a read past the end
// gives 0 and marks it, so a header can be read field by field and checked
// once.
class TByteReader {
public:
    TByteReader(std::span<const uint8_t> bytes, size_t position) : m_bytes(bytes), m_pos(position)
    {
        // Starting exactly at the end is allowed and leaves nothing to read; starting beyond it
        // counts as a failure at once.
        if (m_pos > m_bytes.size())
            m_ok = false;
    }
    bool Ok() const { return m_ok; }
    size_t Position() const { return m_pos; }
    // Reports 0 after a failure, so Has() refuses any later read of a byte or more, even if bytes
    // remain.
    size_t Left() const { return m_ok ? m_bytes.size() - m_pos : 0; }
    // Compares with what is left instead of adding count to the position, so a huge count can't
    // wrap around and pass.
    bool Has(size_t count) const { return count <= Left(); }
    uint8_t U8()
    {
        if (!Has(1)) {
            m_ok = false;
            return 0;
        }
        return m_bytes[m_pos++];
    }
    uint16_t U16()
    {
        // The low byte is read in its own statement because C++ doesn't fix the order in which the
        // operands of | are evaluated; two calls in one expression could swap the bytes.
        const uint8_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }
    uint32_t U32()
    {
        const uint16_t lo = U16();
        return lo | (uint32_t(U16()) << 16);
    }
    const uint8_t *Take(size_t count)
    {
        // Takes all count bytes or none. The pointer leads into the caller's bytes and is valid
        // only as long as they are.
        if (!Has(count)) {
            m_ok = false;
            return nullptr;
        }
        const uint8_t *at = m_bytes.data() + m_pos;
        m_pos += count;
        return at;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_pos;
    bool m_ok = true;
};

// What the headers say, after the checks that need no pixel data.
struct THeader {
    // Sides are 64-bit so that the lowest 32-bit height, -2147483648, can be negated without
    // overflow. ReadBMP narrows them to int after its range check.
    int64_t Width = 0;
    int64_t Height = 0;
    bool TopDown = false;
    uint16_t BitCount = 0;
    uint32_t Compression = CompressionNone;
    size_t TableOffset = 0;
    size_t EntrySize = 4;
    // Entries that really lie between the table's start and the pixel data, which may be fewer
    // than the header claims.
    size_t Entries = 0;
    size_t DataOffset = 0;
};

[[noreturn]] void Fail(const std::string &reason)
{
    throw EImageError(reason);
}

std::string Num(uint64_t value)
{
    return std::to_string(value);
}

// Reads the file and information headers; false when the bit depth is not 8.
bool ReadHeader(std::span<const uint8_t> bytes, THeader &h)
{
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        Fail("It is not a BMP file (it does not begin with \"BM\").");
    // Starts at byte 10, where the pixel data offset stands, followed at byte 14 by the
    // information header's own size. The file size field before them is not looked at.
    TByteReader file(bytes, 10);
    const uint32_t dataOffset = file.U32();
    const uint32_t headerSize = file.U32();
    if (!file.Ok())
        Fail("The file ends inside the BMP file header.");
    if (headerSize != CoreHeaderSize && headerSize < ShortestInfoHeaderSize)
        Fail("The BMP information header has an unknown size of " + Num(headerSize) + " bytes.");
    // The two reads above succeeded, so there are at least 18 bytes and the subtraction can't
    // wrap. Passing this check puts the whole information header inside the bytes, which is why
    // the reads from info below need no Ok() test.
    if (headerSize > bytes.size() - FileHeaderSize)
        Fail("The file ends inside the BMP information header of " + Num(headerSize) + " bytes.");

    TByteReader info(bytes, FileHeaderSize + 4);
    uint32_t coloursUsed = 0;
    if (headerSize == CoreHeaderSize) {
        h.Width = info.U16();
        h.Height = info.U16();
        info.U16(); // planes
        h.BitCount = info.U16();
        h.EntrySize = 3;
    } else {
        h.Width = static_cast<int32_t>(info.U32());
        h.Height = static_cast<int32_t>(info.U32());
        info.U16(); // planes
        h.BitCount = info.U16();
        // Shorter (OS/2 2.x) headers leave out the fields at their end: they
        // are 0, as in the longer headers that do not use them.
        if (headerSize >= 20)
            h.Compression = info.U32();
        // The colour count occupies bytes 32 to 35 of the header, so a header must be at least 36
        // bytes long to hold it.
        if (headerSize >= 36) {
            info.U32(); // image size
            info.U32(); // horizontal resolution
            info.U32(); // vertical resolution
            coloursUsed = info.U32();
        }
        h.EntrySize = 4;
    }
    if (h.Height < 0) {
        h.TopDown = true;
        h.Height = -h.Height;
    }
    // Comes before the checks on size, compression and palette, so a bitmap of another depth gives
    // false instead of an error about those fields. The table and data offsets in h are not set in
    // that case.
    if (h.BitCount != 8)
        return false;
    if (h.Width <= 0 || h.Height <= 0)
        Fail("The bitmap has no pixels (" + std::to_string(h.Width) + " x " + std::to_string(h.Height) + ").");
    if (h.Compression != CompressionNone && h.Compression != CompressionRLE8)
        Fail("The 8-bit bitmap uses compression " + Num(h.Compression) + "; only none and RLE8 are supported.");
    if (coloursUsed > TableEntries)
        Fail("The colour table claims " + Num(coloursUsed) + " entries; an 8-bit bitmap has at most 256.");

    h.TableOffset = FileHeaderSize + headerSize;
    // A count of 0 stands for the full 256. With a 40-byte header and no data offset given, the
    // pixels are then taken to start at 14 + 40 + 256 * 4 = 1078.
    const size_t claimed = coloursUsed != 0 ? coloursUsed : TableEntries;
    // An offset of 0 (left out by some writers) means the pixels follow the table.
    h.DataOffset = dataOffset != 0 ? dataOffset : h.TableOffset + claimed * h.EntrySize;
    if (h.DataOffset < h.TableOffset)
        Fail("The pixel data offset " + Num(dataOffset) + " lies inside the headers.");
    // An offset equal to the file's size passes here. An uncompressed bitmap is then refused by
    // ReadBMP's length check, while RLE8 data simply decodes nothing.
    if (h.DataOffset > bytes.size())
        Fail("The pixel data offset " + Num(h.DataOffset) + " lies past the end of the file (" + Num(bytes.size()) +
             " bytes).");
    // A table cut short by the pixel data keeps the entries that fit.
    h.Entries = std::min(claimed, (h.DataOffset - h.TableOffset) / h.EntrySize);
    return true;
}

void ReadColourTable(std::span<const uint8_t> bytes, const THeader &h, TBitmap8 &bitmap)
{
    // Indexes beyond the entries in the file stay black. For example, a table at 54 with pixels at
    // 118 has room for 64 / 4 = 16 entries, so 16 to 255 keep 0.
    bitmap.Colours.fill(0);
    for (size_t i = 0; i < h.Entries; ++i) {
        // Needs no bounds check: ReadHeader limited Entries to what fits before DataOffset, which
        // is itself within the bytes. The file stores blue, green, red, and the result is
        // 0x00RRGGBB; a fourth byte is ignored.
        const uint8_t *entry = bytes.data() + h.TableOffset + i * h.EntrySize;
        bitmap.Colours[i] = (uint32_t(entry[2]) << 16) | (uint32_t(entry[1]) << 8) | entry[0];
    }
}

void ReadUncompressed(std::span<const uint8_t> bytes, const THeader &h, TBitmap8 &bitmap)
{
    const auto width = static_cast<size_t>(h.Width);
    // Rows are padded to a multiple of 4 bytes, so a width of 5 gives a stride of 8. ReadBMP has
    // already checked that the rows are present, and copying just width bytes lets the last one
    // lack its padding.
    const size_t stride = (width + 3) & ~size_t(3);
    for (int64_t r = 0; r < h.Height; ++r) {
        const int64_t y = h.TopDown ? r : h.Height - 1 - r;
        std::memcpy(bitmap.Row(static_cast<int>(y)), bytes.data() + h.DataOffset + static_cast<size_t>(r) * stride,
                    width);
    }
}

void ReadRLE8(std::span<const uint8_t> bytes, const THeader &h, TBitmap8 &bitmap)
{
    TByteReader data(bytes, h.DataOffset);
    const int64_t width = h.Width, height = h.Height;
    int64_t x = 0, r = 0; // r counts rows in the order they are stored
    // Valid only while r < height. The loop condition ensures this before each code, and a code
    // that changes r draws nothing afterwards.
    auto row = [&]() { return bitmap.Row(static_cast<int>(h.TopDown ? r : height - 1 - r)); };
    // Data that stops without an end code is accepted, and the pixels decoded so far are kept. A
    // move code can carry r past the last row, which also ends the loop.
    while (r < height && data.Has(2)) {
        const uint8_t count = data.U8();
        const uint8_t value = data.U8();
        if (count > 0) {
            // A run is cut at the right edge and doesn't continue on the next row. At x = 6 in a
            // row of 8, a run of 5 fills pixels 6 and 7, then x becomes 11 and later runs draw
            // nothing until the row ends.
            const int64_t end = std::min(x + count, width);
            if (x < end)
                std::memset(row() + x, value, static_cast<size_t>(end - x));
            x += count;
            continue;
        }
        if (value == 0) { // end of row
            x = 0;
            ++r;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // move right and down
            if (!data.Has(2))
                Fail("The RLE8 pixel data ends inside a move code.");
            x += data.U8();
            r += data.U8();
        } else { // value literal pixels, padded to an even count
            // Three literal pixels take 4 bytes in the data. The padding byte must be consumed
            // too, or the next code would be read one byte early, but x advances by the 3 pixels
            // alone.
            const size_t stored = value + (value & 1u);
            const uint8_t *literal = data.Take(stored);
            if (!literal)
                Fail("The RLE8 pixel data ends inside a run of " + Num(value) + " literal pixels.");
            const int64_t end = std::min(x + value, width);
            if (x < end)
                std::memcpy(row() + x, literal, static_cast<size_t>(end - x));
            x += value;
        }
    }
}

// Named apart from the other readers' helpers: a unity build compiles them as one file.
void AddU16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void AddU32(std::vector<uint8_t> &out, uint32_t v)
{
    AddU16(out, v & 0xFFFFu);
    AddU16(out, v >> 16);
}

} // namespace

bool ReadBMP(std::span<const uint8_t> bytes, TBitmap8 &bitmap, uint64_t pixelLimit)
{
    THeader h;
    if (!ReadHeader(bytes, h))
        return false;
    const uint64_t pixels = uint64_t(h.Width) * uint64_t(h.Height);
    // Tested before SetSize, so a small file can't claim a huge picture. The height has its own
    // test because a negated one can reach 2147483648, one more than an int holds, even when the
    // pixel limit would allow it.
    if (pixels > pixelLimit || h.Height > std::numeric_limits<int>::max())
        throw EMemoryLimit("The bitmap of " + Num(uint64_t(h.Width)) + " x " + Num(uint64_t(h.Height)) +
                           " pixels would need more than the limit of " + Num(pixelLimit) + " bytes.");
    if (h.Compression == CompressionNone) {
        // Every row but the last must be there with its padding.
        const uint64_t stride = (uint64_t(h.Width) + 3) & ~uint64_t(3);
        // For 5 x 3 pixels this is 8 * 2 + 5 = 21 bytes. RLE8 has no such length to check in
        // advance; ReadRLE8 checks its data as it goes.
        const uint64_t needed = stride * uint64_t(h.Height - 1) + uint64_t(h.Width);
        if (needed > bytes.size() - h.DataOffset)
            Fail("The pixel data is cut short: " + Num(needed) + " bytes are needed, " +
                 Num(bytes.size() - h.DataOffset) + " are there.");
    }
    // Decodes into a local bitmap, so the caller's one is unchanged when a read fails or returns
    // false.
    TBitmap8 result;
    result.SetSize(static_cast<int>(h.Width), static_cast<int>(h.Height));
    ReadColourTable(bytes, h, result);
    if (h.Compression == CompressionNone)
        ReadUncompressed(bytes, h, result);
    else
        ReadRLE8(bytes, h, result);
    bitmap = std::move(result);
    return true;
}

void WriteBMP(const TBitmap8 &bitmap, TStream &stream)
{
    // This check and the size check below come before the first write, so a refused bitmap leaves
    // the stream untouched.
    if (bitmap.Width <= 0 || bitmap.Height <= 0 ||
        bitmap.Data.size() != static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height))
        throw ESpriteError("A bitmap without pixels cannot be written as a BMP file.");
    const uint64_t stride = (uint64_t(bitmap.Width) + 3) & ~uint64_t(3);
    const uint64_t imageSize = stride * uint64_t(bitmap.Height);
    constexpr uint32_t dataOffset = FileHeaderSize + InfoHeaderSize + size_t(TableEntries) * 4;
    // The file size field has 32 bits and must hold headers, table and padded rows together. The
    // sum is made in 64 bits, so it can't wrap before the comparison.
    if (imageSize + dataOffset > 0xFFFFFFFFu || bitmap.Width > std::numeric_limits<int32_t>::max())
        throw ESpriteError("A bitmap of " + Num(uint64_t(bitmap.Width)) + " x " + Num(uint64_t(bitmap.Height)) +
                           " pixels is too large for a BMP file.");

    std::vector<uint8_t> head;
    head.reserve(dataOffset);
    head.push_back('B');
    head.push_back('M');
    AddU32(head, static_cast<uint32_t>(dataOffset + imageSize));
    AddU32(head, 0); // reserved
    AddU32(head, dataOffset);
    AddU32(head, InfoHeaderSize);
    AddU32(head, static_cast<uint32_t>(bitmap.Width));
    AddU32(head, static_cast<uint32_t>(bitmap.Height)); // positive: rows bottom-up
    AddU16(head, 1);                                    // planes
    AddU16(head, 8);                                    // bits a pixel
    AddU32(head, CompressionNone);
    AddU32(head, static_cast<uint32_t>(imageSize));
    AddU32(head, 0); // horizontal resolution
    AddU32(head, 0); // vertical resolution
    AddU32(head, TableEntries);
    AddU32(head, 0); // important colours: all
    for (const uint32_t colour : bitmap.Colours) {
        head.push_back(static_cast<uint8_t>(colour));
        head.push_back(static_cast<uint8_t>(colour >> 8));
        head.push_back(static_cast<uint8_t>(colour >> 16));
        head.push_back(255);
    }
    stream.Write(head.data(), head.size());

    // One buffer serves all the rows. The copy overwrites the first Width bytes, so the padding at
    // its end stays 0.
    std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
    // Runs from the last row to the first, as the positive height in the header promises.
    for (int y = bitmap.Height - 1; y >= 0; --y) {
        std::memcpy(row.data(), bitmap.Row(y), static_cast<size_t>(bitmap.Width));
        stream.Write(row.data(), row.size());
    }
}

} // namespace korvane
