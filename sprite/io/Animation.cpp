// SPDX-License-Identifier: MIT
#include "Animation.h"

#include "Errors.h"
#include "FileWrite.h"

#include <gif_lib.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace korvane {

// ---------------------------------------------------------------------------
// Frames of the animation.

std::vector<int> AnimationFrameNumbers(const TSHP &sprite, bool shadows)
{
    // The numbers run from 0 to the count less one, so a frame's number equals its place in the
    // sequence and in the list of delays.
    std::vector<int> frames(static_cast<size_t>(sprite.AnimationFrameCount(shadows)));
    std::iota(frames.begin(), frames.end(), 0);
    return frames;
}

std::vector<int> FrameDelays(int count, double framesPerSecond, int unitsPerSecond)
{
    std::vector<int> delays;
    // The speed is tested by negation so that NaN, which compares false with everything, is
    // refused along with zero and negative speeds. Callers get an empty list then.
    if (count <= 0 || !(framesPerSecond > 0))
        return delays;
    delays.reserve(static_cast<size_t>(count));
    long long previous = 0;
    for (int i = 0; i < count; ++i) {
        // Each frame's end is rounded from the start of the animation, not from the frame before,
        // so rounding errors don't add up. Three frames at 15 a second in units of 1/100 s end at
        // 7, 13 and 20, which gives delays of 7, 6 and 7: 20 units in all, where a fixed 7 would
        // make 21.
        const auto end = static_cast<long long>(std::llround(unitsPerSecond * double(i + 1) / framesPerSecond));
        delays.push_back(static_cast<int>(std::max(1LL, end - previous)));
        // Advances by what was really handed out: when the delay was raised to 1, the time already
        // spent lies beyond the rounded end, and the next frame must be measured from there.
        previous = std::max(end, previous + 1);
    }
    return delays;
}

TPNGImage ScaleNearest(const TPNGImage &image, int scale)
{
    if (scale <= 1)
        return image;
    TPNGImage scaled;
    scaled.SetSize(image.Width * scale, image.Height * scale);
    for (int y = 0; y < image.Height; ++y) {
        const uint8_t *from = image.Row(y);
        uint8_t *to = scaled.Row(y * scale);
        // Widens one row: at scale 3 the source pixel x = 2 fills the pixels 6, 7 and 8 of the
        // target. The 4 is the bytes of an RGBA pixel.
        for (int x = 0; x < image.Width; ++x)
            for (int k = 0; k < scale; ++k)
                std::memcpy(to + (static_cast<size_t>(x) * scale + k) * 4, from + static_cast<size_t>(x) * 4, 4);
        // The other rows of the block are copies of the one just widened, so the work per pixel is
        // done once per source row.
        for (int k = 1; k < scale; ++k)
            std::memcpy(scaled.Row(y * scale + k), to, static_cast<size_t>(scaled.Width) * 4);
    }
    return scaled;
}

TPNGImage AnimationFrame(TRenderer &renderer, int f, const TAnimationOptions &options)
{
    std::optional<TPNGImage> image = DrawFramePNG(renderer, f, options.Shadows);
    // A missing picture and one without area are the same error here, so callers may rely on
    // having pixels.
    if (!image || image->Empty())
        throw ESpriteError("The sprite has no pictures to animate: its canvas has no area.");
    return ScaleNearest(*image, options.Scale);
}

std::string AnimationProblem(const TSHP &sprite, const TAnimationOptions &options, uint64_t pixelLimit)
{
    if (sprite.FrameCount() == 0)
        return "The sprite has no frames to animate.";
    if (sprite.Width <= 0 || sprite.Height <= 0)
        return "The sprite has no pictures to animate: its canvas has no area.";
    // Tested as "not inside the range" so that NaN is refused too; two tests for "outside" would
    // let it through.
    if (!(options.FramesPerSecond >= MinFramesPerSecond && options.FramesPerSecond <= MaxFramesPerSecond))
        return "The speed must lie between 0.1 and 100 frames a second.";
    if (options.Scale < 1 || options.Scale > MaxAnimationScale)
        return "The scale must lie between 1 and " + std::to_string(MaxAnimationScale) + ".";
    // Widened to 64 bits before multiplying, so that a large canvas times the scale can't overflow
    // before it is compared with the limit.
    const int64_t width = int64_t(sprite.Width) * options.Scale, height = int64_t(sprite.Height) * options.Scale;
    if (width > 0xFFFF || height > 0xFFFF)
        return "The enlarged picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is larger than 65535 pixels a side.";
    // The side check above must come first: with both sides at most 65535 the product times 4
    // stays far below the range of 64 bits. A picture of 1000 x 500 at scale 2 needs 2000 x 1000 x
    // 4 = 8,000,000 bytes. This counts a single enlarged frame, not the whole animation.
    if (uint64_t(width) * uint64_t(height) * 4 > pixelLimit)
        return "The enlarged picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels needs more than the limit of pixel memory.";
    return {};
}

