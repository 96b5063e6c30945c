// SPDX-License-Identifier: MIT
#include "FuzzFormatChecks.h"

#include "FuzzChecks.h"

#include "Animation.h"
#include "Errors.h"
#include "ImportPNG.h"
#include "PNGFile.h"
#include "Stream.h"

#include <gif_lib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

using namespace korvane;

namespace {

// Each check file names its helpers apart: a unity build compiles them as one file.
void Ensures(bool condition, const char *what)
{
    // The text is a plain pointer, so a check that holds builds no string. Messages put together
    // at run time throw TFuzzFinding directly instead.
    if (!condition)
        throw TFuzzFinding(what);
}

// --- GIF ---------------------------------------------------------------------

// giflib's text for an error code; it has none for 0 and unknown codes.
std::string GIFErrorText(int error)
{
    const char *text = GifErrorString(error);
    // Building a std::string from a null pointer is undefined, so the missing text is replaced by
    // the number, for example "error 0".
    return text ? text : "error " + std::to_string(error);
}

// The read cursor giflib gets as its user data. DecodeGIF keeps it on its stack, so it has to
// outlive the GifFileType that points to it.
struct TGIFInput {
    std::span<const uint8_t> Bytes;
    size_t Position = 0;
};

int ReadGIFBytes(GifFileType *gif, GifByteType *out, int count)
{
    auto *input = static_cast<TGIFInput *>(gif->UserData);
    // Capping at the bytes left keeps Position from passing the end, so the subtraction cannot
    // wrap. With 10 bytes, Position 8 and count 5, this call returns 2 and the next returns 0;
    // giflib takes a short count as a failed read.
    const size_t n = std::min(static_cast<size_t>(count), input->Bytes.size() - input->Position);
    std::memcpy(out, input->Bytes.data() + input->Position, n);
    input->Position += n;
    return static_cast<int>(n);
}

// The loop count of a NETSCAPE2.0 block among blocks, or -1.
int LoopCount(const ExtensionBlock *blocks, int count)
{
    // giflib keeps the name and the data of an application extension as two neighbouring blocks,
    // so a match needs a successor; with 0 or 1 blocks the loop never runs. The count is
    // little-endian: data bytes 1, 5, 0 mean 5.
    for (int i = 0; i + 1 < count; ++i)
        if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE && blocks[i].ByteCount == 11 &&
            std::memcmp(blocks[i].Bytes, "NETSCAPE2.0", 11) == 0 && blocks[i + 1].ByteCount >= 3 &&
            blocks[i + 1].Bytes[0] == 1)
            return blocks[i + 1].Bytes[1] | (blocks[i + 1].Bytes[2] << 8);
    return -1;
}

// --- APNG --------------------------------------------------------------------

