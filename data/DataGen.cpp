// SPDX-License-Identifier: MIT
#include "DataGen.h"

#include "Backgrounds.h"
#include "Errors.h"
#include "PNGFile.h"
#include "PNGHelpers.h"
#include "Palette.h"
#include "Palettes.h"
#include "Render.h"
#include "SHP.h"
#include "Samples.h"
#include "Save.h"
#include "Schemes.h"
#include "Stream.h"
#include "TDEncode.h"

#include <filesystem>
#include <optional>

namespace korvane::datagen {

namespace fs = std::filesystem;

namespace {

// Fills the default data tree in one pass: palettes, backgrounds, sample sprites, then colour
// schemes. Each step takes its content from a generator and writes it through one shared TWriter,
// which creates the folders and records every relative path. Palettes come first because the last
// part of the sample step reads one of those files back from disk. The recorded paths are the
// function's result.
class TWriter {
public:
    explicit TWriter(std::string outDir) : m_root(std::move(outDir)) {}

    // The full path of a relative one, its folder created.
    std::string Prepare(const std::string &relative)
    {
        // relative must not start with a slash: joining an absolute path would drop m_root, and
        // the file would land outside the output folder.
        const fs::path path = fs::path(m_root) / relative;
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        if (error)
            throw EFileError("Cannot create folder \"" + path.parent_path().string() + "\". " + error.message());
        // Recorded before the caller opens the file, so call this once per file and only when a
        // write follows.
        m_written.push_back(relative);
        return path.string();
    }

    void Bytes(const std::string &relative, const std::vector<uint8_t> &bytes)
    {
        TFileStream file(Prepare(relative), TFileStream::Mode::Create);
        file.Write(bytes.data(), bytes.size());
        file.Close();
    }

    void Text(const std::string &relative, const std::string &text)
    {
        Bytes(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }

    std::string Path(const std::string &relative) const { return (fs::path(m_root) / relative).string(); }

    std::vector<std::string> Written() const { return m_written; }

private:
    std::string m_root;
    std::vector<std::string> m_written;
};

void WritePalettes(TWriter &out)
{
    for (const TPaletteFile &file : DefaultPaletteFiles()) {
        const std::string folder = file.Game ? GameShortName(*file.Game) : "User";
        out.Bytes("palette/" + folder + "/" + file.Name + ".pal", PaletteFileBytes(MakePalette(file)));
    }
}

void WriteBackgrounds(TWriter &out)
{
    for (const TBackground &background : MakeBackgrounds())
        SavePNGFile(background.Picture, out.Prepare("Backgrounds/" + background.Name + ".png"));
}

// A picture that carries a sprite extension: a file the open dialog must
// leave out. It is a PNG image of the first sample's first frame.
void WriteNotASprite(TWriter &out, TSHP &picture)
{
    // Changes the caller's sprite in place, so it must already have been saved with its own game,
    // type and palette.
    picture.Game = TS;
    picture.SpriteType = stUnit;
    LoadPaletteFile(picture, out.Path("palette/TS/unittem.pal"));
    TRenderer renderer(&picture);
    const std::optional<TPNGImage> image = MakeFramePNG(renderer, 0, true);
    // Without an image Prepare is not called, so no file is made and no path is recorded.
    if (image)
        SavePNGFile(*image, out.Prepare("SHPs/Not a sprite/picture.shp"));
}

void WriteSamples(TWriter &out)
{
    std::vector<TSampleSprite> samples = MakeSampleSprites();
    for (TSampleSprite &sample : samples) {
        const std::string relative = "SHPs/" + sample.File;
        // This layout has its own writer, which takes the storage of the frames from Formats;
        // Extra is not looked at on this path.
        if (sample.TDLayout) {
            SaveTDLayoutFile(*sample.Sprite, out.Prepare(relative), sample.Formats);
            continue;
        }
        // The EXTRA block, when wanted, is the sample's own.
        TSaveOptions options;
        options.Layout = ffTS;
        options.Extra = false;
        TMemoryStream stream;
        SaveToStream(*sample.Sprite, stream, options);
        std::vector<uint8_t> bytes = stream.Data();
        // The block goes after the last sprite byte, so the data in front of it is the same with
        // or without it.
        if (sample.Extra) {
            const std::vector<uint8_t> block = ExtraBlock(*sample.Sprite);
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        out.Bytes(relative, bytes);
    }
    out.Bytes("SHPs/empty.shp", EmptySpriteBytes());
    // Must follow the loop, since it alters the first sample; front() also needs the list not to
    // be empty.
    WriteNotASprite(out, *samples.front().Sprite);
}

void WriteSchemes(TWriter &out)
{
    out.Bytes("cscheme/default.bcs", SchemeBankBytes(BankSchemes()));
    for (const TSchemeFile &file : SchemeFiles())
        out.Text("cscheme/" + file.File, SchemeFileText(file));
}

} // namespace

std::vector<std::string> GenerateDefaultData(const std::string &outDir)
{
    TWriter out(outDir);
    WritePalettes(out);
    WriteBackgrounds(out);
    WriteSamples(out);
    WriteSchemes(out);
    return out.Written();
}

} // namespace korvane::datagen
