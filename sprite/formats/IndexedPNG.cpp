// SPDX-License-Identifier: MIT
#include "IndexedPNG.h"

#include "Errors.h"
#include "FileWrite.h"
#include "SHP.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

// libpng reports errors by longjmp to the setjmp of the function that called
// it. The functions below that call setjmp hold only plain values, and the
// callbacks that libpng jumps out of hold none either, so no destructor is
// ever skipped; every C++ object lives in the callers.

namespace {

// This is 2^31 - 1, the largest side the PNG format allows and the largest 32-bit int, so the
// casts of width and height to int in ReadIndexedPNG can't turn negative. Handing it to libpng
// replaces libpng's own default limit of one million a side.
constexpr uint32_t LargestSide = 0x7FFFFFFF;

// Carries one read or write across libpng's C code. ReadIndexedPNG or WriteIndexedPNG owns it,
// libpng holds its address as the error pointer, and the callbacks leave their result here before
// they jump. It must be declared before the TReadStruct or TWriteStruct that points to it, so that
// it is destroyed after it.
struct TPNGState {
    std::span<const uint8_t> Bytes; // reading
    size_t Position = 0;
    TStream *Stream = nullptr; // writing
    // Holds the stream's exception while longjmp unwinds the libpng calls, which no C++ exception
    // should cross.
    std::exception_ptr WriteError;
    char Message[256] = "";
};

TPNGState &State(png_structp png)
{
    return *static_cast<TPNGState *>(png_get_error_ptr(png));
}

// Must not return to libpng. The text is copied before the jump because libpng may have built it
// in a stack buffer that the jump abandons; a longer text is cut to 255 characters.
void OnError(png_structp png, png_const_charp message)
{
    std::snprintf(State(png).Message, sizeof State(png).Message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; with no callback libpng would print them to stderr.
void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep out, size_t count)
{
    TPNGState &state = State(png);
    // Position never passes the size, so the subtraction can't wrap, as Position + count could.
    // With 100 bytes and Position 96, a request for 8 finds 4 left and fails. png_error does not
    // return.
    if (count > state.Bytes.size() - state.Position)
        png_error(png, "The file ends before the image does.");
    std::memcpy(out, state.Bytes.data() + state.Position, count);
    state.Position += count;
}

void WriteData(png_structp png, png_bytep data, size_t count)
{
    TPNGState &state = State(png);
    // The jump waits until the catch block has ended: leaving the handler by longjmp would skip
    // the release of the caught exception.
    bool failed = false;
    try {
        state.Stream->Write(data, count);
    } catch (...) {
        state.WriteError = std::current_exception();
        failed = true;
    }
    if (failed)
        png_error(png, "The file could not be written.");
}

// An empty callback is passed because for a null one libpng falls back to its own flush, which
// expects a FILE.
void FlushData(png_structp) {}

struct TPNGHeader {
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    int BitDepth = 0;
    int ColourType = 0;
    int PaletteEntries = 0;
    png_color Palette[256];
};

// Reads up to the first image data. An error in any libpng call below comes back as a second
// return from setjmp, so false means the reason is in Message. Results go to the caller's header,
// not to locals, whose changed values would be indeterminate after the jump.
bool ReadHeader(png_structp png, png_infop info, TPNGHeader *header)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int interlace = 0, compression = 0, filter = 0;
    png_get_IHDR(png, info, &header->Width, &header->Height, &header->BitDepth, &header->ColourType, &interlace,
                 &compression, &filter);
    png_colorp palette = nullptr;
    int entries = 0;
    // A true colour file may also carry a PLTE chunk, as a mere suggestion, so the colour type is
    // tested too. The palette pointer belongs to libpng, hence the copy.
    if (header->ColourType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &palette, &entries) != 0) {
        header->PaletteEntries = entries < 0 ? 0 : entries > 256 ? 256 : entries;
        std::memcpy(header->Palette, palette, sizeof(png_color) * static_cast<size_t>(header->PaletteEntries));
    }
    return true;
}

