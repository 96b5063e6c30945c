// SPDX-License-Identifier: MIT
#include "BenchData.h"

#include "Codecs.h"
#include "LayoutTD.h"
#include "LayoutTS.h"
#include "TDEncode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace korvane;

// Makes repeatable sprites and lays them down as files in two layouts, with helpers that count
// their bytes. A TRandom seeded from the caller's argument feeds both the sizes and the colours,
// so the order of draws is part of the result: one draw more or less changes everything after it.
// Both encoders first reserve a zeroed header and table, then append frame data whose offset is
// the file size at that moment. EncodeTSFile asks a callback for each stored frame's form, while
// MakeTDFile picks its forms from the frame number. ReadFolderFiles and CorpusFolder supply files
// from disk instead.
uint32_t TRandom::Next()
{
    // xorshift64*
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    // The multiplication shapes only the returned value, of which the upper 32 bits are taken;
    // m_state keeps the unmultiplied one.
    return static_cast<uint32_t>((m_state * 0x2545F4914F6CDD1Dull) >> 32);
}

// Takes the draw modulo hi - lo + 1, so hi must not be below lo: Range(16, 31) uses modulo 16 and
// gives 16 to 31. A range of one value still consumes a draw.
int TRandom::Range(int lo, int hi)
{
    return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1));
}

namespace {

// Fills the ellipse inscribed in the box with colour runs; value() picks each
// run's colour.
template <typename ValueFn>
void FillEllipse(uint8_t *pixels, int canvasWidth, int x0, int y0, int w, int h, TRandom &random, ValueFn value)
{
    // Centre and radii are in box coordinates, and the radii stop 2 short of the edge. For w = 24,
    // cx is 11.5 and rx is 10, so a row with dy = 0 fills columns 1 to 21. The lower limit of 1
    // keeps the division by ry valid for tiny boxes.
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const double rx = std::max(1.0, w / 2.0 - 2), ry = std::max(1.0, h / 2.0 - 2);
    for (int r = 0; r < h; ++r) {
        const double dy = (r - cy) / ry;
        // Rows above and below the ellipse keep their old pixels, and the square root below never
        // sees a negative number.
        if (dy * dy > 1)
            continue;
        const int half = static_cast<int>(rx * std::sqrt(1 - dy * dy));
        const int from = std::max(0, static_cast<int>(cx) - half), to = std::min(w - 1, static_cast<int>(cx) + half);
        uint8_t *row = pixels + static_cast<size_t>(canvasWidth) * (y0 + r) + x0;
        int c = from;
        while (c <= to) {
            // The length is drawn before the colour, and value() may draw from the same generator,
            // so swapping these two lines would change every sprite.
            const int run = random.Range(1, 8);
            const uint8_t v = value();
            // k counts the run and c moves along the row; a run that would pass the ellipse's edge
            // is cut off there.
            for (int k = 0; k < run && c <= to; ++k, ++c)
                row[c] = v;
        }
    }
}

} // namespace

void MakeUnitSprite(TSHP &sprite, int frames, int width, int height, uint64_t seed)
{
    TRandom random(seed);
    sprite = TSHP{};
    sprite.Game = TS;
    sprite.SpriteType = stUnit;
    sprite.Width = width;
    sprite.Height = height;
    sprite.Frames.resize(static_cast<size_t>(frames));
    // An odd count gives the extra frame to the shadows: with 5 frames, 0 and 1 are bodies and 2
    // to 4 are shadows.
    const int half = frames / 2;
    for (int i = 0; i < frames; ++i) {
        TSHPFrame &frame = sprite.GetFrame(i);
        const bool shadow = i >= half;
        // The lower bound follows a canvas smaller than 24, so Range never gets lo above hi: a
        // canvas 10 wide always gives w = 10, one 200 wide gives 24 to 200.
        const int w = random.Range(std::min(width, 24), width);
        const int h = random.Range(std::min(height, 24), height);
        // The upper limits keep the box inside the canvas: w = 150 on a width of 200 leaves x from
        // 0 to 50.
        const int x = random.Range(0, width - w), y = random.Range(0, height - h);
        // The frame stores its box: the ellipse is drawn into it directly.
        frame.Present = true;
        // Rows here are w pixels apart, not width, which is why FillEllipse gets w as its canvas
        // width and 0, 0 as the corner.
        frame.Pixels.assign(size_t(w) * h, 0);
        if (shadow) {
            FillEllipse(frame.Pixels.data(), w, 0, 0, w, h, random, [] { return uint8_t(1); });
        } else {
            FillEllipse(frame.Pixels.data(), w, 0, 0, w, h, random, [&]() -> uint8_t {
                // One pick is made per run, not per pixel: of 16 values, 0 makes a hole, 1 to 3
                // the ramp and the other twelve a general colour.
                const uint32_t pick = random.Next() % 16;
                if (pick == 0)
                    return 0; // a hole
                if (pick < 4)
                    return static_cast<uint8_t>(random.Range(16, 31)); // side colour ramp
                return static_cast<uint8_t>(random.Range(32, 239));
            });
        }
        frame.X = static_cast<uint16_t>(x);
        frame.Y = static_cast<uint16_t>(y);
        frame.Width = static_cast<uint16_t>(w);
        frame.Height = static_cast<uint16_t>(h);
    }
}

