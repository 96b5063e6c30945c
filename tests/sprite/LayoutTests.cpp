// SPDX-License-Identifier: MIT
// The layout headers: field offsets against hand-built bytes, and headers
// stored and parsed back.
#include "LayoutTD.h"
#include "LayoutTS.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// One field of a record: where the layout says it lies, where the file format
// puts it, how many bytes it has, and how to read it from a parsed record.
template <typename Record> struct TFieldCase {
    // Shown through the trace and in the failure text, so a failed check tells both which field
    // was set and which field read wrong.
    std::string Name;
    // Only compared with At. The test bytes are not placed by it, so a wrong constant cannot hide
    // behind a parser that uses the same constant.
    size_t DeclaredAt;
    // Written as a plain number in the tables below, independent of the layout headers; At + Size
    // must not pass the record size, because the bytes are written without a range check.
    size_t At;
    // From 1 to 4. The tables use 3 for the 24-bit offsets.
    size_t Size;
    // Widens the field to 32 bits, so that fields of every size compare with the same kind of
    // value.
    std::function<uint32_t(const Record &)> Read;
};

// For every field: bytes of zeros with one distinctive value at the field's
// place in the file format parse to a record with that value in that field
// and zero in every other field.
template <typename Record, typename Parse>
void CheckFields(const std::vector<TFieldCase<Record>> &cases, size_t recordSize, Parse parse)
{
    for (const TFieldCase<Record> &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.DeclaredAt, c.At);
        // The bytes within each pattern differ and the highest bit is set, so swapped bytes, a cut
        // value or a sign extension all show. A 2-byte field read as signed would widen to
        // 0xFFFFB1C2 instead of 0xB1C2.
        const uint32_t value = c.Size == 1 ? 0xA7u : c.Size == 2 ? 0xB1C2u : c.Size == 3 ? 0xD3E4F5u : 0x8192A3B4u;
        std::vector<uint8_t> bytes(recordSize, 0);
        // The lowest byte goes first: a 3-byte field at 4 gets F5, E4, D3 in bytes 4, 5 and 6.
        for (size_t k = 0; k < c.Size; ++k)
            bytes[c.At + k] = static_cast<uint8_t>(value >> (8 * k));
        const Record record = parse(bytes);
        // Comparing addresses finds the field under test, which works because both loops refer to
        // elements of the same vector. The zero check on the others catches a parser that reads a
        // field too wide or from a neighbour's place.
        for (const TFieldCase<Record> &other : cases)
            EXPECT_EQ(other.Read(record), &other == &c ? value : 0u) << other.Name;
    }
}

} // namespace

TEST(LayoutTS, Sizes)
{
    EXPECT_EQ(TSHeaderSize, 8u);
    EXPECT_EQ(TSFrameHeaderSize, 24u);
    // The two flags are separate bits, so a frame can carry both; the store test below relies on
    // that.
    EXPECT_EQ(TSFlagTransparent, 1);
    EXPECT_EQ(TSFlagCompressed, 2);
    EXPECT_EQ(ExtraBlockSize, 778u);
}

TEST(LayoutTS, HeaderFieldsLieWhereTheFormatPutsThem)
{
    using R = TTSHeader;
    // Four fields of 2 bytes fill the 8 bytes with no gap, so each byte of the header is set by
    // exactly one case.
    CheckFields<R>({{"zero", TSHeaderAt::Zero, 0, 2, [](const R &h) { return uint32_t(h.Zero); }},
                    {"width", TSHeaderAt::Width, 2, 2, [](const R &h) { return uint32_t(h.Width); }},
                    {"height", TSHeaderAt::Height, 4, 2, [](const R &h) { return uint32_t(h.Height); }},
                    {"count", TSHeaderAt::Count, 6, 2, [](const R &h) { return uint32_t(h.Count); }}},
                   TSHeaderSize, [](std::span<const uint8_t> b) { return ParseTSHeader(b); });
}