// Continues on the png and info that ReadHeader left at the image data. Each row must have room
// for one byte a pixel.
bool ReadRows(png_structp png, png_infop info, png_bytepp rows, int bitDepth)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Unpacks without scaling, so indices keep their values: a row of 5 pixels at 2 bits is 2
    // stored bytes and becomes 5. This and the interlace handling must be requested before
    // png_read_update_info fixes the row format.
    if (bitDepth < 8)
        png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_read_image(png, rows);
    return true;
}

bool WriteImage(png_structp png, png_infop info, const TBitmap8 *bitmap, png_bytepp rows, bool transparentZero)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap->Width), static_cast<png_uint_32>(bitmap->Height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (size_t i = 0; i < 256; ++i) {
        const uint32_t colour = bitmap->Colours[i];
        // Colours are 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
        palette[i].red = static_cast<png_byte>(colour >> 16);
        palette[i].green = static_cast<png_byte>(colour >> 8);
        palette[i].blue = static_cast<png_byte>(colour);
    }
    png_set_PLTE(png, info, palette, 256);
    if (transparentZero) {
        // One alpha entry covers index 0 only; PNG treats palette entries beyond the tRNS chunk as
        // opaque.
        png_byte alpha = 0;
        png_set_tRNS(png, info, &alpha, 1, nullptr);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// Owns the libpng read structures, so that they are freed when ReadIndexedPNG returns or throws.
// Copying is deleted because two owners would free them twice.
class TReadStruct {
public:
    explicit TReadStruct(TPNGState &state)
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
        if (m_png)
            m_info = png_create_info_struct(m_png);
        if (!m_png || !m_info)
            throw EMemoryLimit("Not enough memory to read a PNG file.");
        png_set_user_limits(m_png, LargestSide, LargestSide);
        // The data pointer stays null because ReadData finds its state through the error pointer.
        png_set_read_fn(m_png, nullptr, ReadData);
    }
    ~TReadStruct() { png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr); }
    TReadStruct(const TReadStruct &) = delete;
    TReadStruct &operator=(const TReadStruct &) = delete;
    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

class TWriteStruct {
public:
    explicit TWriteStruct(TPNGState &state)
    {
        m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
        if (m_png)
            m_info = png_create_info_struct(m_png);
        if (!m_png || !m_info)
            throw EMemoryLimit("Not enough memory to write a PNG file.");
        png_set_user_limits(m_png, LargestSide, LargestSide);
        png_set_write_fn(m_png, nullptr, WriteData, FlushData);
    }
    ~TWriteStruct() { png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr); }
    TWriteStruct(const TWriteStruct &) = delete;
    TWriteStruct &operator=(const TWriteStruct &) = delete;
    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

// The pointers lead into the bitmap's own pixels and hold only until those are resized or freed.
std::vector<png_bytep> RowPointers(TBitmap8 &bitmap)
{
    std::vector<png_bytep> rows(static_cast<size_t>(bitmap.Height));
    for (int y = 0; y < bitmap.Height; ++y)
        rows[static_cast<size_t>(y)] = bitmap.Row(y);
    return rows;
}

} // namespace