std::string UnitShape()
{
    return std::to_string(UnitFrames) + "x" + std::to_string(UnitSize) + "x" + std::to_string(UnitSize);
}

// The first factor is 64 bits wide, so the whole product is formed in 64 bits. The unit's 500 x
// 200 x 200 gives 20,000,000.
uint64_t CanvasBytes(const TSHP &sprite)
{
    return uint64_t(sprite.FrameCount()) * static_cast<uint32_t>(sprite.Width) * static_cast<uint32_t>(sprite.Height);
}

// Goes by the Width and Height fields, where StoredBytes goes by the pixel vectors. The two agree
// for MakeUnitSprite, which stores w * h pixels per frame.
uint64_t BoxBytes(const TSHP &sprite)
{
    uint64_t total = 0;
    for (const TSHPFrame &f : sprite.Frames)
        total += uint64_t(f.Width) * f.Height;
    return total;
}

uint64_t StoredBytes(const TSHP &sprite)
{
    uint64_t total = 0;
    for (const TSHPFrame &f : sprite.Frames)
        total += f.Pixels.size();
    return total;
}

// A tie goes to the raw form: 100 coded bytes for 100 raw ones give false.
bool AutoCompress(int, size_t compressed, size_t raw)
{
    return compressed < raw;
}

// frames is captured by value, so the returned function can outlive this call. With 5 frames it
// picks 0 and 1.
TCompressChoice HalfCompress(int frames)
{
    return [frames](int i, size_t, size_t) { return i < frames / 2; };
}

std::vector<uint8_t> EncodeTSFile(const TSHP &sprite, const TCompressChoice &compress)
{
    const int n = sprite.FrameCount();
    std::vector<uint8_t> file(TSHeaderSize + TSFrameHeaderSize * static_cast<size_t>(n), 0);
    StoreTSHeader(TTSHeader{0, static_cast<uint16_t>(sprite.Width), static_cast<uint16_t>(sprite.Height),
                            static_cast<uint16_t>(n)},
                  file);
    std::vector<uint8_t> box;
    for (int i = 0; i < n; ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        TTSFrameHeader h;
        h.X = f.X;
        h.Y = f.Y;
        h.Width = f.Width;
        h.Height = f.Height;
        // The file may move as data is added: the header is stored at the end.
        auto store = [&] {
            StoreTSFrameHeader(h, TSFrameHeaderSlot(std::span<uint8_t>(file).subspan(TSHeaderSize), size_t(i)));
        };
        // With no pixels there is nothing to code or append and compress is not asked, but the
        // header is still stored to keep the frame's X and Y.
        if (f.Width == 0 || f.Height == 0) {
            store();
            continue;
        }
        box.resize(size_t(f.Width) * f.Height);
        sprite.CopyFrameBox(i, box.data());
        // Index 0 is the transparent one, so a single 0 in the box sets the flag. This assignment
        // must come before the |= below, which adds to it.
        h.Flags = std::find(box.begin(), box.end(), 0) != box.end() ? TSFlagTransparent : 0;
        // The rows are coded even when the frame ends up raw, because compress decides from the
        // coded size.
        const std::vector<uint8_t> rows = RLECompress(box.data(), f.Width, f.Height);
        const bool packed = compress(i, rows.size(), box.size());
        // Taken before the insert, so it points at the frame's first byte, counted from the start
        // of the file.
        h.Offset = static_cast<uint32_t>(file.size());
        if (packed) {
            h.Flags |= TSFlagCompressed;
            file.insert(file.end(), rows.begin(), rows.end());
        } else {
            file.insert(file.end(), box.begin(), box.end());
        }
        store();
    }
    return file;
}

// ---------------------------------------------------------------------------
// TD/RA1