TEST(LayoutTS, FrameHeaderFieldsLieWhereTheFormatPutsThem)
{
    using R = TTSFrameHeader;
    // The radar colour has one declared offset but three one-byte cases, which pins the order
    // blue, green, red: exchanging two channels would leave the value in the wrong one. The twelve
    // cases together cover all 24 bytes.
    CheckFields<R>({{"x", TSFrameAt::X, 0, 2, [](const R &h) { return uint32_t(h.X); }},
                    {"y", TSFrameAt::Y, 2, 2, [](const R &h) { return uint32_t(h.Y); }},
                    {"width", TSFrameAt::Width, 4, 2, [](const R &h) { return uint32_t(h.Width); }},
                    {"height", TSFrameAt::Height, 6, 2, [](const R &h) { return uint32_t(h.Height); }},
                    {"flags", TSFrameAt::Flags, 8, 2, [](const R &h) { return uint32_t(h.Flags); }},
                    {"reserved 10", TSFrameAt::Reserved10, 10, 2, [](const R &h) { return uint32_t(h.Reserved10); }},
                    {"radar blue", TSFrameAt::Radar, 12, 1, [](const R &h) { return uint32_t(h.Radar.B); }},
                    {"radar green", TSFrameAt::Radar + 1, 13, 1, [](const R &h) { return uint32_t(h.Radar.G); }},
                    {"radar red", TSFrameAt::Radar + 2, 14, 1, [](const R &h) { return uint32_t(h.Radar.R); }},
                    {"reserved 15", TSFrameAt::Reserved15, 15, 1, [](const R &h) { return uint32_t(h.Reserved15); }},
                    {"reserved 16", TSFrameAt::Reserved16, 16, 4, [](const R &h) { return h.Reserved16; }},
                    {"offset", TSFrameAt::Offset, 20, 4, [](const R &h) { return h.Offset; }}},
                   TSFrameHeaderSize, [](std::span<const uint8_t> b) { return ParseTSFrameHeader(b); });
}

TEST(LayoutTS, HeadersStoreTheBytesOfTheFormatAndParseBack)
{
    const TTSHeader header{0, 640, 480, 0x1234};
    // Filled with 0xEE rather than 0, so a byte that the store skips stays visible, even in the
    // field whose value is 0.
    std::vector<uint8_t> bytes(TSHeaderSize, 0xEE);
    StoreTSHeader(header, bytes);
    EXPECT_EQ(bytes, TBytes().U16(0).U16(640).U16(480).U16(0x1234).Data());
    EXPECT_EQ(ParseTSHeader(bytes), header);

    TTSFrameHeader frame;
    frame.X = 1;
    frame.Y = 2;
    frame.Width = 300;
    frame.Height = 400;
    // 0x10 is neither of the named flags. 1 | 2 | 0x10 gives 0x13, and the whole value must come
    // through the store and the parse, not just the named bits.
    frame.Flags = TSFlagTransparent | TSFlagCompressed | 0x10;
    frame.Reserved10 = 0x5566;
    // The constructor takes red, green, blue, while the file holds 7, 8, 9, the reverse order.
    frame.Radar = RGBTriple(9, 8, 7);
    frame.Reserved15 = 0x42;
    frame.Reserved16 = 0x01020304;
    frame.Offset = 0xA0B0C0D0;
    std::vector<uint8_t> frameBytes(TSFrameHeaderSize, 0xEE);
    StoreTSFrameHeader(frame, frameBytes);
    EXPECT_EQ(frameBytes, TBytes()
                              .U16(1)
                              .U16(2)
                              .U16(300)
                              .U16(400)
                              .U16(0x13)
                              .U16(0x5566)
                              .Raw({7, 8, 9}) // blue, green, red
                              .U8(0x42)
                              .U32(0x01020304)
                              .U32(0xA0B0C0D0)
                              .Data());
    EXPECT_EQ(ParseTSFrameHeader(frameBytes), frame);

    // The slot of frame 1 in a table is the second 24 bytes.
    std::vector<uint8_t> table(3 * TSFrameHeaderSize, 0);
    StoreTSFrameHeader(frame, TSFrameHeaderSlot(table, 1));
    EXPECT_EQ(ParseTSFrameHeader(TSFrameHeaderBytes(table, 1)), frame);
    // Frames 0 and 2 still parse to a default header, so the store wrote nothing outside bytes 24
    // to 47. It also holds that a default header is the one that 24 zero bytes give.
    EXPECT_EQ(ParseTSFrameHeader(TSFrameHeaderBytes(table, 0)), TTSFrameHeader{});
    EXPECT_EQ(ParseTSFrameHeader(TSFrameHeaderBytes(table, 2)), TTSFrameHeader{});
}

TEST(LayoutTD, Sizes)
{
    EXPECT_EQ(TDHeaderSize, 14u);
    EXPECT_EQ(TDEntrySize, 8u);
    // 0x1000000 is 2 to the power of 24, one more than the largest offset that the 3-byte offset
    // fields can hold.
    EXPECT_EQ(TDMaxFileSize, 0x1000000u);
    EXPECT_EQ(tdDeltaPrevious, 0x20);
    EXPECT_EQ(tdDeltaKey, 0x40);
    EXPECT_EQ(tdKey, 0x80);
}