bool HasPNGSignature(std::span<const uint8_t> bytes)
{
    // The size is tested first because png_sig_cmp reads eight bytes.
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

// Works on a local result and moves it into bitmap as the last step, so a false return or an
// exception leaves bitmap as it was.
bool ReadIndexedPNG(std::span<const uint8_t> bytes, TBitmap8 &bitmap, uint64_t pixelLimit)
{
    if (!HasPNGSignature(bytes))
        throw EImageError("It is not a PNG file (it does not begin with the PNG signature).");
    TPNGState state;
    state.Bytes = bytes;
    const TReadStruct read(state);
    auto header = std::make_unique<TPNGHeader>();
    if (!ReadHeader(read.Png(), read.Info(), header.get()))
        throw EImageError(std::string("The PNG file cannot be read: ") + state.Message);
    // Comes before the size checks, so a huge true colour image returns false instead of throwing.
    if (header->ColourType != PNG_COLOR_TYPE_PALETTE)
        return false;
    const uint64_t pixels = uint64_t(header->Width) * header->Height;
    if (pixels > pixelLimit)
        throw EMemoryLimit("The PNG image of " + std::to_string(header->Width) + " x " +
                           std::to_string(header->Height) + " pixels would need more than the limit of " +
                           std::to_string(pixelLimit) + " bytes.");
    // Deflate packs at most about 1032 bytes into one, so the file's bytes
    // bound the rows it can hold: a picture they can't describe is refused
    // before its pixels are allocated.
    constexpr uint64_t DeflateRatio = 1032;
    // Rows are rounded up to whole bytes: 9 pixels at 1 bit take (9 + 7) / 8 = 2 bytes. A file of
    // 100 bytes may claim at most 101 * 1032 = 104232 bytes of rows. Sides below 2^31 and at most
    // 8 bits a pixel keep the product within 64 bits.
    const uint64_t storedBits = uint64_t(header->Width) * static_cast<uint64_t>(header->BitDepth);
    const uint64_t rowBytes = (storedBits + 7) / 8;
    if (uint64_t(header->Height) * rowBytes > (uint64_t(bytes.size()) + 1) * DeflateRatio)
        throw EImageError("The PNG file of " + std::to_string(bytes.size()) + " bytes can't hold its " +
                          std::to_string(header->Width) + " x " + std::to_string(header->Height) + " picture (" +
                          std::to_string(uint64_t(header->Height) * rowBytes) + " bytes of rows).");
    TBitmap8 result;
    result.SetSize(static_cast<int>(header->Width), static_cast<int>(header->Height));
    for (int i = 0; i < header->PaletteEntries; ++i) {
        const png_color &c = header->Palette[i];
        result.Colours[static_cast<size_t>(i)] = (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
    }
    std::vector<png_bytep> rows = RowPointers(result);
    if (!ReadRows(read.Png(), read.Info(), rows.data(), header->BitDepth))
        throw EImageError(std::string("The PNG file cannot be read: ") + state.Message);
    bitmap = std::move(result);
    return true;
}

void WriteIndexedPNG(const TBitmap8 &bitmap, TStream &stream)
{
    WriteIndexedPNG(bitmap, stream, false);
}

void WriteIndexedPNG(const TBitmap8 &bitmap, TStream &stream, bool transparentZero)
{
    // libpng reads Width bytes behind each row pointer without knowing Data's size, so a mismatch
    // must be stopped here.
    if (bitmap.Width <= 0 || bitmap.Height <= 0 ||
        bitmap.Data.size() != static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height))
        throw ESpriteError("A bitmap without pixels cannot be written as a PNG file.");
    TPNGState state;
    state.Stream = &stream;
    const TWriteStruct write(state);
    // libpng takes the rows as writable pointers but only reads them.
    std::vector<png_bytep> rows(static_cast<size_t>(bitmap.Height));
    for (int y = 0; y < bitmap.Height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(bitmap.Row(y));
    if (!WriteImage(write.Png(), write.Info(), &bitmap, rows.data(), transparentZero)) {
        // The stream's own exception takes precedence, so the caller gets its type and reason
        // rather than the general text WriteData gave libpng.
        if (state.WriteError)
            std::rethrow_exception(state.WriteError);
        throw ESpriteError(std::string("The PNG file cannot be made: ") + state.Message);
    }
}

TBitmap8 FrameIndexBitmap(const TSHP &sprite, int f)
{
    TBitmap8 bitmap;
    bitmap.SetSize(sprite.Width, sprite.Height);
    // A frame without pixels keeps the canvas that SetSize made.
    if (sprite.GetFrame(f).HasPixels())
        bitmap.Data = sprite.CanvasPixels(f, UINT64_MAX);
    for (size_t i = 0; i < bitmap.Colours.size(); ++i)
        bitmap.Colours[i] = RGBToColour(sprite.Palette[i]);
    return bitmap;
}

void SaveFrameIndexedPNG(const TSHP &sprite, int f, const std::string &path)
{
    if (sprite.Width <= 0 || sprite.Height <= 0)
        throw ESpriteError("The sprite has no pictures to write: its canvas has no area.");
    // Built before WriteFileReplacing is called, so a failure here touches no file; an exception
    // from inside the lambda makes it drop the temporary file.
    const TBitmap8 bitmap = FrameIndexBitmap(sprite, f);
    WriteFileReplacing(path, [&](TStream &file) { WriteIndexedPNG(bitmap, file, true); });
}

} // namespace korvane