namespace {

// One frame of a turning, blinking building: a static body, a bar that turns
// with the frame number and a few lights that change colour.
std::vector<uint8_t> TDFrame(int index, int width, int height, const std::vector<uint8_t> &body)
{
    std::vector<uint8_t> canvas = body;
    // The bar starts at the centre and turns 0.15 radians per frame, so frame 10 stands at 1.5
    // radians.
    const double angle = index * 0.15;
    const double cx = width / 2.0, cy = height / 2.0;
    const double len = std::min(width, height) * 0.4;
    // t runs along the bar and k across its five pixels; the sine and cosine turn that pair into
    // canvas coordinates. The colour bands move one step per frame: t = 20 in frame 3 gives 176 +
    // 23 % 16 = 183.
    for (int t = 0; t < static_cast<int>(len); ++t)
        for (int k = -2; k <= 2; ++k) {
            const int x = static_cast<int>(cx + std::cos(angle) * t - std::sin(angle) * k);
            const int y = static_cast<int>(cy + std::sin(angle) * t + std::cos(angle) * k);
            if (x >= 0 && x < width && y >= 0 && y < height)
                canvas[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(176 + (t + index) % 16);
        }
    // A light shows 200 when index + light divides by 3, otherwise 120. Lights 0 and 3 are at 200
    // in frame 0, lights 2 and 5 in frame 1.
    for (int light = 0; light < 6; ++light) {
        const int x0 = 8 + light * (width - 16) / 6, y0 = height - 12;
        for (int y = y0; y < y0 + 4 && y < height; ++y)
            for (int x = x0; x < x0 + 4 && x < width; ++x)
                canvas[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(((index + light) % 3) ? 120 : 200);
    }
    return canvas;
}

} // namespace

std::vector<uint8_t> MakeTDFile(int frames, int width, int height, int keyEvery, uint64_t seed,
                                std::vector<std::vector<uint8_t>> *expected)
{
    TRandom random(seed);
    const size_t canvas = static_cast<size_t>(width) * height;
    std::vector<uint8_t> body(canvas, 0);
    FillEllipse(body.data(), width, 0, 0, width, height, random,
                [&] { return static_cast<uint8_t>(random.Next() % 8 == 0 ? 4 : random.Range(32, 175)); });

    // All canvases exist before any encoding, since a delta needs the decoded pixels of its
    // reference frame.
    std::vector<std::vector<uint8_t>> canvases;
    for (int i = 0; i < frames; ++i)
        canvases.push_back(TDFrame(i, width, height, body));

    // Two entries follow those of the frames: the first holds the end of the data, the second
    // stays zero. Ten frames make a table of twelve.
    const size_t tableEnd = TDHeaderSize + TDEntrySize * (static_cast<size_t>(frames) + 2);
    std::vector<uint8_t> file(tableEnd, 0);
    TTDHeader header;
    header.Count = static_cast<uint16_t>(frames);
    header.Width = static_cast<uint16_t>(width);
    header.Height = static_cast<uint16_t>(height);
    StoreTDHeader(header, file);
    // The span is taken anew on each call, because appending frame data can move the file's
    // storage.
    auto storeEntry = [&](const TTDEntry &entry, size_t index) {
        StoreTDEntry(entry, TDEntrySlot(std::span<uint8_t>(file).subspan(TDHeaderSize), index));
    };
    uint32_t keyOffset = 0;
    int key = 0;
    // keyEvery must not be 0. Frame 0 is always a key, so the deltas have something to start from.
    // With keyEvery = 5, frames 0 and 5 are keys, 1 and 6 refer to their key, and 2 to 4 each
    // refer to the frame before.
    for (int i = 0; i < frames; ++i) {
        TTDEntry entry;
        entry.Offset = static_cast<uint32_t>(file.size());
        std::vector<uint8_t> data;
        const std::span<const uint8_t> frame = canvases[i];
        if (i % keyEvery == 0) {
            entry.Format = tdKey;
            data = LCWEncode(frame);
            keyOffset = entry.Offset;
            key = i;
        } else if (i == key + 1) {
            entry.Format = tdDeltaKey;
            data = XORDeltaEncode(canvases[key], frame);
            entry.ReferenceOffset = keyOffset;
        } else {
            entry.Format = tdDeltaPrevious;
            data = XORDeltaEncode(canvases[i - 1], frame);
        }
        storeEntry(entry, static_cast<size_t>(i));
        file.insert(file.end(), data.begin(), data.end());
    }
    // With this end offset, the last frame's length can be had like the others', as the difference
    // of two neighbouring offsets.
    TTDEntry sizeEntry;
    sizeEntry.Offset = static_cast<uint32_t>(file.size());
    storeEntry(sizeEntry, static_cast<size_t>(frames));
    // Moved only now, as the loop above still reads the canvases; a null pointer means the caller
    // does not want them.
    if (expected)
        *expected = std::move(canvases);
    return file;
}

// ---------------------------------------------------------------------------

std::vector<TFileBytes> ReadFolderFiles(const std::string &folder)
{
    std::vector<TFileBytes> files;
    if (folder.empty() || !fs::is_directory(folder))
        return files;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files.push_back({entry.path().string(),
                         std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    // Directory iteration has no set order, so sorting is what makes runs comparable.
    std::sort(files.begin(), files.end(), [](const TFileBytes &a, const TFileBytes &b) { return a.Path < b.Path; });
    return files;
}

std::string CorpusFolder()
{
    // A variable set to nothing counts as unset. One that names a missing folder gives an empty
    // result, not the default folder.
    const char *env = std::getenv("KORVANE_CORPUS");
    std::string dir = env && *env ? env : KORVANE_DEFAULT_CORPUS;
    return fs::is_directory(dir) ? dir : std::string();
}