uint32_t Read32(const uint8_t *p)
{
    // PNG numbers are big-endian: 00 00 01 02 is 258. The casts come before the shifts because a
    // byte of 128 or more shifted by 24 would not fit in an int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void Append32(std::vector<uint8_t> &data, uint32_t value)
{
    // shift has to be signed: it ends the loop by reaching -8, which an unsigned counter never
    // would.
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendChunk(std::vector<uint8_t> &png, const char *type, std::span<const uint8_t> data)
{
    Append32(png, static_cast<uint32_t>(data.size()));
    // An offset, not a pointer, because the inserts below may move the buffer. It lies after the
    // length field: the CRC covers type and data but not the length.
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    Append32(png, static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// One fcTL's fields together with the compressed image data of the IDAT or fdAT chunks that follow
// it, joined in file order.
struct TAPNGFrame {
    uint32_t Width = 0, Height = 0, X = 0, Y = 0;
    int DelayNumerator = 0, DelayDenominator = 0, Dispose = 0, Blend = 0;
    std::vector<uint8_t> Data;
};

// Draws frame (already decoded into image) onto canvas at its place.
void Compose(TPNGImage &canvas, const TPNGImage &image, const TAPNGFrame &frame)
{
    // Nothing is clipped here: DecodeAPNG has already refused a frame that reaches outside the
    // canvas.
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            uint8_t *to = canvas.Pixel(static_cast<int>(frame.X) + x, static_cast<int>(frame.Y) + y);
            const uint8_t *from = image.Pixel(x, y);
            // Blend 0 replaces the canvas pixel even when the new one is transparent. With Blend 1
            // an opaque pixel gives the same result as a copy, and one with alpha 0 leaves the
            // canvas alone.
            if (frame.Blend == 0 || from[3] == 255) {
                std::memcpy(to, from, 4);
            } else if (from[3] != 0) {
                // Straight alpha "over": only what the tests need to tell apart.
                const int a = from[3], b = to[3] * (255 - a) / 255, out = a + b;
                // The colours are mixed before to[3] is overwritten. Alpha 128 over an opaque
                // pixel gives a = 128, b = 127, out = 255, so 200 over 100 becomes 150. out is at
                // least a, which is not 0 here, so the division is defined.
                for (int c = 0; c < 3; ++c)
                    to[c] = static_cast<uint8_t>((from[c] * a + to[c] * b) / out);
                to[3] = static_cast<uint8_t>(out);
            }
        }
}

} // namespace

// Lets giflib read the whole file, then replays the frames on one RGBA canvas. Each stored picture
// is the full canvas as a viewer shows it, not just the frame's own rectangle.
TDecodedAnimation DecodeGIF(std::span<const uint8_t> bytes)
{
    TGIFInput input{bytes, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&input, ReadGIFBytes, &error);
    if (!gif)
        throw TFuzzFinding("giflib cannot open the GIF: " + GIFErrorText(error));
    // Closes the file on every way out, including the exceptions thrown below. It is declared
    // after input, so it is destroyed first, while the cursor still exists.
    struct TClose {
        GifFileType *Gif;
        ~TClose()
        {
            int e = 0;
            DGifCloseFile(Gif, &e);
        }
    } close{gif};
    if (DGifSlurp(gif) != GIF_OK)
        throw TFuzzFinding("giflib cannot read the GIF: " + GIFErrorText(gif->Error));

    TDecodedAnimation animation;
    animation.Width = gif->SWidth;
    animation.Height = gif->SHeight;
    TPNGImage canvas;
    canvas.SetSize(gif->SWidth, gif->SHeight);
    // giflib attaches extensions to the image that follows them, and those after the last image to
    // the file itself, so both places are searched. The first count found ends the search.
    for (int i = 0; i < gif->ImageCount && animation.Loops < 0; ++i)
        animation.Loops = LoopCount(gif->SavedImages[i].ExtensionBlocks, gif->SavedImages[i].ExtensionBlockCount);
    if (animation.Loops < 0)
        animation.Loops = LoopCount(gif->ExtensionBlocks, gif->ExtensionBlockCount);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        // A frame without a graphics control block leaves control as it is set here: no delay, no
        // disposal and no transparent index. A zero in this field would make index 0 transparent.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        // A frame's own table takes precedence over the file's shared one; a GIF may legally lack
        // both, hence the check.
        const ColorMapObject *map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        Ensures(map != nullptr, "a GIF frame without colour table");
        // Copied before the frame is drawn, because DISPOSE_PREVIOUS has to bring back exactly
        // this state.
        const TPNGImage before = canvas;
        const GifImageDesc &d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int cx = d.Left + x, cy = d.Top + y;
                const int index = image.RasterBits[static_cast<size_t>(y) * d.Width + x];
                // Frames may reach past the canvas, so such pixels are skipped. A transparent
                // pixel keeps what earlier frames left there.
                if (cx >= canvas.Width || cy >= canvas.Height || index == control.TransparentColor)
                    continue;
                uint8_t *to = canvas.Pixel(cx, cy);
                // An index past the end of the table is drawn as opaque black rather than read out
                // of bounds.
                const GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
                to[0] = c.Red;
                to[1] = c.Green;
                to[2] = c.Blue;
                to[3] = 255;
            }
        // Stored before disposal, which only affects what the next frame is drawn on. GIF delays
        // count hundredths of a second, hence the denominator 100.
        animation.Frames.push_back({canvas, control.DelayTime, 100, control.DisposalMode});
        // Disposal touches only the frame's rectangle, clipped to the canvas. Background means
        // fully transparent here, not the background colour the file names.
        if (control.DisposalMode == DISPOSE_BACKGROUND || control.DisposalMode == DISPOSE_PREVIOUS)
            for (int y = d.Top; y < std::min(d.Top + d.Height, canvas.Height); ++y)
                for (int x = d.Left; x < std::min(d.Left + d.Width, canvas.Width); ++x) {
                    if (control.DisposalMode == DISPOSE_BACKGROUND)
                        std::memset(canvas.Pixel(x, y), 0, 4);
                    else
                        std::memcpy(canvas.Pixel(x, y), before.Pixel(x, y), 4);
                }
    }
    return animation;
}