namespace {

// The renderer's sprite, checked for an animation of options.
const TSHP &AnimatedSprite(const TRenderer &renderer, const TAnimationOptions &options)
{
    // Must precede the dereference below. The reference returned is to the renderer's own sprite,
    // so it is valid only as long as the renderer keeps that sprite.
    if (!renderer.Sprite())
        throw ESpriteError("There is no sprite to animate.");
    const std::string problem = AnimationProblem(*renderer.Sprite(), options, renderer.PixelMemoryLimit());
    if (!problem.empty())
        throw ESpriteError(problem);
    return *renderer.Sprite();
}

// Draws the frames one at a time and hands each, with its place in the
// sequence, to add; keeps about one rendered frame in memory.
template <typename TAdd>
void ForEachAnimationFrame(TRenderer &renderer, const TAnimationOptions &options, const std::vector<int> &frames,
                           TAdd add)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        const int f = frames[i];
        add(i, AnimationFrame(renderer, f, options));
        // Freed only after add has returned, so add must finish with the picture during the call.
        // Without this the renderer's frames would pile up over a long animation.
        renderer.FreeFrameAndShadow(f);
    }
}

uint32_t PixelColour(const uint8_t *p)
{
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// Distance in RGB without the square root, which is enough to compare. The channels are made int
// before subtracting, so differences may be negative; the largest result, 3 x 255 x 255 = 195075,
// fits easily.
int SquaredDistance(uint32_t a, uint32_t b)
{
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

} // namespace

// ---------------------------------------------------------------------------
// GIF.

TGIFFrameColours GIFFrameColours(const TPNGImage &frame)
{
    struct TSlot {
        uint32_t Colour;
        size_t Count;
    };
    std::vector<TSlot> slots; // opaque colours, in order of first appearance
    std::unordered_map<uint32_t, uint32_t> slotOf;
    const size_t count = static_cast<size_t>(frame.Width) * frame.Height;
    // A first pass gives each pixel a slot number, as the table index of a colour can't be known
    // until all colours are counted. UINT32_MAX marks a transparent pixel.
    std::vector<uint32_t> pixelSlot(count);
    uint32_t lastColour = 0, lastSlot = UINT32_MAX;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *p = frame.Pixels.data() + i * 4;
        // Only alpha 0 is transparent. Any other alpha counts as fully opaque, since a GIF has no
        // partial transparency and PixelColour drops the alpha.
        if (p[3] == 0) {
            pixelSlot[i] = UINT32_MAX;
            continue;
        }
        const uint32_t colour = PixelColour(p);
        // Neighbouring pixels often share a colour, so the map is asked only when the colour
        // changes. Transparent pixels leave the remembered colour in place. UINT32_MAX means that
        // no opaque pixel has been seen yet.
        if (lastSlot == UINT32_MAX || colour != lastColour) {
            const auto [at, added] = slotOf.try_emplace(colour, static_cast<uint32_t>(slots.size()));
            if (added)
                slots.push_back({colour, 0});
            lastColour = colour;
            lastSlot = at->second;
        }
        ++slots[lastSlot].Count;
        pixelSlot[i] = lastSlot;
    }

    // The table index of every slot: all of them when they fit, else the 255
    // most frequent (earlier first among equals) and the nearest of those.
    std::vector<uint8_t> indexOf(slots.size());
    TGIFFrameColours result;
    // Entry 0 is kept for transparent pixels, even in a frame that has none. That leaves 255 of
    // the 256 entries of a GIF table for opaque colours, and black pixels get an entry of their
    // own instead of sharing this one.
    result.Colours.push_back(0);
    if (slots.size() <= 255) {
        for (size_t s = 0; s < slots.size(); ++s) {
            result.Colours.push_back(slots[s].Colour);
            indexOf[s] = static_cast<uint8_t>(s + 1);
        }
    } else {
        std::vector<uint32_t> order(slots.size());
        std::iota(order.begin(), order.end(), 0);
        // The stable sort keeps equal counts in order of first appearance, which makes the choice
        // of colours the same on every run.
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return slots[a].Count > slots[b].Count; });
        // Only membership in the first 255 matters from here on, so they are put back in order of
        // appearance. The table then has the same order as in the case where all colours fit.
        std::sort(order.begin(), order.begin() + 255);
        std::vector<bool> kept(slots.size(), false);
        for (size_t k = 0; k < 255; ++k) {
            kept[order[k]] = true;
            result.Colours.push_back(slots[order[k]].Colour);
            indexOf[order[k]] = static_cast<uint8_t>(k + 1);
        }
        for (size_t s = 0; s < slots.size(); ++s) {
            if (kept[s])
                continue;
            // The search starts at entry 1, so an opaque pixel can never be matched to the
            // transparent entry, however dark it is. On a tie the lower index stays.
            size_t best = 1;
            for (size_t k = 2; k < result.Colours.size(); ++k)
                if (SquaredDistance(slots[s].Colour, result.Colours[k]) <
                    SquaredDistance(slots[s].Colour, result.Colours[best]))
                    best = k;
            indexOf[s] = static_cast<uint8_t>(best);
        }
    }
    result.Indices.resize(count);
    for (size_t i = 0; i < count; ++i)
        result.Indices[i] = pixelSlot[i] == UINT32_MAX ? 0 : indexOf[pixelSlot[i]];
    return result;
}