TEST(LayoutTD, HeaderFieldsLieWhereTheFormatPutsThem)
{
    using R = TTDHeader;
    // Seven fields of 2 bytes make up the 14 bytes; the two unused ones are parsed and kept like
    // the rest.
    CheckFields<R>({{"count", TDHeaderAt::Count, 0, 2, [](const R &h) { return uint32_t(h.Count); }},
                    {"unused 2", TDHeaderAt::Unused2, 2, 2, [](const R &h) { return uint32_t(h.Unused2); }},
                    {"unused 4", TDHeaderAt::Unused4, 4, 2, [](const R &h) { return uint32_t(h.Unused4); }},
                    {"width", TDHeaderAt::Width, 6, 2, [](const R &h) { return uint32_t(h.Width); }},
                    {"height", TDHeaderAt::Height, 8, 2, [](const R &h) { return uint32_t(h.Height); }},
                    {"largest", TDHeaderAt::Largest, 10, 2, [](const R &h) { return uint32_t(h.Largest); }},
                    {"flags", TDHeaderAt::Flags, 12, 2, [](const R &h) { return uint32_t(h.Flags); }}},
                   TDHeaderSize, [](std::span<const uint8_t> b) { return ParseTDHeader(b); });
}

TEST(LayoutTD, EntryFieldsLieWhereTheFormatPutsThem)
{
    using R = TTDEntry;
    // Each 3-byte offset shares four bytes with the format byte after it. With only the format
    // set, to 0xA7 in byte 3, the offset must read 0, so a parser that takes all 32 bits as the
    // offset fails here.
    CheckFields<R>(
        {{"offset", TDEntryAt::Offset, 0, 3, [](const R &e) { return e.Offset; }},
         {"format", TDEntryAt::Format, 3, 1, [](const R &e) { return uint32_t(e.Format); }},
         {"reference offset", TDEntryAt::ReferenceOffset, 4, 3, [](const R &e) { return e.ReferenceOffset; }},
         {"reference format", TDEntryAt::ReferenceFormat, 7, 1,
          [](const R &e) { return uint32_t(e.ReferenceFormat); }}},
        TDEntrySize, [](std::span<const uint8_t> b) { return ParseTDEntry(b); });
}

TEST(LayoutTD, HeadersStoreTheBytesOfTheFormatAndParseBack)
{
    const TTDHeader header{3, 0x1111, 0x2222, 24, 48, 999, 0x0102};
    // The 0xEE filling shows any byte that the store leaves out.
    std::vector<uint8_t> bytes(TDHeaderSize, 0xEE);
    StoreTDHeader(header, bytes);
    EXPECT_EQ(bytes, TBytes().U16(3).U16(0x1111).U16(0x2222).U16(24).U16(48).U16(999).U16(0x0102).Data());
    EXPECT_EQ(ParseTDHeader(bytes), header);

    // The two halves differ in both offset and format, so a store that mixes up the entry's own
    // pair with the reference pair fails.
    const TTDEntry entry{0x123456, tdDeltaKey, 0x0ABCDE, tdKey};
    std::vector<uint8_t> entryBytes(TDEntrySize, 0xEE);
    StoreTDEntry(entry, entryBytes);
    EXPECT_EQ(entryBytes, TBytes().U24(0x123456).U8(0x40).U24(0x0ABCDE).U8(0x80).Data());
    EXPECT_EQ(ParseTDEntry(entryBytes), entry);

    // Offsets are 24 bits: a store cuts the rest off instead of touching the format.
    std::vector<uint8_t> cut(TDEntrySize, 0);
    // 0xFF000010 keeps its low 24 bits, 0x10. The 0xFF on top would fall on byte 3, where the
    // format 0x80 has to stay intact.
    StoreTDEntry(TTDEntry{0xFF000010, tdKey, 0, 0}, cut);
    EXPECT_EQ(ParseTDEntry(cut), (TTDEntry{0x10, tdKey, 0, 0}));

    std::vector<uint8_t> table(3 * TDEntrySize, 0);
    // Entry 2 takes bytes 16 to 23, the last slot of the table. Entry 1 must still read as a
    // default entry afterwards.
    StoreTDEntry(entry, TDEntrySlot(table, 2));
    EXPECT_EQ(ParseTDEntry(TDEntryBytes(table, 2)), entry);
    EXPECT_EQ(ParseTDEntry(TDEntryBytes(table, 1)), TTDEntry{});
}