// Works in two passes: the first checks the chunks and collects the frames, the second turns each
// frame into a still PNG of its own, decodes that with LoadPNGBytes and composes it onto the
// canvas.
TDecodedAnimation DecodeAPNG(std::span<const uint8_t> bytes)
{
    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Ensures(bytes.size() >= 8 && std::memcmp(bytes.data(), Signature, 8) == 0, "no PNG signature");
    std::vector<uint8_t> header; // IHDR's data
    std::vector<TAPNGFrame> frames;
    TDecodedAnimation animation;
    uint32_t frameCount = 0, sequence = 0;
    bool ended = false;
    for (size_t at = 8; at < bytes.size();) {
        // An empty chunk takes 12 bytes: length, type and CRC. This test must come first so that
        // the subtraction in the next one cannot wrap; with 20 bytes left, a length of up to 8
        // passes.
        Ensures(bytes.size() - at >= 12, "a chunk cut short");
        const uint32_t length = Read32(bytes.data() + at);
        Ensures(length <= bytes.size() - at - 12, "a chunk longer than the file");
        const std::string type(reinterpret_cast<const char *>(bytes.data() + at + 4), 4);
        const uint8_t *data = bytes.data() + at + 8;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data() + at + 4, length + 4));
        if (crc != Read32(data + length))
            throw TFuzzFinding("a bad CRC in " + type);
        at += size_t(length) + 12;
        if (type == "IHDR") {
            Ensures(length == 13, "IHDR of the wrong size");
            header.assign(data, data + length);
            animation.Width = static_cast<int>(Read32(data));
            animation.Height = static_cast<int>(Read32(data + 4));
        } else if (type == "acTL") {
            Ensures(length == 8, "acTL of the wrong size");
            frameCount = Read32(data);
            animation.Loops = static_cast<int>(Read32(data + 4));
        } else if (type == "fcTL") {
            Ensures(length == 26, "fcTL of the wrong size");
            // fcTL and fdAT chunks share one sequence, which starts at 0 and rises by one with
            // each chunk of either type.
            Ensures(Read32(data) == sequence++, "fcTL out of sequence");
            TAPNGFrame frame;
            frame.Width = Read32(data + 4);
            frame.Height = Read32(data + 8);
            frame.X = Read32(data + 12);
            frame.Y = Read32(data + 16);
            frame.DelayNumerator = (data[20] << 8) | data[21];
            frame.DelayDenominator = (data[22] << 8) | data[23];
            frame.Dispose = data[24];
            frame.Blend = data[25];
            // The sums are made in 64 bits, so an offset near the 32-bit maximum cannot wrap round
            // and seem to fit.
            Ensures(frame.Width >= 1 && frame.Height >= 1 && frame.X + uint64_t(frame.Width) <= Read32(header.data()) &&
                        frame.Y + uint64_t(frame.Height) <= Read32(header.data() + 4),
                    "a frame outside the picture");
            Ensures(frame.Dispose <= 2 && frame.Blend <= 1, "an unknown dispose or blend operation");
            frames.push_back(std::move(frame));
        } else if (type == "IDAT") {
            // The still image has to be the animation's first frame: an IDAT before any fcTL,
            // which APNG itself permits, is a finding here.
            Ensures(frames.size() == 1, "IDAT that is not the first frame's");
            frames.back().Data.insert(frames.back().Data.end(), data, data + length);
        } else if (type == "fdAT") {
            // fdAT carries the second and later frames. Its first four bytes are the sequence
            // number; without them the rest is the same as IDAT content.
            Ensures(length >= 4 && !frames.empty() && frames.size() > 1, "fdAT without its fcTL");
            Ensures(Read32(data) == sequence++, "fdAT out of sequence");
            frames.back().Data.insert(frames.back().Data.end(), data + 4, data + length);
        } else if (type == "IEND") {
            ended = true;
            break;
        }
    }
    Ensures(ended, "no IEND");
    // Without an acTL, frameCount stays 0, so a file that has frames but no acTL fails here too.
    Ensures(!header.empty() && frameCount == frames.size(), "acTL counts another number of frames");
    TPNGImage canvas;
    canvas.SetSize(animation.Width, animation.Height);
    for (const TAPNGFrame &frame : frames) {
        std::vector<uint8_t> png(Signature, Signature + 8);
        std::vector<uint8_t> frameHeader = header;
        std::vector<uint8_t> size;
        Append32(size, frame.Width);
        Append32(size, frame.Height);
        // Only the first eight bytes, width and height, change. Bit depth, colour type and the
        // rest of IHDR stay, since all frames share them.
        std::copy(size.begin(), size.end(), frameHeader.begin());
        AppendChunk(png, "IHDR", frameHeader);
        AppendChunk(png, "IDAT", frame.Data);
        AppendChunk(png, "IEND", {});
        TPNGImage image;
        try {
            image = LoadPNGBytes(png, "APNG frame");
        } catch (const ESpriteError &e) {
            throw TFuzzFinding(std::string("libpng cannot decode an APNG frame: ") + e.what());
        }
        const TPNGImage before = canvas;
        Compose(canvas, image, frame);
        animation.Frames.push_back({canvas, frame.DelayNumerator, frame.DelayDenominator, frame.Dispose});
        // Dispose 0 leaves the canvas as drawn and skips the loop, 1 clears the frame's rectangle
        // to transparent, and 2 restores it from before. The picture pushed above is already
        // complete.
        for (uint32_t y = 0; y < frame.Height && frame.Dispose != 0; ++y)
            for (uint32_t x = 0; x < frame.Width; ++x) {
                uint8_t *to = canvas.Pixel(int(frame.X + x), int(frame.Y + y));
                if (frame.Dispose == 1)
                    std::memset(to, 0, 4);
                else
                    std::memcpy(to, before.Pixel(int(frame.X + x), int(frame.Y + y)), 4);
            }
    }
    return animation;
}