// What giflib's callback needs, passed as its user data. TGIFWriter holds it by pointer, so its
// address stays the same for as long as giflib may write. The stream is not owned.
struct TGIFOutput {
    TStream *Stream = nullptr;
    std::exception_ptr Error;
};

namespace {

// giflib's text for an error code; it has none for 0 and unknown codes.
std::string GIFErrorText(int error)
{
    const char *text = GifErrorString(error);
    return text ? text : "error " + std::to_string(error);
}

// giflib's output callback: the stream's error is kept for the writer to
// throw once giflib has returned.
int WriteGIFBytes(GifFileType *gif, const GifByteType *bytes, int count)
{
    auto *output = static_cast<TGIFOutput *>(gif->UserData);
    // After one failed write nothing more goes to the stream, and the first error is the one kept,
    // even if giflib goes on to write while closing.
    if (output->Error)
        return 0;
    try {
        output->Stream->Write(bytes, static_cast<size_t>(count));
    } catch (...) {
        // An exception must not travel through giflib's C code, so it is stored, and the count of
        // 0 tells giflib that the write failed.
        output->Error = std::current_exception();
        return 0;
    }
    return count;
}

GifFileType *Gif(void *gif)
{
    return static_cast<GifFileType *>(gif);
}

} // namespace

// The sides are checked before giflib is opened, because a GIF stores them in 16 bits. The
// constructor then writes the header, so the stream must be ready at this point and must outlive
// the writer.
TGIFWriter::TGIFWriter(TStream &stream, int width, int height)
    : m_output(std::make_unique<TGIFOutput>()), m_width(width), m_height(height)
{
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        throw ESpriteError("A GIF picture of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels cannot be made: a side must lie between 1 and 65535.");
    m_output->Stream = &stream;
    int error = 0;
    m_gif = EGifOpen(m_output.get(), WriteGIFBytes, &error);
    if (!m_gif)
        throw ESpriteError(std::string("The GIF file cannot be made: ") + GIFErrorText(error));
    try {
        // Asks for GIF89a, the version that has extension blocks; the loop and each frame's delay
        // and transparency depend on them.
        EGifSetGifVersion(Gif(m_gif), true);
        // No global colour table is given, because each frame brings its own.
        Check(EGifPutScreenDesc(Gif(m_gif), width, height, 8, 0, nullptr));
        // Loop forever: the application extension every browser reads.
        static const char Netscape[] = "NETSCAPE2.0";
        static const GifByteType Loop[3] = {1, 0, 0};
        Check(EGifPutExtensionLeader(Gif(m_gif), APPLICATION_EXT_FUNC_CODE));
        // The length of 11 leaves out the string's closing zero, which is not part of the block.
        Check(EGifPutExtensionBlock(Gif(m_gif), 11, Netscape));
        Check(EGifPutExtensionBlock(Gif(m_gif), 3, Loop));
        Check(EGifPutExtensionTrailer(Gif(m_gif)));
    } catch (...) {
        // A constructor that throws gets no destructor call, so giflib's handle must be closed
        // here. Check has already taken its text from the handle by then.
        EGifCloseFile(Gif(m_gif), &error);
        m_gif = nullptr;
        throw;
    }
}

