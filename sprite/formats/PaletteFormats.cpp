// SPDX-License-Identifier: MIT
#include "PaletteFormats.h"

#include "Errors.h"
#include "FileWrite.h"
#include "Palette.h"
#include "Stream.h"

// The web page's build has no libpng: it reads and writes every format but
// the PNG swatch.
#ifndef KORVANE_WITHOUT_PNG
#include "IndexedPNG.h"

#include <png.h>
#endif

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace korvane {

namespace {

// Reads and writes colour palettes in five file formats, converting each to or from a TPalette of
// 256 entries. Reading goes through ReadAnyPaletteBytes, which lets DetectPaletteFormat choose and
// passes the bytes to that format's reader; a malformed file ends in Malformed, as an EFileError.
// A reader touches the caller's palette only when nothing can fail any more, and entries the file
// does not hold keep their previous colours. Writing goes through PaletteFileBytes, which builds
// the complete file in memory before SavePaletteFile puts it on disk.
constexpr const char *FormatNames[PaletteFormatCount] = {"pal", "jasc", "gpl", "act", "png"};
// Both tables are indexed by the numeric value of TPaletteFormat, so their order must follow the
// enum's.
constexpr const char *FormatTitles[PaletteFormatCount] = {"6-bit game", "JASC-PAL", "GIMP", "Adobe colour table",
                                                          "PNG swatch"};

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool StartsWith(std::span<const uint8_t> bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                                                       [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// Declared noreturn, so the readers can go on after a failed check without a return of their own.
[[noreturn]] void Malformed(const std::string &name, TPaletteFormat format, const std::string &reason)
{
    throw EFileError(name + " is not a " + FormatTitles[static_cast<int>(format)] + " palette: " + reason);
}

// The lines of a text palette without their line ends (LF or CR LF).
std::vector<std::string_view> Lines(std::span<const uint8_t> bytes)
{
    // The lines are views into bytes, not copies, so bytes must outlive them. Blank lines are
    // kept, so that index + 1 is the line number in messages, but a final line end adds no line:
    // "a\n\nb\n" gives "a", "" and "b".
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Up to count whole numbers separated by blanks at the start of line; the
// rest of the line (a colour name) is left. False for fewer or for one
// outside 0 to 255.
bool Components(std::string_view line, int count, int *values)
{
    for (int k = 0; k < count; ++k) {
        line = Trim(line);
        // std::from_chars skips no leading blanks, hence the Trim before it, and it reports an
        // empty rest as an error, which catches a line with too few numbers. It does accept a
        // minus sign, so negative values need the range test.
        int value = -1;
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (error != std::errc() || value < 0 || value > 255)
            return false;
        line.remove_prefix(static_cast<size_t>(end - line.data()));
        // A number must end at a blank or at the end of the line, so "12,5" or "1.5" is refused
        // and not read as 12 or 1. On failure, values may already be partly filled.
        if (!line.empty() && line.front() != ' ' && line.front() != '\t')
            return false;
        values[k] = value;
    }
    return true;
}

// Expects values that Components has checked, so the casts lose nothing. It reads three numbers
// only; the alpha of an RGBA line is dropped here.
void SetEntry(TPalette &palette, size_t index, const int *rgb)
{
    palette[index] =
        RGBTriple(static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[2]));
}

// Too many colours give a warning, not a failure. entries is the file's full number, while the
// Count in read is capped at 256.
void TooMany(TPaletteRead &read, int entries)
{
    if (entries > 256)
        read.Warnings.push_back("it holds " + std::to_string(entries) + " colours: only the first 256 were used");
}

TPaletteRead ReadJASC(std::span<const uint8_t> bytes, const std::string &name, TPalette &palette)
{
    const std::vector<std::string_view> lines = Lines(bytes);
    if (lines.size() < 3 || Trim(lines[1]) != "0100")
        Malformed(name, TPaletteFormat::JASC, "the second line is not the version 0100");
    const std::string_view countText = Trim(lines[2]);
    int count = -1;
    const auto [end, error] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
    // The number must fill the whole line, so "256 x" is refused.
    if (error != std::errc() || end != countText.data() + countText.size() || count < 0)
        Malformed(name, TPaletteFormat::JASC, "the third line is not the number of colours");
    // Too few colour lines are refused, which also keeps the loop's index within lines; lines
    // beyond the count are ignored.
    if (static_cast<size_t>(count) > lines.size() - 3)
        Malformed(name, TPaletteFormat::JASC,
                  "it names " + std::to_string(count) + " colours but holds " + std::to_string(lines.size() - 3));
    TPaletteRead read{TPaletteFormat::JASC, std::min(count, 256), {}};
    TPalette result = palette;
    for (int i = 0; i < count; ++i) {
        int rgb[3];
        if (!Components(lines[static_cast<size_t>(i) + 3], 3, rgb))
            Malformed(name, TPaletteFormat::JASC,
                      "line " + std::to_string(i + 4) + " is not a colour of three numbers from 0 to 255");
        if (i < 256)
            SetEntry(result, static_cast<size_t>(i), rgb);
    }
    TooMany(read, count);
    // Parsing works on a copy that is assigned only here, so a bad line leaves the caller's
    // palette unchanged.
    palette = result;
    return read;
}

// The format names no number of colours, so they are counted as they are read. Blank lines and
// comment lines are skipped anywhere.
TPaletteRead ReadGIMP(std::span<const uint8_t> bytes, const std::string &name, TPalette &palette)
{
    const std::vector<std::string_view> lines = Lines(bytes);
    TPaletteRead read{TPaletteFormat::GIMP, 0, {}};
    TPalette result = palette;
    int components = 3, entries = 0;
    bool colours = false;
    for (size_t n = 1; n < lines.size(); ++n) {
        const std::string_view line = Trim(lines[n]);
        if (line.empty() || line.front() == '#')
            continue;
        // Header lines are recognised only until the first colour; a "Name:" after it is taken as
        // a colour and refused. A header line of another kind is refused the same way.
        if (!colours) {
            // The header lines come before the first colour.
            if (line.starts_with("Name:") || line.starts_with("Columns:"))
                continue;
            if (line.starts_with("Channels:")) {
                const std::string_view channels = Trim(line.substr(9));
                if (channels == "RGBA")
                    components = 4;
                else if (channels != "RGB")
                    Malformed(name, TPaletteFormat::GIMP,
                              "line " + std::to_string(n + 1) + " names channels " + std::string(channels) +
                                  ", not RGB or RGBA");
                continue;
            }
        }
        colours = true;
        int rgba[4];
        if (!Components(line, components, rgba))
            Malformed(name, TPaletteFormat::GIMP,
                      "line " + std::to_string(n + 1) + " is not a colour of " + std::to_string(components) +
                          " numbers from 0 to 255");
        // Later colours are still parsed and counted, so that the warning can give the full
        // number.
        if (entries < 256)
            SetEntry(result, static_cast<size_t>(entries), rgba);
        ++entries;
    }
    read.Count = std::min(entries, 256);
    TooMany(read, entries);
    palette = result;
    return read;
}

TPaletteRead ReadACT(std::span<const uint8_t> bytes, const std::string &name, TPalette &palette)
{
    // The format has no signature and is chosen by extension alone, so the exact size is the check
    // that the contents fit.
    if (bytes.size() != 768 && bytes.size() != 772)
        Malformed(name, TPaletteFormat::ACT, "it is " + std::to_string(bytes.size()) + " bytes, not 768 or 772");
    int count = 256;
    // The longer form has four bytes after the 768 colour bytes. The first two are the count, high
    // byte first: 0 and 16 give 16 colours, 1 and 0 give 256. The last two are not looked at.
    if (bytes.size() == 772) {
        // A count of 0 is what some programs write for all 256.
        count = (bytes[768] << 8) | bytes[769];
        if (count == 0)
            count = 256;
        if (count > 256)
            Malformed(name, TPaletteFormat::ACT, "it names " + std::to_string(count) + " colours, more than 256");
    }
    // A count below 256 replaces only that many entries, although the file always holds bytes for
    // all of them.
    for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        palette[i] = RGBTriple(bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]);
    return {TPaletteFormat::ACT, count, {}};
}

bool IsPNG(std::span<const uint8_t> bytes)
{
    static constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::equal(Signature, Signature + 8, bytes.begin());
}

#ifdef KORVANE_WITHOUT_PNG
// Detection recognises a PNG in this build too, so the file gets a clear refusal and is not read
// as a game palette.
TPaletteRead ReadSwatch(std::span<const uint8_t>, const std::string &name, TPalette &)
{
    Malformed(name, TPaletteFormat::Swatch, "PNG swatches can't be read here");
}

std::vector<uint8_t> SwatchBytes(const TPalette &)
{
    throw ESpriteError("PNG swatches can't be written here.");
}
#else
// The largest side of a swatch picture read: cells of 256 pixels.
constexpr png_uint_32 LargestSwatchSide = 4096;

TPaletteRead ReadSwatch(std::span<const uint8_t> bytes, const std::string &name, TPalette &palette)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Frees libpng's state on every way out, including the throws of Malformed below.
    struct TFree {
        png_image &Image;
        ~TFree() { png_image_free(&Image); }
    } freeImage{image};
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        Malformed(name, TPaletteFormat::Swatch, std::string("it is no readable PNG (") + image.message + ")");
    // Each side must be a multiple of 16, so that the picture divides into whole cells: 64 x 32 is
    // accepted as cells of 4 x 2.
    if (image.width % 16 != 0 || image.height % 16 != 0 || image.width == 0 || image.height == 0 ||
        image.width > LargestSwatchSide || image.height > LargestSwatchSide)
        Malformed(name, TPaletteFormat::Swatch,
                  "it is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                      " pixels, not 16 x 16 cells of the same size (at most 4096 pixels a side)");
    // Deflate makes at most 1032 bytes of one, and a pixel takes one bit at
    // least: a picture larger than the file can hold is refused before its
    // pixels are allocated.
    if (uint64_t(image.width) * image.height > uint64_t(bytes.size()) * 1032 * 8)
        Malformed(name, TPaletteFormat::Swatch,
                  "its " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                      " pixels can't come from " + std::to_string(bytes.size()) + " bytes");
    // libpng converts whatever the PNG holds to three bytes per pixel. The format must be set
    // before PNG_IMAGE_SIZE, which computes the buffer's size from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        Malformed(name, TPaletteFormat::Swatch, std::string("its pixels can't be read (") + image.message + ")");
    // The centre pixel of each cell.
    const size_t cellWidth = image.width / 16, cellHeight = image.height / 16;
    // Entries run row by row, 16 to a row. In a 64 x 64 picture the cells are 4 wide, so entry 17
    // (column 1, row 1) is read at x = 4 + 2 = 6, y = 6. In a 16 x 16 picture the half cell is 0
    // and each pixel is an entry.
    for (size_t i = 0; i < 256; ++i) {
        const size_t x = (i % 16) * cellWidth + cellWidth / 2, y = (i / 16) * cellHeight + cellHeight / 2;
        const uint8_t *p = pixels.data() + (y * image.width + x) * 3;
        palette[i] = RGBTriple(p[0], p[1], p[2]);
    }
    return {TPaletteFormat::Swatch, 256, {}};
}

// Writes one pixel per entry, pixel i using colour i, which is the smallest picture ReadSwatch
// takes.
std::vector<uint8_t> SwatchBytes(const TPalette &palette)
{
    TBitmap8 swatch;
    swatch.SetSize(16, 16);
    for (size_t i = 0; i < 256; ++i) {
        swatch.Data[i] = static_cast<uint8_t>(i);
        swatch.Colours[i] = RGBToColour(palette[i]);
    }
    TMemoryStream stream;
    WriteIndexedPNG(swatch, stream);
    return std::move(stream.Data());
}
#endif

// Pads on the left to three characters, so 7 becomes two blanks and "7" and the columns of a GIMP
// file line up.
std::string Number3(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%3d", value);
    return text;
}

} // namespace

// A value outside the enum gives an empty string, not null.
const char *PaletteFormatName(TPaletteFormat format)
{
    const int index = static_cast<int>(format);
    return index >= 0 && index < PaletteFormatCount ? FormatNames[index] : "";
}

std::optional<TPaletteFormat> PaletteFormatFromName(const std::string &name)
{
    for (int k = 0; k < PaletteFormatCount; ++k)
        if (Lower(name) == FormatNames[k])
            return static_cast<TPaletteFormat>(k);
    return std::nullopt;
}

// JASC has no extension of its own here, as ".pal" means the game's format. Reading does not rely
// on this mapping; DetectPaletteFormat looks at the contents first.
std::optional<TPaletteFormat> PaletteFormatFromExtension(const std::string &path)
{
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    if (ext == ".pal")
        return TPaletteFormat::Game;
    if (ext == ".gpl")
        return TPaletteFormat::GIMP;
    if (ext == ".act")
        return TPaletteFormat::ACT;
    if (ext == ".png")
        return TPaletteFormat::Swatch;
    return std::nullopt;
}

// Signatures come before the extension, so a PNG named ".act" is still read as a PNG. Whatever
// matches nothing, even empty input, counts as a game palette, which has no signature to test.
TPaletteFormat DetectPaletteFormat(std::span<const uint8_t> bytes, const std::string &name)
{
    if (StartsWith(bytes, "JASC-PAL"))
        return TPaletteFormat::JASC;
    if (StartsWith(bytes, "GIMP Palette"))
        return TPaletteFormat::GIMP;
    if (IsPNG(bytes))
        return TPaletteFormat::Swatch;
    if (Lower(std::filesystem::path(name).extension().string()) == ".act")
        return TPaletteFormat::ACT;
    return TPaletteFormat::Game;
}

TPaletteRead ReadAnyPaletteBytes(std::span<const uint8_t> bytes, const std::string &name, TPalette &destination)
{
    switch (DetectPaletteFormat(bytes, name)) {
    case TPaletteFormat::JASC:
        return ReadJASC(bytes, name, destination);
    case TPaletteFormat::GIMP:
        return ReadGIMP(bytes, name, destination);
    case TPaletteFormat::ACT:
        return ReadACT(bytes, name, destination);
    case TPaletteFormat::Swatch:
        return ReadSwatch(bytes, name, destination);
    case TPaletteFormat::Game:
        break;
    }
    ReadPaletteBytes(bytes, destination);
    // Counts complete entries only: 768 bytes or more give 256, and 100 bytes give 33, although
    // the last byte still sets the red of the 34th.
    return {TPaletteFormat::Game, static_cast<int>(std::min<size_t>(bytes.size(), 768) / 3), {}};
}

// Gives the colour as it would come back after being saved in the game's format and read again.
// Each component ends up a multiple of 4, so 255 can't survive.
TRGB GameColour(TRGB colour)
{
    return RGBTriple(static_cast<uint8_t>(SixBitComponent(colour.R) * 4),
                     static_cast<uint8_t>(SixBitComponent(colour.G) * 4),
                     static_cast<uint8_t>(SixBitComponent(colour.B) * 4));
}

TPaletteWrite PaletteFileBytes(const TPalette &palette, TPaletteFormat format, const std::string &name)
{
    TPaletteWrite result;
    std::vector<uint8_t> &bytes = result.Bytes;
    const auto text = [&bytes](const std::string &line) { bytes.insert(bytes.end(), line.begin(), line.end()); };
    switch (format) {
    case TPaletteFormat::Game:
        for (size_t i = 0; i < palette.size(); ++i) {
            const TRGB c = palette[i];
            bytes.push_back(SixBitComponent(c.R));
            bytes.push_back(SixBitComponent(c.G));
            bytes.push_back(SixBitComponent(c.B));
            // Collects the indexes of colours that six bits can't hold exactly, so the caller can
            // report the loss; the bytes are written either way.
            if (GameColour(c) != c)
                result.Changed.push_back(static_cast<uint8_t>(i));
        }
        break;
    // Writes the 768-byte form without a count, which ReadACT takes as 256 colours.
    case TPaletteFormat::ACT:
        for (const TRGB c : palette) {
            bytes.push_back(c.R);
            bytes.push_back(c.G);
            bytes.push_back(c.B);
        }
        break;
    case TPaletteFormat::JASC:
        text("JASC-PAL\r\n0100\r\n256\r\n");
        for (const TRGB c : palette)
            text(std::to_string(c.R) + " " + std::to_string(c.G) + " " + std::to_string(c.B) + "\r\n");
        break;
    case TPaletteFormat::GIMP:
        text("GIMP Palette\nName: " + name + "\nColumns: 16\n#\n");
        for (size_t i = 0; i < palette.size(); ++i) {
            const TRGB c = palette[i];
            // The text after the tab is the colour's name, which Components leaves unread when the
            // file is loaded again.
            text(Number3(c.R) + " " + Number3(c.G) + " " + Number3(c.B) + "\tIndex " + std::to_string(i) + "\n");
        }
        break;
    case TPaletteFormat::Swatch:
        bytes = SwatchBytes(palette);
        break;
    }
    return result;
}

// The format is the caller's choice and is not derived from path, so JASC text can go into a
// ".pal" file. The bytes are complete before the file is written, so a format that can't be
// produced throws without touching an existing file.
TPaletteWrite SavePaletteFile(const TPalette &palette, const std::string &path, TPaletteFormat format)
{
    TPaletteWrite result = PaletteFileBytes(palette, format, std::filesystem::path(path).stem().string());
    WriteFileReplacing(path, result.Bytes);
    return result;
}

} // namespace korvane
