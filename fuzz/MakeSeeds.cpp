// SPDX-License-Identifier: MIT
// Writes small seed inputs for the fuzz targets: one folder per target below
// the folder given on the command line. Each seed is a tiny, valid (or nearly
// valid) input that reaches one feature of a reader or codec, so that the
// fuzzers start from every branch instead of discovering the layouts first.
//
//   fuzz_make_seeds OUTDIR
#include "AsepriteSprite.h"
#include "BMP.h"
#include "CSchemeFiles.h"
#include "FuzzChecks.h"
#include "IndexedPNG.h"
#include "LayoutTD.h"
#include "LayoutTS.h"
#include "PNGFile.h"
#include "PNGHelpers.h"
#include "PaletteFormats.h"
#include "SpriteMap.h"
#include "SpriteMapFiles.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace korvane;

namespace {

using TBytesVec = std::vector<uint8_t>;

void Append(TBytesVec &out, std::initializer_list<uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}

// Low byte first: 0x1234 is appended as 34 12. The other multi-byte fields built by hand here go
// through this function too.
void AppendU16(TBytesVec &out, uint16_t v)
{
    Append(out, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
}

// The low half goes first, which keeps the whole value little-endian: 0x11223344 becomes 44 33 22
// 11.
void AppendU32(TBytesVec &out, uint32_t v)
{
    AppendU16(out, static_cast<uint16_t>(v));
    AppendU16(out, static_cast<uint16_t>(v >> 16));
}

// Appends a layout record of size bytes that store writes.
template <typename Store> void AppendRecord(TBytesVec &out, size_t size, Store store)
{
    // The record is zeroed before store sees it, so bytes that store leaves alone are 0. The span
    // is taken after the resize because growing the vector may move its storage.
    out.resize(out.size() + size, 0);
    store(std::span<uint8_t>(out).last(size));
}

// Appends 778 bytes behind a finished sprite file: 256 colours of three bytes, then game, type,
// three zeros and the marker EXTRA. It must be the last thing added to the file, as the marker
// closes it.
void AppendExtra(TBytesVec &out, uint8_t game, uint8_t type)
{
    for (int i = 0; i < 256; ++i)
        Append(out, {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)});
    Append(out, {game, type, 0, 0, 0, 'E', 'X', 'T', 'R', 'A'});
}

// --- TS/RA2 -----------------------------------------------------------------

struct TTSFrame {
    uint16_t X, Y, Width, Height;
    uint16_t Flags; // TSFlagCompressed: rows compressed
    TBytesVec Data; // empty: data offset 0
    bool ZeroOffset = false;
};

// A box of raw indices, row after row.
TBytesVec RawBox(int width, int height, uint8_t first)
{
    TBytesVec rows;
    // Every pixel whose first + i is a multiple of 5 becomes 0, the transparent index, so boxes
    // mix both kinds. With first = 7 a 3 x 2 box is 7 8 9 / 0 11 12. Sums above 255 are cut to a
    // byte.
    for (int i = 0; i < width * height; ++i)
        rows.push_back(static_cast<uint8_t>((first + i) % 5 == 0 ? 0 : first + i));
    return rows;
}

// The same box run-length coded row by row: 0, n for n transparent pixels.
TBytesVec CompressedBox(const TBytesVec &raw, int width, int height)
{
    // Each row starts with a two-byte length that counts itself. The row 0 11 12 has the body 00
    // 01 0B 0C and is stored as 06 00 00 01 0B 0C. A run is written as one byte, so rows must not
    // hold more than 255 zeros in sequence.
    TBytesVec out;
    for (int r = 0; r < height; ++r) {
        TBytesVec body;
        int run = 0;
        for (int c = 0; c < width; ++c) {
            const uint8_t v = raw[static_cast<size_t>(r * width + c)];
            if (v == 0) {
                ++run;
                continue;
            }
            if (run > 0)
                Append(body, {0, static_cast<uint8_t>(run)});
            run = 0;
            body.push_back(v);
        }
        // Transparent pixels at the end of a row are still pending here, since the loop writes a
        // run only when a coloured pixel follows it.
        if (run > 0)
            Append(body, {0, static_cast<uint8_t>(run)});
        AppendU16(out, static_cast<uint16_t>(body.size() + 2));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

TTSFrame BoxFrame(uint16_t x, uint16_t y, uint16_t w, uint16_t h, bool compressed, uint8_t first)
{
    // Flags and data are chosen by the same argument, so a frame marked as compressed does hold
    // row lengths and runs, and any other frame holds plain indices.
    const TBytesVec raw = RawBox(w, h, first);
    return TTSFrame{x,
                    y,
                    w,
                    h,
                    static_cast<uint16_t>(compressed ? TSFlagTransparent | TSFlagCompressed : TSFlagTransparent),
                    compressed ? CompressedBox(raw, w, h) : raw};
}

// Lays the file out as header, all frame headers, then all frame data in the same order. The
// offsets are computed before any data is written, so both loops must visit the frames alike.
TBytesVec TSFile(uint16_t width, uint16_t height, const std::vector<TTSFrame> &frames)
{
    TBytesVec out;
    AppendRecord(out, TSHeaderSize, [&](std::span<uint8_t> bytes) {
        StoreTSHeader(TTSHeader{0, width, height, static_cast<uint16_t>(frames.size())}, bytes);
    });
    // Data offsets count from the start of the file, so the first one lies just behind the last
    // frame header.
    uint32_t offset = static_cast<uint32_t>(TSHeaderSize + TSFrameHeaderSize * frames.size());
    for (const TTSFrame &f : frames) {
        TTSFrameHeader h;
        h.X = f.X;
        h.Y = f.Y;
        h.Width = f.Width;
        h.Height = f.Height;
        h.Flags = f.Flags;
        h.Radar = TRGB{10, 20, 30};
        // Only the stored offset is zeroed. With ZeroOffset set the frame's data is still written
        // and still counted below, so the offsets of later frames stay right.
        h.Offset = f.ZeroOffset || f.Data.empty() ? 0 : offset;
        AppendRecord(out, TSFrameHeaderSize, [&](std::span<uint8_t> bytes) { StoreTSFrameHeader(h, bytes); });
        offset += static_cast<uint32_t>(f.Data.size());
    }
    for (const TTSFrame &f : frames)
        out.insert(out.end(), f.Data.begin(), f.Data.end());
    return out;
}

// Makes 3 x 3 boxes that wander over the canvas, compressed for even i and raw for odd i. Taking i
// modulo width - 3 keeps a box inside: at width 12 x is at most 8, and 8 + 3 = 11. Width and
// height must be above 3, or the modulus would be 0 or negative.
std::vector<TTSFrame> SmallBoxes(int count, uint16_t width, uint16_t height)
{
    std::vector<TTSFrame> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(BoxFrame(static_cast<uint16_t>(i % (width - 3)), static_cast<uint16_t>(i % (height - 3)), 3, 3,
                                  i % 2 == 0, static_cast<uint8_t>(i + 1)));
    return frames;
}

// --- TD/RA1 -----------------------------------------------------------------

struct TTDFrame {
    uint8_t Format; // a TTDFrameFormat, or any other byte
    int KeyFrame;   // for tdDeltaKey: the index of the frame whose offset is referred to
    TBytesVec Data;
};

// The file is the header, one entry per frame, an entry with the file size, an empty entry and
// then the frame data. That is where the frames.size() + 2 in the first offset comes from.
TBytesVec TDFile(uint16_t width, uint16_t height, const std::vector<TTDFrame> &frames)
{
    TBytesVec out;
    TTDHeader header;
    header.Count = static_cast<uint16_t>(frames.size());
    header.Width = width;
    header.Height = height;
    AppendRecord(out, TDHeaderSize, [&](std::span<uint8_t> bytes) { StoreTDHeader(header, bytes); });
    // Offsets are collected before any entry is stored, because a delta entry needs the offset of
    // another frame as well as its own.
    std::vector<uint32_t> offsets;
    uint32_t offset = static_cast<uint32_t>(TDHeaderSize + TDEntrySize * (frames.size() + 2));
    for (const TTDFrame &f : frames) {
        offsets.push_back(offset);
        offset += static_cast<uint32_t>(f.Data.size());
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        TTDEntry entry;
        entry.Offset = offsets[i];
        entry.Format = frames[i].Format;
        // KeyFrame is read for this format alone and must then be a valid index into frames. In
        // other entries ReferenceOffset keeps its default.
        if (frames[i].Format == tdDeltaKey)
            entry.ReferenceOffset = offsets[static_cast<size_t>(frames[i].KeyFrame)];
        AppendRecord(out, TDEntrySize, [&](std::span<uint8_t> bytes) { StoreTDEntry(entry, bytes); });
    }
    // After the loop above, offset has moved past the last frame's data and so equals the size of
    // the finished file.
    TTDEntry sizeEntry; // the file size, as IsTDSHP expects
    sizeEntry.Offset = offset;
    AppendRecord(out, TDEntrySize, [&](std::span<uint8_t> bytes) { StoreTDEntry(sizeEntry, bytes); });
    AppendRecord(out, TDEntrySize, [&](std::span<uint8_t> bytes) { StoreTDEntry(TTDEntry{}, bytes); });
    for (const TTDFrame &f : frames)
        out.insert(out.end(), f.Data.begin(), f.Data.end());
    return out;
}

// 16 pixels of a 4 x 4 canvas, through every LCW command.
const TBytesVec LcwKeyFrame = {0x83, 1,    2,    3,          // three literal bytes
                               0x00, 0x03,                   // copy 3 from 3 back
                               0xFE, 0x03, 0x00, 9,          // three times 9
                               0xC0, 0x00, 0x00,             // copy 3 from the start
                               0xFF, 0x01, 0x00, 0x02, 0x00, // copy 1 from position 2
                               0x80};
const TBytesVec XorDelta = {0x02, 5, 6, 0x83, 0x00, 0x02, 7, 0x80, 0x03, 0x80, 0x80, 0x02, 0xC0, 4, 0x80, 0x00, 0x00};

// --- output -----------------------------------------------------------------

void Write(const fs::path &dir, const std::string &name, const TBytesVec &bytes)
{
    // Creating a folder that exists already is no error, so callers may write many seeds into one
    // folder. A seed of the same name is replaced.
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + (dir / name).string());
}

// Small sprite files of both layouts, each reaching one feature of a reader.
std::vector<std::pair<std::string, TBytesVec>> SpriteFiles()
{
    std::vector<std::pair<std::string, TBytesVec>> files;
    // The two frames cover both encodings: a raw box filling the 4 x 3 canvas and a compressed 3 x
    // 2 box placed at (1, 1).
    const std::vector<TTSFrame> small = {BoxFrame(0, 0, 4, 3, false, 1), BoxFrame(1, 1, 3, 2, true, 7)};
    files.emplace_back("ts-small", TSFile(4, 3, small));
    TBytesVec extra = TSFile(4, 3, small);
    AppendExtra(extra, 3, 1);
    files.emplace_back("ts-extra", extra);
    // Just the eight header bytes: a canvas of 0 x 0 and a count of one frame, with no frame
    // header behind it.
    files.emplace_back("ts-empty", TBytesVec{0, 0, 0, 0, 0, 0, 1, 0});
    std::vector<TTSFrame> zeroOffset = small;
    zeroOffset[1].ZeroOffset = true;
    files.emplace_back("ts-offset0", TSFile(4, 3, zeroOffset));
    // Both boxes reach over the canvas edge. The first starts at x = 2 and is 4 wide, so it covers
    // columns 2 to 5 of a canvas that ends at column 3; the second covers columns 3 and 4.
    files.emplace_back("ts-clipped", TSFile(4, 3, {BoxFrame(2, 1, 4, 3, true, 3), BoxFrame(3, 2, 2, 2, false, 4)}));
    files.emplace_back("ts-anim10", TSFile(50, 40, SmallBoxes(10, 50, 40)));
    files.emplace_back("ts-building5", TSFile(72, 48, SmallBoxes(5, 72, 48)));
    files.emplace_back("ts-unit8", TSFile(30, 30, SmallBoxes(8, 30, 30)));
    files.emplace_back("ts-cameo", TSFile(60, 48, SmallBoxes(1, 60, 48)));
    TBytesVec iso = TSFile(12, 12, SmallBoxes(8, 12, 12));
    AppendExtra(iso, 3, 3); // RA2, "Building (IsoTemperate)": frame 3 draws with the iso palette
    files.emplace_back("ts-iso", iso);

    // A key frame followed by two deltas. The middle value is 0 in all three, which makes frame 0
    // the reference wherever one is stored.
    const std::vector<TTDFrame> three = {{0x80, 0, LcwKeyFrame}, {0x20, 0, XorDelta}, {0x40, 0, XorDelta}};
    files.emplace_back("td-three", TDFile(4, 4, three));
    TBytesVec tdExtra = TDFile(4, 4, three);
    AppendExtra(tdExtra, 1, 6);
    files.emplace_back("td-extra", tdExtra);
    files.emplace_back("td-format0", TDFile(4, 4, {{0x80, 0, LcwKeyFrame}, {0x00, 0, XorDelta}}));
    // Here the very first frame has the format 0x20, although there is no frame before it.
    files.emplace_back("td-first20", TDFile(4, 4, {{0x20, 0, LcwKeyFrame}, {0x40, 0, XorDelta}}));
    // The fill command holds its count low byte first: 40 02 is 0x0240 = 576, exactly the 24 x 24
    // pixels of the canvas.
    files.emplace_back("td-cell", TDFile(24, 24, {{0x80, 0, {0xFE, 0x40, 0x02, 5, 0x80}}, {0x20, 0, XorDelta}}));
    return files;
}

// Every sprite file once per trailing parameter block.
void WriteSprites(const fs::path &dir, const std::vector<TBytesVec> &parameters)
{
    // The block goes behind the whole file and its index into the name, as in ts-small-0 and
    // ts-small-1. An empty list of blocks would write nothing, whereas a list holding one empty
    // block writes each file unchanged.
    for (const auto &[name, file] : SpriteFiles()) {
        for (size_t p = 0; p < parameters.size(); ++p) {
            TBytesVec input = file;
            input.insert(input.end(), parameters[p].begin(), parameters[p].end());
            Write(dir, name + "-" + std::to_string(p), input);
        }
    }
}

// Puts the limit in front of the coded data as two bytes, low byte first, so a limit of 16 starts
// the seed with 10 00.
TBytesVec WithLimit(uint16_t limit, const TBytesVec &data)
{
    TBytesVec out;
    AppendU16(out, limit);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void WriteLoadSeeds(const fs::path &dir)
{
    // The load mode byte.
    WriteSprites(
        dir,
        {{0}, {lmOneFrameLoad}, {lmKeepHeaders}, {lmHeadersOnly}, {lmOneFrameLoad | lmKeepHeaders | lmHeadersOnly}});
}

void WriteRoundTripSeeds(const fs::path &dir)
{
    // Compression modes 0 to 3, and 0 and 2 with force flags.
    WriteSprites(dir, {{0}, {1}, {2}, {3}, {0x08}, {0xFA}});
}

void WriteTDRoundTripSeeds(const fs::path &dir)
{
    // Formats: chosen, all key frames, deltas against the previous frame, against the key frame.
    WriteSprites(dir, {{0}, {1}, {2}, {3}});
}

void WriteTDEncodeSeeds(const fs::path &dir)
{
    // The first byte tells the two kinds of seed apart: 0 for a single buffer here, 1 for a pair
    // of buffers below.
    TBytesVec frame = {0};
    // Three stretches of 200 bytes: zeros, a pattern that repeats every 13 bytes, and values in
    // which every third byte is 9. Together they offer long fills, repeats and mostly literal
    // data.
    for (int i = 0; i < 600; ++i)
        frame.push_back(static_cast<uint8_t>(i < 200 ? 0 : i < 400 ? (i * 7) % 13 : (i % 3 == 0 ? 9 : i)));
    Write(dir, "lcw-mixed", frame);
    Write(dir, "lcw-empty", {0});
    TBytesVec delta = {1};
    for (int i = 0; i < 300; ++i)
        delta.push_back(static_cast<uint8_t>(i % 17));
    // Second half of the pair, as long as the first. Its first 100 bytes equal the first half
    // (nothing changes), the next 100 are all 5 and the rest count up, so unchanged, filled and
    // differing stretches all occur.
    for (int i = 0; i < 300; ++i)
        delta.push_back(static_cast<uint8_t>(i < 100 ? i % 17 : i < 200 ? 5 : i));
    Write(dir, "xor-mixed", delta);
}

void WriteRenderSeeds(const fs::path &dir)
{
    // Luminosity byte, side colour byte.
    WriteSprites(dir, {{0, 0}, {25, 200}, {0xE7, 17}});
}

void WritePaletteSeeds(const fs::path &dir)
{
    TBytesVec ramp;
    // 256 grey triples of 0 to 63, running through that range four times: k = 189 to 191 give 63,
    // k = 192 starts at 0 again.
    for (int k = 0; k < 768; ++k)
        ramp.push_back(static_cast<uint8_t>(k / 3 % 64));
    Write(dir, "ramp", ramp);
    // 100 bytes are 33 whole triples and one byte of the next, so the palette ends inside a
    // colour.
    Write(dir, "short", TBytesVec(ramp.begin(), ramp.begin() + 100));
    // Grows to 800 bytes, 32 more than the 256 triples need. The loop after that overwrites every
    // seventh byte, the added ones included.
    TBytesVec wide = ramp;
    for (int k = 0; k < 32; ++k)
        wide.push_back(static_cast<uint8_t>(200 + k));
    for (size_t k = 0; k < wide.size(); k += 7)
        wide[k] = static_cast<uint8_t>(64 + k % 192); // above 63: wraps when scaled
    Write(dir, "wide", wide);
}

void WritePNGSeeds(const fs::path &dir)
{
    // The folder has to exist first, because SavePNGFile is given a path directly and does not go
    // through Write.
    fs::create_directories(dir);
    TPNGImage image;
    image.SetSize(3, 2);
    for (size_t i = 0; i < image.Pixels.size(); ++i)
        image.Pixels[i] = static_cast<uint8_t>(i * 37);
    SavePNGFile(image, (dir / "rgba-3x2.png").string());
    image.SetSize(1, 1);
    SavePNGFile(image, (dir / "transparent-1x1.png").string());
}

void WriteLCWSeeds(const fs::path &dir)
{
    // 0x80 alone ends the data, while 0x80 plus a count announces that many literal bytes: 0x83 is
    // followed by three.
    Write(dir, "literal", WithLimit(16, {0x83, 'a', 'b', 'c', 0x80}));
    // Copies three bytes from one byte back, so source and target overlap: x becomes xxxx. A copy
    // done as one block instead of byte by byte would go wrong here.
    Write(dir, "relative", WithLimit(16, {0x81, 'x', 0x00, 0x01, 0x80}));
    Write(dir, "fill", WithLimit(16, {0xFE, 0x05, 0x00, 'v', 0x80}));
    // 0xC1 copies 1 + 3 = 4 bytes from position 0, though only three exist when it starts. The
    // fourth is the first one just copied: 1 2 3 1 2 3 1.
    Write(dir, "absolute", WithLimit(16, {0x83, 1, 2, 3, 0xC1, 0x00, 0x00, 0x80}));
    Write(dir, "long-absolute", WithLimit(64, {0x82, 1, 2, 0xFF, 0x20, 0x00, 0x00, 0x00, 0x80}));
    Write(dir, "key-frame", WithLimit(16, LcwKeyFrame));
    // The count 00 01 is 0x0100 = 256 bytes, far above the limit of 4.
    Write(dir, "over-limit", WithLimit(4, {0xFE, 0x00, 0x01, 'z', 0x80}));
}

void WriteXORSeeds(const fs::path &dir)
{
    // Two literal bytes and a skip of three (0x83) end exactly at the limit of 5.
    Write(dir, "example", WithLimit(5, {0x02, 'a', 'b', 0x83, 0x80, 0x00, 0x00}));
    Write(dir, "fill", WithLimit(8, {0x00, 0x05, 'v', 0x80, 0x00, 0x00}));
    // The 16-bit counts in turn: 0x0005 skips 5, 0x8003 takes 3 literals and 0xC004 fills 4 with
    // the value 9, which makes 12 bytes of the 32 allowed. The count 0 ends the data.
    Write(dir, "long-forms",
          WithLimit(32, {0x80, 0x05, 0x00, 0x80, 0x03, 0x80, 1, 2, 3, 0x80, 0x04, 0xC0, 9, 0x80, 0x00, 0x00}));
    Write(dir, "delta", WithLimit(16, XorDelta));
}

// --- sprite maps --------------------------------------------------------------

// A BMP of width x height with the header size, compression, colour count and
// pixel data given; entries table entries, pixel data right after them.
TBytesVec BmpSeed(uint32_t headerSize, int32_t width, int32_t height, uint32_t compression, uint32_t entries,
                  const TBytesVec &data)
{
    // The 12-byte header stores its sizes in 16 bits and its colours in three bytes; the longer
    // ones use 32 bits and four bytes. The pixel offset depends on both.
    const bool core = headerSize == 12;
    const uint32_t offset = 14 + headerSize + entries * (core ? 3 : 4);
    TBytesVec out;
    Append(out, {'B', 'M'});
    AppendU32(out, offset + static_cast<uint32_t>(data.size()));
    AppendU32(out, 0);
    AppendU32(out, offset);
    AppendU32(out, headerSize);
    if (core) {
        AppendU16(out, static_cast<uint16_t>(width));
        AppendU16(out, static_cast<uint16_t>(height));
        AppendU16(out, 1);
        AppendU16(out, 8);
    } else {
        TBytesVec info;
        AppendU32(info, static_cast<uint32_t>(width));
        AppendU32(info, static_cast<uint32_t>(height));
        AppendU16(info, 1);
        AppendU16(info, 8);
        AppendU32(info, compression);
        AppendU32(info, static_cast<uint32_t>(data.size()));
        AppendU32(info, 0);
        AppendU32(info, 0);
        // A count of 0 stands for the full table of 256 colours at 8 bits per pixel.
        AppendU32(info, entries == 256 ? 0 : entries);
        AppendU32(info, 0);
        // The size field is already written, hence the 4 less. The 36 bytes collected fill a
        // 40-byte header exactly, are cut to 12 for a header of 16 (no compression field left) and
        // are padded with zeros for 124.
        info.resize(headerSize - 4, 0);
        out.insert(out.end(), info.begin(), info.end());
    }
    for (uint32_t i = 0; i < entries; ++i) {
        // Colours are stored as blue, green, red, so the first value of each entry is the blue
        // one.
        Append(out, {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i)});
        if (!core)
            out.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void WriteSpriteMapSeeds(const fs::path &dir)
{
    fs::create_directories(dir);
    TBitmap8 sheet;
    sheet.SetSize(6, 4);
    for (size_t i = 0; i < sheet.Data.size(); ++i)
        sheet.Data[i] = static_cast<uint8_t>(i * 11);
    for (size_t i = 0; i < sheet.Colours.size(); ++i)
        sheet.Colours[i] = static_cast<uint32_t>(i * 0x010203u);
    korvane::WriteSpriteMapFile(sheet, (dir / "written.bmp").string(), korvane::TSheetFormat::BMP);
    korvane::WriteSpriteMapFile(sheet, (dir / "written.png").string(), korvane::TSheetFormat::PNG);
    const TBytesVec rows = {1, 2, 3, 0, 4, 5, 6, 0}; // 3 x 2, padded
    // The height -2 keeps its bit pattern when cast to unsigned (FE FF FF FF in the file); a
    // negative height means that the top row comes first.
    Write(dir, "top-down.bmp", BmpSeed(40, 3, -2, 0, 256, rows));
    // The highest index in rows is 6, so a table of 7 colours is just long enough.
    Write(dir, "core-short-table.bmp", BmpSeed(12, 3, 2, 0, 7, rows));
    Write(dir, "v5-16-colours.bmp", BmpSeed(124, 3, 2, 0, 16, rows));
    Write(dir, "os2-short-header.bmp", BmpSeed(16, 3, 2, 0, 256, rows));
    // A run, an odd literal, end of row, a move, a run, end of bitmap.
    Write(dir, "rle8.bmp", BmpSeed(40, 6, 4, 1, 20, {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 9, 9, 0, 1}));
    TBytesVec fourBit = BmpSeed(40, 3, 2, 0, 16, rows);
    // Offset 28 is the low byte of the bits per pixel: 14 bytes of file header, then 4 of size, 8
    // of width and height and 2 of planes. Only this field changes; the rows stay laid out for 8
    // bits.
    fourBit[28] = 4;
    Write(dir, "four-bit.bmp", fourBit);
}

// Frames of few colours with every kind of alpha, and one frame of more
// colours than a GIF colour table holds.
void WriteGIFSeeds(const fs::path &dir)
{
    fs::create_directories(dir);
    TBytesVec few = {3, 2, 0x51}; // 4 x 3, two frames, delay 20
    // These 48 bytes are the pixels of one 4 x 3 frame; the second frame gets the same ones, as
    // the pixel bytes are repeated. Alpha cycles through 0, 127 and 255.
    for (int i = 0; i < 12; ++i)
        Append(few, {static_cast<uint8_t>(i * 20), 40, 200,
                     static_cast<uint8_t>(i % 3 == 0   ? 0
                                          : i % 3 == 1 ? 127
                                                       : 255)});
    Write(dir, "few-colours", few);
    TBytesVec many = {19, 19, 0x14}; // 20 x 20, one frame, delay 5
    // The green byte keeps all 400 colours distinct: i = 0 and i = 256 have the same red 0, but
    // green 0 and 1.
    for (int i = 0; i < 400; ++i)
        Append(many, {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i * 3), 255});
    Write(dir, "many-colours", many);
}

// A true-colour picture with translucent pixels and a palette picture.
void WriteImportSeeds(const fs::path &dir)
{
    fs::create_directories(dir);
    TPNGImage image;
    image.SetSize(4, 3);
    // Every fourth byte is an alpha, cycling through 0, 127 and 254 from pixel to pixel; the other
    // bytes are colour values that rise with i.
    for (size_t i = 0; i < image.Pixels.size(); ++i)
        image.Pixels[i] = static_cast<uint8_t>(i % 4 == 3 ? (i / 4) % 3 * 127 : i * 4);
    SavePNGFile(image, (dir / "rgba-4x3.png").string());
    TBitmap8 indexed;
    indexed.SetSize(3, 3);
    for (size_t i = 0; i < indexed.Data.size(); ++i)
        indexed.Data[i] = static_cast<uint8_t>(i * 29);
    for (size_t i = 0; i < indexed.Colours.size(); ++i)
        indexed.Colours[i] = static_cast<uint32_t>(i * 0x030201u);
    TMemoryStream stream;
    WriteIndexedPNG(indexed, stream, true);
    Write(dir, "indexed-3x3.png", stream.Data());
}

// A bank of entries with names of the given lengths.
TBytesVec SchemeBank(std::initializer_list<uint16_t> nameLengths, uint16_t count)
{
    // The count is written as given and not derived from the names, so a bank can promise more
    // entries than it holds.
    TBytesVec out;
    AppendU16(out, count);
    uint8_t category = 1;
    for (const uint16_t length : nameLengths) {
        out.push_back(category++);
        // Every third value is mirrored (0 gives 255, 3 gives 252) and the others equal their
        // index, so the table holds both changed and unchanged entries.
        for (int i = 0; i < 256; ++i)
            out.push_back(static_cast<uint8_t>(i % 3 == 0 ? 255 - i : i));
        AppendU16(out, length);
        for (uint16_t k = 0; k < length; ++k)
            out.push_back(static_cast<uint8_t>('a' + k % 26));
    }
    return out;
}

void WriteSchemeBankSeeds(const fs::path &dir)
{
    Write(dir, "two", SchemeBank({4, 0}, 2));
    Write(dir, "empty", SchemeBank({}, 0));
    Write(dir, "promises-more", SchemeBank({3}, 5));
    TBytesVec cut = SchemeBank({6, 9}, 2);
    // Takes 4 bytes off the second name, whose length field still says 9 while 5 letters are left.
    // The first entry stays whole.
    cut.resize(cut.size() - 4);
    Write(dir, "cut-in-name", cut);
}

void WriteText(const fs::path &dir, const std::string &name, const std::string &text)
{
    Write(dir, name, TBytesVec(text.begin(), text.end()));
}

void WriteSchemeFileSeeds(const fs::path &dir)
{
    WriteText(dir, "plain", "[Info]\nName=Blue\ngametype=1\n\n[Data]\n16=128\n17=129\n");
    WriteText(dir, "hex", "[INFO]\nname = \"Ice\"\nGameType=$13\n[data]\n1=0x10\n2=$ff\n3=-1\n4=256 ; wraps\n");
    // Collects odd lines: an empty name, a key with a leading zero, a key that is no number, index
    // 7 first with an unreadable value and then with 8, and a colon in place of the equals sign.
    WriteText(dir, "odd", "; comment\n#other\n[Info]\nName=\n[Data]\n05=1\nabc=2\n7=abc\n7=8\n  9 : 10\n");
    WriteText(dir, "crlf", "[Info]\r\nName=Win\r\n[Data]\r\n255=0\r\n");
}

void WriteDefaultsListSeeds(const fs::path &dir)
{
    const std::string list = "Backgrounds/TS-Temperate.png\ncscheme/default.bcs\npalette/TS/unittem.pal\n"
                             "palette/User/Deep Sea.pal\n";
    Write(dir, "list", TBytesVec(list.begin(), list.end()));
    // Has empty lines at the start and in the middle, one line ending in CR LF, and a last line
    // without any line end.
    const std::string ragged = "\n\npalette/TD/desert.pal\r\n\nSHPs/td-pine.win";
    Write(dir, "ragged", TBytesVec(ragged.begin(), ragged.end()));
}

// Aseprite files as the export writes them (an indexed unit with its shadow
// layer, an animation of one layer) and a true-colour one of two layers.
void WriteAsepriteSeeds(const fs::path &dir)
{
    TSHP unit;
    unit.Game = TS;
    unit.SpriteType = stUnit;
    unit.AddFrames(4, 6, 5);
    // Each frame gets a vertical line of six pixels in column f, on rows of five. Frames 0 and 1
    // use the indices 17 to 22; frames 2 and 3, the shadow half, use index 1.
    for (int f = 0; f < 4; ++f)
        for (int k = 0; k < 6; ++k)
            unit.GetFrame(f).Pixels[size_t(k * 5 + f)] = uint8_t(f < 2 ? 17 + k : 1);
    Write(dir, "unit-with-shadow-layer", WriteAseprite(AsepriteFromSprite(unit, 5).Document));
    // The same sprite is reused under another type. With its last frame removed it has three
    // frames, which cannot be split into equal halves of pictures and shadows.
    unit.SpriteType = stAnimation;
    unit.Frames.pop_back();
    Write(dir, "animation", WriteAseprite(AsepriteFromSprite(unit, 12).Document));
    TAseDocument rgba;
    rgba.Width = 3;
    rgba.Height = 2;
    rgba.Mode = TAseColourMode::RGBA;
    rgba.Layers = {{"Under", AseLayerVisible, AseLayerImage, 0, 0, 255},
                   {"Over", AseLayerVisible, AseLayerImage, 0, 0, 128}};
    // The pixel data must match the cel's size at four bytes a pixel: 3 x 2 gives 24 bytes, the
    // single red pixel of the second cel 4. The values are matched to the fields by position.
    TAseFrame frame;
    frame.Cels.push_back({0, 0, 0, 3, 2, 255, 0,
                          std::make_shared<const std::vector<uint8_t>>(TBytesVec{
                              9, 9, 9, 255, 0, 0, 0, 90, 1, 2, 3, 60, 0, 0, 0, 10, 250, 250, 250, 90, 0, 0, 0, 0})});
    frame.Cels.push_back(
        {1, 1, 1, 1, 1, 200, 1, std::make_shared<const std::vector<uint8_t>>(TBytesVec{255, 0, 0, 255})});
    rgba.Frames = {frame};
    Write(dir, "rgba-two-layers", WriteAseprite(rgba));
}

// Every palette format, after the byte that chooses the name.
void WritePaletteFormatSeeds(const fs::path &dir)
{
    TPalette palette;
    // Red alone makes all 256 colours distinct. Blue is cut to a byte, so entry 52 has 260 - 256 =
    // 4.
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = RGBTriple(uint8_t(i), uint8_t(255 - i), uint8_t(i * 5));
    // Relies on the formats being numbered from 0 without gaps, so that a format added to the
    // count gets its seed here too.
    for (int k = 0; k < PaletteFormatCount; ++k) {
        const auto format = static_cast<TPaletteFormat>(k);
        TBytesVec bytes{uint8_t(format == TPaletteFormat::ACT ? 1 : 0)};
        const TBytesVec file = PaletteFileBytes(palette, format).Bytes;
        bytes.insert(bytes.end(), file.begin(), file.end());
        // The format's name becomes the file name, so two formats with equal names would leave
        // only the later seed.
        Write(dir, PaletteFormatName(format), bytes);
    }
}

} // namespace

// Returns 2 for a wrong call, 1 when a seed cannot be made and 0 when all are written.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    // The first exception ends the run: later folders are not written, while seeds already on disk
    // stay there.
    try {
        const fs::path out = argv[1];
        WriteLoadSeeds(out / "LoadFromStream");
        WriteLCWSeeds(out / "LCWDecode");
        WriteXORSeeds(out / "XORDeltaDecode");
        WritePaletteSeeds(out / "ReadPaletteFile");
        WritePNGSeeds(out / "LoadPNGFile");
        WriteRoundTripSeeds(out / "WriteTSRoundTrip");
        WriteRenderSeeds(out / "MakeFramePNG");
        WriteTDEncodeSeeds(out / "TDEncode");
        WriteTDRoundTripSeeds(out / "WriteTDRoundTrip");
        WriteSpriteMapSeeds(out / "ReadSpriteMap");
        WriteSprites(out / "SpriteReport", {{}}); // the files as they are
        WriteSchemeBankSeeds(out / "ReadSchemeBank");
        WriteSchemeFileSeeds(out / "ReadSchemeFile");
        WriteDefaultsListSeeds(out / "DefaultsList");
        WriteGIFSeeds(out / "GIFWriteRoundTrip");
        WriteImportSeeds(out / "ImportPNG");
        WriteAsepriteSeeds(out / "ReadAseprite");
        WritePaletteFormatSeeds(out / "ReadPaletteFormats");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