void CheckGIFWriteRoundTrip(std::span<const uint8_t> input)
{
    if (input.size() < 3)
        return;
    // Sizes run from 1 to 32, frames from 1 to 4 and the delay from 0 to 63. Bytes 31, 0, 11 give
    // a 32 x 1 picture, 4 frames and delay 2.
    const int width = (input[0] & 31) + 1, height = (input[1] & 31) + 1, count = (input[2] & 3) + 1;
    const int delay = input[2] >> 2;
    const std::span<const uint8_t> pixels = input.subspan(3);
    std::vector<TPNGImage> frames(static_cast<size_t>(count));
    // Runs on across the frames, so a later frame continues in the input where the last one
    // stopped, starting over at its end. Without pixel bytes all frames are fully transparent.
    size_t at = 0;
    for (TPNGImage &frame : frames) {
        frame.SetSize(width, height);
        for (uint8_t &byte : frame.Pixels)
            byte = pixels.empty() ? 0 : pixels[at++ % pixels.size()];
    }
    TMemoryStream stream;
    TGIFWriter writer(stream, width, height);
    for (const TPNGImage &frame : frames)
        writer.AddFrame(frame, delay);
    writer.Finish();

    const TDecodedAnimation decoded = DecodeGIF(stream.Data());
    Ensures(decoded.Width == width && decoded.Height == height, "the GIF has another size");
    Ensures(decoded.Loops == 0, "the GIF does not loop forever");
    Ensures(decoded.Frames.size() == frames.size(), "the GIF has another number of frames");
    for (size_t f = 0; f < frames.size(); ++f) {
        // Computed again from the source frame, to give the table and indices the decoded pixels
        // are held against.
        const TGIFFrameColours colours = GIFFrameColours(frames[f]);
        Ensures(colours.Colours.size() <= 256, "more than 256 colours in a table");
        Ensures(decoded.Frames[f].DelayNumerator == delay, "a frame with another delay");
        // Entry 0 is left out of the comparison, so it may equal another colour; the entries from
        // 1 on must all differ.
        for (size_t i = 1; i < colours.Colours.size(); ++i)
            for (size_t j = 1; j < i; ++j)
                Ensures(colours.Colours[i] != colours.Colours[j], "a colour twice in a frame's table");
        std::set<uint32_t> distinct;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (const uint8_t *p = frames[f].Pixel(x, y); p[3] != 0)
                    distinct.insert((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        // Only visible pixels count, and their alpha is ignored. Up to 255 colours must survive
        // unchanged; above that a pixel need only match its table entry.
        const bool exact = distinct.size() <= 255;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t *in = frames[f].Pixel(x, y);
                const uint8_t *out = decoded.Frames[f].Image.Pixel(x, y);
                // Alpha 0 alone counts as transparent; a pixel with alpha 1 to 254 must come back
                // fully opaque.
                if (in[3] == 0) {
                    Ensures(out[3] == 0, "a transparent pixel drawn");
                    continue;
                }
                Ensures(out[3] == 255, "a visible pixel not opaque");
                const uint32_t colour = (uint32_t(out[0]) << 16) | (uint32_t(out[1]) << 8) | out[2];
                const uint32_t promised = colours.Colours[colours.Indices[size_t(y) * width + x]];
                Ensures(colour == promised, "a pixel of another colour than its table entry");
                if (exact)
                    Ensures(colour == ((uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2]),
                            "a colour changed in a frame of at most 255 colours");
            }
    }
}

void CheckImportPNG(std::span<const uint8_t> input)
{
    TImportPicture picture;
    try {
        // A refusal through EFileError or EMemoryLimit is a valid outcome; any other exception
        // escapes to the caller.
        picture = ReadImportPicture(input, "input.png", FuzzSmallPixelMemoryLimit);
    } catch (const EFileError &) {
        return;
    } catch (const EMemoryLimit &) {
        return;
    }
    Ensures(picture.Width() >= 1 && picture.Height() >= 1, "a picture without pixels");
    // The second pass below doubles both sides, and this keeps the doubled size within 16 bits:
    // 32767 becomes 65534.
    if (picture.Width() > 0xFFFF / 2 || picture.Height() > 0xFFFF / 2)
        return;
    TPNGImportOptions options;
    options.PixelMemoryLimit = FuzzSmallPixelMemoryLimit;
    TPalette palette;
    // The green part differs for every index up to 255, so no two entries are equal and an exact
    // colour has just one right index. Entry 64, for instance, is (0, 191, 1).
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = RGBTriple(static_cast<uint8_t>(i * 4), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i % 7));
    options.Palette = palette;
    // The first pass leaves the canvas size in options unset and expects the picture's own size;
    // the second asks for twice that on each side.
    for (const bool canvas : {false, true}) {
        if (canvas) {
            options.CanvasWidth = picture.Width() * 2;
            options.CanvasHeight = picture.Height() * 2;
        }
        TPNGImportResult result;
        try {
            // The same picture serves as frame and as shadow, so frame 0 shows the normal
            // conversion and frame 1 the shadow conversion.
            result = SpriteFromPictures({picture}, {picture}, options);
        } catch (const EMemoryLimit &) {
            return;
        }
        const TSHP &sprite = result.Sprite;
        Ensures(sprite.FrameCount() == 2, "the sprite has another number of frames");
        Ensures(sprite.Width == (canvas ? 2 : 1) * picture.Width() &&
                    sprite.Height == (canvas ? 2 : 1) * picture.Height(),
                "the sprite has another canvas");
        for (int f = 0; f < 2; ++f) {
            const std::vector<uint8_t> pixels = sprite.CanvasPixels(f);
            for (int y = 0; y < sprite.Height; ++y)
                for (int x = 0; x < sprite.Width; ++x) {
                    const uint8_t index = pixels[size_t(y) * sprite.Width + x];
                    // The picture sits in the top left corner of a larger canvas, so the added
                    // area to the right and below must be index 0.
                    if (x >= picture.Width() || y >= picture.Height()) {
                        Ensures(index == 0, "a pixel outside the picture is not 0");
                        continue;
                    }
                    // A picture that has indices keeps them in both frames, the shadow included;
                    // the colour rules below apply to RGBA pictures only.
                    if (picture.Indexed) {
                        Ensures(index == picture.Indices.Row(y)[x], "an index changed");
                        continue;
                    }
                    const uint8_t *p = picture.RGBA.Pixel(x, y);
                    if (p[3] == 0) {
                        Ensures(index == 0, "a transparent pixel is not index 0");
                    } else if (p[3] == 255) {
                        Ensures(index != 0, "an opaque pixel got index 0");
                        const TRGB colour = RGBTriple(p[0], p[1], p[2]);
                        // The search skips entry 0, which stands for transparent, so an opaque
                        // pixel of that entry's colour must get some other index, and which one is
                        // not checked.
                        const auto exact = std::find(palette.begin() + 1, palette.end(), colour);
                        if (exact != palette.end())
                            Ensures(index == exact - palette.begin(), "an exact colour got another index");
                    } else if (f == 1) {
                        // Partly transparent pixels are checked in the shadow frame only; in frame
                        // 0 any index is accepted for them.
                        Ensures(index == 1, "a translucent pixel of a shadow frame is not index 1");
                    }
                }
        }
    }
}
