// SPDX-License-Identifier: MIT
#include "BenchData.h"

#include "ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

uint32_t TRandom::Next()
{
    // xorshift64*
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    return static_cast<uint32_t>((m_state * 0x2545F4914F6CDD1Dull) >> 32);
}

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
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const double rx = std::max(1.0, w / 2.0 - 2), ry = std::max(1.0, h / 2.0 - 2);
    for (int r = 0; r < h; ++r) {
        const double dy = (r - cy) / ry;
        if (dy * dy > 1)
            continue;
        const int half = static_cast<int>(rx * std::sqrt(1 - dy * dy));
        const int from = std::max(0, static_cast<int>(cx) - half), to = std::min(w - 1, static_cast<int>(cx) + half);
        uint8_t *row = pixels + static_cast<size_t>(canvasWidth) * (y0 + r) + x0;
        int c = from;
        while (c <= to) {
            const int run = random.Range(1, 8);
            const uint8_t v = value();
            for (int k = 0; k < run && c <= to; ++k, ++c)
                row[c] = v;
        }
    }
}

} // namespace

void MakeUnitSprite(TSHP &sprite, int frames, int width, int height, uint64_t seed)
{
    TRandom random(seed);
    sprite.Clear();
    sprite.Game = TS;
    sprite.SpriteType = stUnit;
    sprite.AddFrames(frames, width, height);
    const int half = frames / 2;
    for (int i = 0; i < frames; ++i) {
        TSHPFrame &frame = sprite.GetFrame(i);
        const bool shadow = i >= half;
        const int w = random.Range(std::min(width, 24), width);
        const int h = random.Range(std::min(height, 24), height);
        const int x = random.Range(0, width - w), y = random.Range(0, height - h);
        if (shadow) {
            FillEllipse(frame.Pixels.data(), width, x, y, w, h, random, [] { return uint8_t(1); });
        } else {
            FillEllipse(frame.Pixels.data(), width, x, y, w, h, random, [&]() -> uint8_t {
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

uint64_t CanvasBytes(const TSHP &sprite)
{
    return uint64_t(sprite.FrameCount()) * static_cast<uint32_t>(sprite.Width) * static_cast<uint32_t>(sprite.Height);
}

uint64_t BoxBytes(const TSHP &sprite)
{
    uint64_t total = 0;
    for (const TSHPFrame &f : sprite.Frames)
        total += uint64_t(f.Width) * f.Height;
    return total;
}

std::vector<uint8_t> EncodeTSRows(const uint8_t *box, int width, int height)
{
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(height) * (2 + 2 * static_cast<size_t>(width)));
    for (int r = 0; r < height; ++r) {
        const size_t start = out.size();
        out.resize(start + 2);
        int run = 0;
        for (int c = 0; c < width; ++c) {
            const uint8_t v = box[static_cast<size_t>(r) * width + c];
            if (v != 0) {
                if (run > 0) {
                    out.push_back(0);
                    out.push_back(static_cast<uint8_t>(run));
                    run = 0;
                }
                out.push_back(v);
            } else if (++run == 255) {
                out.push_back(0);
                out.push_back(255);
                run = 0;
            }
        }
        if (run > 0) {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(run));
        }
        PutU16(out.data() + start, static_cast<uint16_t>(out.size() - start));
    }
    return out;
}

bool AutoCompress(int, size_t compressed, size_t raw)
{
    return compressed < raw;
}

TCompressChoice HalfCompress(int frames)
{
    return [frames](int i, size_t, size_t) { return i < frames / 2; };
}

std::vector<uint8_t> EncodeTSFile(const TSHP &sprite, const TCompressChoice &compress)
{
    const int n = sprite.FrameCount();
    std::vector<uint8_t> file(8 + 24 * static_cast<size_t>(n), 0);
    PutU16(file.data() + 2, static_cast<uint16_t>(sprite.Width));
    PutU16(file.data() + 4, static_cast<uint16_t>(sprite.Height));
    PutU16(file.data() + 6, static_cast<uint16_t>(n));
    std::vector<uint8_t> box;
    for (int i = 0; i < n; ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        uint8_t *h = file.data() + 8 + 24 * static_cast<size_t>(i);
        PutU16(h, f.X);
        PutU16(h + 2, f.Y);
        PutU16(h + 4, f.Width);
        PutU16(h + 6, f.Height);
        if (f.Width == 0 || f.Height == 0)
            continue;
        box.resize(size_t(f.Width) * f.Height);
        for (int r = 0; r < f.Height; ++r)
            std::memcpy(box.data() + size_t(r) * f.Width,
                        f.Pixels.data() + size_t(sprite.Width) * (r + f.Y) + f.X, f.Width);
        uint16_t flags = std::find(box.begin(), box.end(), 0) != box.end() ? 1 : 0;
        const std::vector<uint8_t> rows = EncodeTSRows(box.data(), f.Width, f.Height);
        const bool packed = compress(i, rows.size(), box.size());
        PutU32(h + 20, static_cast<uint32_t>(file.size()));
        h = nullptr;
        if (packed) {
            flags |= 2;
            file.insert(file.end(), rows.begin(), rows.end());
        } else {
            file.insert(file.end(), box.begin(), box.end());
        }
        // The insert may have moved the file.
        PutU16(file.data() + 8 + 24 * static_cast<size_t>(i) + 8, flags);
    }
    return file;
}

// ---------------------------------------------------------------------------
// TD/RA1

std::vector<uint8_t> EncodeLCW(const uint8_t *data, size_t size, size_t rowWidth)
{
    std::vector<uint8_t> out;
    size_t literalStart = 0, pos = 0;
    auto flushLiterals = [&](size_t end) {
        while (literalStart < end) {
            const size_t n = std::min<size_t>(63, end - literalStart);
            out.push_back(static_cast<uint8_t>(0x80 | n));
            out.insert(out.end(), data + literalStart, data + literalStart + n);
            literalStart += n;
        }
    };
    while (pos < size) {
        size_t run = 1;
        while (pos + run < size && run < 0xFFFF && data[pos + run] == data[pos])
            ++run;
        size_t match = 0;
        if (pos >= rowWidth && pos - rowWidth <= 0xFFFF)
            while (pos + match < size && match < 0xFFFF && data[pos + match] == data[pos - rowWidth + match])
                ++match;
        if (run >= 5 && run >= match) {
            flushLiterals(pos);
            out.insert(out.end(), {0xFE, uint8_t(run), uint8_t(run >> 8), data[pos]});
            pos += run;
            literalStart = pos;
        } else if (match >= 3 && match <= 10 && rowWidth <= 0xFFF) {
            flushLiterals(pos);
            out.push_back(static_cast<uint8_t>(((match - 3) << 4) | (rowWidth >> 8)));
            out.push_back(static_cast<uint8_t>(rowWidth));
            pos += match;
            literalStart = pos;
        } else if (match >= 4) {
            flushLiterals(pos);
            const size_t from = pos - rowWidth;
            if (match <= 64)
                out.insert(out.end(), {uint8_t(0xC0 | (match - 3)), uint8_t(from), uint8_t(from >> 8)});
            else
                out.insert(out.end(), {0xFF, uint8_t(match), uint8_t(match >> 8), uint8_t(from), uint8_t(from >> 8)});
            pos += match;
            literalStart = pos;
        } else {
            ++pos;
        }
    }
    flushLiterals(size);
    out.push_back(0x80);
    return out;
}

std::vector<uint8_t> EncodeXORDelta(const uint8_t *data, const uint8_t *reference, size_t size)
{
    std::vector<uint8_t> out;
    size_t pos = 0;
    auto x = [&](size_t i) { return static_cast<uint8_t>(data[i] ^ reference[i]); };
    while (pos < size) {
        size_t same = 0;
        while (pos + same < size && x(pos + same) == 0)
            ++same;
        if (same > 0) {
            while (same > 0) {
                const size_t n = std::min<size_t>(same, 0x7FFF);
                if (n <= 0x7F)
                    out.push_back(static_cast<uint8_t>(0x80 | n));
                else
                    out.insert(out.end(), {0x80, uint8_t(n), uint8_t(n >> 8)});
                same -= n;
                pos += n;
            }
            continue;
        }
        size_t run = 1;
        while (pos + run < size && run < 255 && x(pos + run) == x(pos))
            ++run;
        if (run >= 3) {
            out.insert(out.end(), {0x00, uint8_t(run), x(pos)});
            pos += run;
            continue;
        }
        // Literal XOR bytes up to the next zero or run of three.
        size_t n = 0;
        while (pos + n < size && n < 0x7F && x(pos + n) != 0 &&
               !(pos + n + 2 < size && x(pos + n) == x(pos + n + 1) && x(pos + n) == x(pos + n + 2)))
            ++n;
        n = std::max<size_t>(n, 1);
        out.push_back(static_cast<uint8_t>(n));
        for (size_t k = 0; k < n; ++k)
            out.push_back(x(pos + k));
        pos += n;
    }
    out.insert(out.end(), {0x80, 0x00, 0x00});
    return out;
}

namespace {

// One frame of a turning, blinking building: a static body, a bar that turns
// with the frame number and a few lights that change colour.
std::vector<uint8_t> TDFrame(int index, int width, int height, const std::vector<uint8_t> &body)
{
    std::vector<uint8_t> canvas = body;
    const double angle = index * 0.15;
    const double cx = width / 2.0, cy = height / 2.0;
    const double len = std::min(width, height) * 0.4;
    for (int t = 0; t < static_cast<int>(len); ++t)
        for (int k = -2; k <= 2; ++k) {
            const int x = static_cast<int>(cx + std::cos(angle) * t - std::sin(angle) * k);
            const int y = static_cast<int>(cy + std::sin(angle) * t + std::cos(angle) * k);
            if (x >= 0 && x < width && y >= 0 && y < height)
                canvas[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(176 + (t + index) % 16);
        }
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

    std::vector<std::vector<uint8_t>> canvases;
    for (int i = 0; i < frames; ++i)
        canvases.push_back(TDFrame(i, width, height, body));

    const size_t tableEnd = 14 + 8 * (static_cast<size_t>(frames) + 2);
    std::vector<uint8_t> file(tableEnd, 0);
    PutU16(file.data(), static_cast<uint16_t>(frames));
    PutU16(file.data() + 6, static_cast<uint16_t>(width));
    PutU16(file.data() + 8, static_cast<uint16_t>(height));
    uint32_t keyOffset = 0;
    int key = 0;
    for (int i = 0; i < frames; ++i) {
        uint8_t *entry = file.data() + 14 + 8 * static_cast<size_t>(i);
        const uint32_t offset = static_cast<uint32_t>(file.size());
        std::vector<uint8_t> data;
        uint8_t format;
        if (i % keyEvery == 0) {
            format = 0x80;
            data = EncodeLCW(canvases[i].data(), canvas, static_cast<size_t>(width));
            keyOffset = offset;
            key = i;
        } else if (i == key + 1) {
            format = 0x40;
            data = EncodeXORDelta(canvases[i].data(), canvases[key].data(), canvas);
            PutU16(entry + 4, static_cast<uint16_t>(keyOffset));
            entry[6] = static_cast<uint8_t>(keyOffset >> 16);
        } else {
            format = 0x20;
            data = EncodeXORDelta(canvases[i].data(), canvases[i - 1].data(), canvas);
        }
        PutU32(entry, offset);
        entry[3] = format;
        file.insert(file.end(), data.begin(), data.end());
    }
    PutU32(file.data() + 14 + 8 * static_cast<size_t>(frames), static_cast<uint32_t>(file.size()));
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
    std::sort(files.begin(), files.end(), [](const TFileBytes &a, const TFileBytes &b) { return a.Path < b.Path; });
    return files;
}

std::string CorpusFolder()
{
    const char *env = std::getenv("KORVANE_CORPUS");
    std::string dir = env && *env ? env : KORVANE_DEFAULT_CORPUS;
    return fs::is_directory(dir) ? dir : std::string();
}