TGIFWriter::~TGIFWriter()
{
    // Reached with an open handle only when Finish was not called, as after an error in a frame.
    // The result is ignored because a destructor must not throw.
    if (m_gif) {
        int error = 0;
        EGifCloseFile(Gif(m_gif), &error);
    }
}

void TGIFWriter::Check(int result)
{
    if (result == GIF_OK)
        return;
    // The stream's own error says more than giflib's general "write failed", so it goes first. The
    // text below is read from the open handle, so Check may be used only while m_gif is set.
    if (m_output->Error)
        std::rethrow_exception(m_output->Error);
    throw ESpriteError(std::string("The GIF file cannot be made: ") + GIFErrorText(Gif(m_gif)->Error));
}

// Turns one picture into a graphics control block, an image descriptor with its own colour table,
// and the rows of indexes, in that order. Call it between construction and Finish; once it has
// thrown, the output is incomplete.
void TGIFWriter::AddFrame(const TPNGImage &frame, int delay)
{
    if (frame.Width != m_width || frame.Height != m_height)
        throw ESpriteError("A GIF frame of " + std::to_string(frame.Width) + " x " + std::to_string(frame.Height) +
                           " pixels does not fit a picture of " + std::to_string(m_width) + " x " +
                           std::to_string(m_height) + ".");
    const TGIFFrameColours colours = GIFFrameColours(frame);
    // A GIF table holds a power of two of entries, at least 2. Five colours and the transparent
    // entry make 6, so bits becomes 3 and the table gets 8 entries, the last two black and unused.
    // The full 256 entries give 8 bits.
    int bits = 1;
    while ((size_t(1) << bits) < colours.Colours.size())
        ++bits;
    std::vector<GifColorType> table(size_t(1) << bits, GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.Colours.size(); ++i)
        table[i] = GifColorType{static_cast<GifByteType>(colours.Colours[i] >> 16),
                                static_cast<GifByteType>(colours.Colours[i] >> 8),
                                static_cast<GifByteType>(colours.Colours[i])};
    ColorMapObject *map = GifMakeMapObject(static_cast<int>(table.size()), table.data());
    if (!map)
        throw EMemoryLimit("Not enough memory for a GIF colour table.");

    GraphicsControlBlock control{};
    // Clears the frame before the next one is drawn. Without it the old picture would show through
    // wherever the next one is transparent.
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.UserInputFlag = false;
    // The field has 16 bits and counts hundredths of a second, so a longer delay is cut to 65535
    // instead of wrapping round.
    control.DelayTime = std::clamp(delay, 0, 0xFFFF);
    control.TransparentColor = 0;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    int result = EGifPutExtension(Gif(m_gif), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    // Skipped when the control block failed, so that result keeps the first failure until the
    // table has been freed.
    if (result == GIF_OK)
        result = EGifPutImageDesc(Gif(m_gif), 0, 0, m_width, m_height, false, map);
    // Freed before Check, which may throw and would otherwise leak it.
    GifFreeMapObject(map);
    Check(result);
    // giflib takes the rows as writable pointers but only reads them.
    std::vector<GifPixelType> row(static_cast<size_t>(m_width));
    for (int y = 0; y < m_height; ++y) {
        std::memcpy(row.data(), colours.Indices.data() + static_cast<size_t>(y) * m_width, row.size());
        Check(EGifPutLine(Gif(m_gif), row.data(), m_width));
    }
}

// Closing writes the end of the file, so it can still fail and must be checked. The handle is
// given up first because giflib releases it during the close, and the destructor must not close it
// a second time. The writer takes no more frames afterwards.
void TGIFWriter::Finish()
{
    int error = 0;
    GifFileType *gif = Gif(m_gif);
    m_gif = nullptr;
    if (EGifCloseFile(gif, &error) != GIF_OK) {
        if (m_output->Error)
            std::rethrow_exception(m_output->Error);
        throw ESpriteError(std::string("The GIF file cannot be made: ") + GIFErrorText(error));
    }
    // Catches a stream error that giflib did not pass on in its result; without this a cut file
    // would count as written.
    if (m_output->Error)
        std::rethrow_exception(m_output->Error);
}

void WriteAnimatedGIF(TRenderer &renderer, const TAnimationOptions &options, TStream &stream)
{
    const TSHP &sprite = AnimatedSprite(renderer, options);
    const std::vector<int> frames = AnimationFrameNumbers(sprite, options.Shadows);
    // A GIF counts time in hundredths of a second, hence 100 units. The list has one delay per
    // frame, which the lambda below indexes by the place in the sequence.
    const std::vector<int> delays = FrameDelays(static_cast<int>(frames.size()), options.FramesPerSecond, 100);
    TGIFWriter writer(stream, sprite.Width * options.Scale, sprite.Height * options.Scale);
    ForEachAnimationFrame(renderer, options, frames,
                          [&](size_t i, const TPNGImage &image) { writer.AddFrame(image, delays[i]); });
    writer.Finish();
}

void SaveAnimatedGIF(TRenderer &renderer, const TAnimationOptions &options, const std::string &path)
{
    // Checked before the file is touched, so that a sprite that can't be animated fails without
    // any writing. WriteAnimatedGIF checks again because it can also be called on its own.
    AnimatedSprite(renderer, options);
    WriteFileReplacing(path, [&](TStream &file) { WriteAnimatedGIF(renderer, options, file); });
}

// ---------------------------------------------------------------------------
// APNG.

namespace {

constexpr uint8_t PNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Compressed image data goes out in chunks of at most this many bytes.
constexpr size_t DataChunkSize = size_t(1) << 20;

// PNG stores numbers with the highest byte first, whatever the machine's own order: 0x01020304 is
// appended as 01 02 03 04.
void Append32(std::vector<uint8_t> &data, uint32_t value)
{
    data.push_back(static_cast<uint8_t>(value >> 24));
    data.push_back(static_cast<uint8_t>(value >> 16));
    data.push_back(static_cast<uint8_t>(value >> 8));
    data.push_back(static_cast<uint8_t>(value));
}

void Append16(std::vector<uint8_t> &data, uint16_t value)
{
    data.push_back(static_cast<uint8_t>(value >> 8));
    data.push_back(static_cast<uint8_t>(value));
}

// The zlib stream of an RGBA image, every row with filter type "none".
std::vector<uint8_t> CompressRows(const TPNGImage &image)
{
    const size_t stride = static_cast<size_t>(image.Width) * 4;
    std::vector<uint8_t> raw;
    // Each row takes one byte more than its pixels, for the filter type in front. A picture of 2 x
    // 3 pixels needs (8 + 1) x 3 = 27 bytes.
    raw.reserve((stride + 1) * static_cast<size_t>(image.Height));
    for (int y = 0; y < image.Height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), image.Row(y), image.Row(y) + stride);
    }
    // The buffer is sized for the worst case, so lack of room can't make compress2 fail. The call
    // then puts the real length in size, and the vector is cut to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> compressed(size);
    if (compress2(compressed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        throw EMemoryLimit("Not enough memory to compress a PNG frame.");
    compressed.resize(size);
    return compressed;
}

} // namespace

// Writes everything that comes before the first frame. The frame count goes into acTL at once,
// since the stream is written only forwards here; it must be known in advance, and AddFrame and
// Finish hold the caller to it.
TAPNGWriter::TAPNGWriter(TStream &stream, int width, int height, int frameCount)
    : m_stream(stream), m_width(width), m_height(height), m_frameCount(frameCount)
{
    if (width < 1 || height < 1 || frameCount < 1)
        throw ESpriteError("An animated PNG of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels and " + std::to_string(frameCount) + " frames cannot be made.");
    m_stream.Write(PNGSignature, sizeof PNGSignature);
    std::vector<uint8_t> header;
    Append32(header, static_cast<uint32_t>(width));
    Append32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, filters, not interlaced
    WriteChunk("IHDR", header);
    std::vector<uint8_t> control;
    Append32(control, static_cast<uint32_t>(frameCount));
    Append32(control, 0); // plays: forever
    WriteChunk("acTL", control);
}

// Builds the whole chunk in memory and writes it in one call: length, type, data, CRC. The 12
// bytes on top of the data are three fields of 4, so IHDR with 13 bytes of data takes 25. Type
// must have at least 4 characters.
void TAPNGWriter::WriteChunk(const char *type, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> chunk;
    chunk.reserve(data.size() + 12);
    Append32(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, so it starts 4 bytes in and runs
    // over 4 bytes more than the data.
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(data.size() + 4));
    Append32(chunk, static_cast<uint32_t>(crc));
    m_stream.Write(chunk.data(), chunk.size());
}

// Writes the frame's control chunk and then its compressed pixels. The number of calls is limited
// to the count announced in the header, and frames must come in the order in which they are shown.
void TAPNGWriter::AddFrame(const TPNGImage &frame, int delayNumerator, int delayDenominator)
{
    if (frame.Width != m_width || frame.Height != m_height)
        throw ESpriteError("A PNG frame of " + std::to_string(frame.Width) + " x " + std::to_string(frame.Height) +
                           " pixels does not fit a picture of " + std::to_string(m_width) + " x " +
                           std::to_string(m_height) + ".");
    if (m_framesWritten >= m_frameCount)
        throw ESpriteError("The animated PNG has room for " + std::to_string(m_frameCount) + " frames only.");
    std::vector<uint8_t> control;
    // Control chunks and fdAT chunks share one running number, and a reader expects it without
    // gaps, so it grows with each number written. If a later frame's fcTL gets n and its data
    // fills three chunks, those get n + 1 to n + 3.
    Append32(control, m_sequence++);
    Append32(control, static_cast<uint32_t>(m_width));
    Append32(control, static_cast<uint32_t>(m_height));
    Append32(control, 0); // x offset
    Append32(control, 0); // y offset
    Append16(control, static_cast<uint16_t>(std::clamp(delayNumerator, 0, 0xFFFF)));
    Append16(control, static_cast<uint16_t>(std::clamp(delayDenominator, 0, 0xFFFF)));
    control.push_back(0); // dispose: none (the next frame covers everything)
    control.push_back(0); // blend: source (alpha replaces, never mixes)
    WriteChunk("fcTL", control);
    const std::vector<uint8_t> compressed = CompressRows(frame);
    // The pieces form one zlib stream and can be cut at any byte. With 2.5 MiB of compressed data
    // the chunks hold 1, 1 and 0.5 MiB.
    for (size_t at = 0; at < compressed.size(); at += DataChunkSize) {
        const size_t size = std::min(DataChunkSize, compressed.size() - at);
        std::vector<uint8_t> data;
        // The first frame is the ordinary PNG image, in IDAT chunks without a number, so a viewer
        // that knows nothing of animation still shows it. Later frames use fdAT, whose data starts
        // with the sequence number.
        if (m_framesWritten > 0) {
            data.reserve(size + 4);
            Append32(data, m_sequence++);
        }
        data.insert(data.end(), compressed.begin() + static_cast<ptrdiff_t>(at),
                    compressed.begin() + static_cast<ptrdiff_t>(at + size));
        WriteChunk(m_framesWritten == 0 ? "IDAT" : "fdAT", data);
    }
    ++m_framesWritten;
}

// A file with fewer frames than acTL announced would be invalid, so it is refused before the end
// chunk is written. Too many frames can't get this far, as AddFrame stops them.
void TAPNGWriter::Finish()
{
    if (m_framesWritten != m_frameCount)
        throw ESpriteError("The animated PNG announced " + std::to_string(m_frameCount) + " frames but has " +
                           std::to_string(m_framesWritten) + ".");
    WriteChunk("IEND", {});
}

void WriteAnimatedPNG(TRenderer &renderer, const TAnimationOptions &options, TStream &stream)
{
    const TSHP &sprite = AnimatedSprite(renderer, options);
    const std::vector<int> frames = AnimationFrameNumbers(sprite, options.Shadows);
    // Delays are in thousandths of a second, matching the denominator of 1000 given to AddFrame
    // below; the two must change together. At 15 frames a second the first three are 67, 66 and
    // 67.
    const std::vector<int> delays = FrameDelays(static_cast<int>(frames.size()), options.FramesPerSecond, 1000);
    TAPNGWriter writer(stream, sprite.Width * options.Scale, sprite.Height * options.Scale,
                       static_cast<int>(frames.size()));
    ForEachAnimationFrame(renderer, options, frames,
                          [&](size_t i, const TPNGImage &image) { writer.AddFrame(image, delays[i], 1000); });
    writer.Finish();
}

void SaveAnimatedPNG(TRenderer &renderer, const TAnimationOptions &options, const std::string &path)
{
    // Run for its exceptions only, so that bad options are reported before WriteFileReplacing
    // starts.
    AnimatedSprite(renderer, options);
    WriteFileReplacing(path, [&](TStream &file) { WriteAnimatedPNG(renderer, options, file); });
}

} // namespace korvane
