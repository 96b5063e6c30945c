// SPDX-License-Identifier: MIT
#include "FuzzArtistChecks.h"

#include "FuzzChecks.h"

#include "AsepriteSprite.h"
#include "Errors.h"
#include "PaletteFormats.h"

#include <string>

using namespace korvane;

namespace {

void Require(bool condition, const char *what)
{
    if (!condition)
        throw TFuzzFinding(what);
}

// 16 x 1,048,576 = 16,777,216 bytes. The reader, the import and the frame pictures all get this
// one limit, so a short input that claims a huge canvas ends in a refusal instead of a large
// allocation.
constexpr uint64_t FuzzPixelLimit = uint64_t(16) << 20;

} // namespace

void CheckReadAseprite(std::span<const uint8_t> input)
{
    TAseDocument document;
    try {
        document = ReadAseprite(input, "fuzz.aseprite", FuzzPixelLimit);
    } catch (const ESpriteError &) {
        return; // refused, EMemoryLimit among them
    }
    Require(document.Width > 0 && document.Height > 0 && !document.Frames.empty(), "a document without canvas");
    const size_t bytesPerPixel = size_t(AseBytesPerPixel(document.Mode));
    for (const TAseFrame &frame : document.Frames)
        for (const TAseCel &cel : frame.Cels) {
            Require(cel.Layer >= 0 && size_t(cel.Layer) < document.Layers.size(), "a cel of no layer");
            // The null test comes first because the size is read through the pointer. A 3 x 2 cel
            // at 4 bytes per pixel must hold exactly 24 bytes.
            Require(cel.Pixels && cel.Pixels->size() == size_t(cel.Width) * size_t(cel.Height) * bytesPerPixel,
                    "a cel's pixels differ from its size");
        }
    TAsepriteImport imported;
    TAsepriteImportOptions options;
    options.Palette = TPalette{}; // no palette folder is read
    options.PixelMemoryLimit = FuzzPixelLimit;
    try {
        imported = SpriteFromAseprite(document, options);
    } catch (const ESpriteError &) {
        return; // too many frames, or past the limit
    }
    const TSHP &sprite = imported.Sprite;
    Require(sprite.Width == document.Width && sprite.Height == document.Height, "the canvas changed");
    // With a shadow layer, 5 document frames must give 10 sprite frames.
    Require(size_t(sprite.FrameCount()) == document.Frames.size() * (imported.ShadowLayer ? 2 : 1),
            "the frame count differs from the document's");
    if (imported.Indexed) {
        const TAsepriteExport exported = AsepriteFromSprite(sprite, 5);
        // These reads stand outside any try block: a refusal of a document written here leaves the
        // check as an exception, while a refused input just returns.
        const TAseDocument again = ReadAseprite(WriteAseprite(exported.Document), "again.aseprite", FuzzPixelLimit);
        const TAsepriteImport back = SpriteFromAseprite(again, options);
        // Frame by frame, boxes and pixels: a comparison of whole canvases
        // (DiffSprites) would cost what a huge canvas does.
        Require(back.Sprite.Width == sprite.Width && back.Sprite.Height == sprite.Height &&
                    back.Sprite.Frames == sprite.Frames && back.Sprite.Palette == sprite.Palette,
                "an indexed sprite changed through Aseprite");
    }
    // Runs for documents of every mode, not only indexed ones. Only a memory refusal ends it
    // quietly; other sprite errors pass on to the caller.
    try {
        for (const TPNGImage &picture : AsepriteFramePictures(document, FuzzPixelLimit))
            Require(picture.Width == document.Width && picture.Height == document.Height, "a picture's size");
    } catch (const EMemoryLimit &) {
    }
}

void CheckReadPaletteFormats(std::span<const uint8_t> input)
{
    // The name choice and subspan(1) both need one byte. An input of exactly one byte goes on as
    // an empty palette file.
    if (input.empty())
        return;
    const std::string name = (input[0] & 1) ? "fuzz.act" : "fuzz.pal";
    const std::span<const uint8_t> bytes = input.subspan(1);
    TPalette palette;
    // A known pattern, so that a changed entry shows: entry 100 is (100, 44, 188), as 300 and 700
    // wrap to 8 bits.
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = RGBTriple(uint8_t(i), uint8_t(i * 3), uint8_t(i * 7));
    const TPalette before = palette;
    TPaletteRead read;
    try {
        read = ReadAnyPaletteBytes(bytes, name, palette);
    } catch (const EFileError &) {
        Require(palette == before, "a refused palette changed the palette");
        return;
    }
    Require(read.Count >= 0 && read.Count <= 256, "a count outside 0 to 256");
    for (size_t i = size_t(read.Count); i < palette.size(); ++i)
        Require(palette[i] == before[i] || read.Format == TPaletteFormat::Game, "an entry past the count changed");
    const TPaletteWrite written = PaletteFileBytes(palette, read.Format);
    // Starts from the same pattern as the first read, so entries that the file doesn't set compare
    // equal in the last loop.
    TPalette back = before;
    const TPaletteRead again = ReadAnyPaletteBytes(written.Bytes, name, back);
    Require(again.Format == read.Format, "the format changed when written and read again");
    for (size_t i = 0; i < palette.size(); ++i)
        Require(back[i] == (read.Format == TPaletteFormat::Game ? GameColour(palette[i]) : palette[i]),
                "a colour changed when written and read again");
}
