// SPDX-License-Identifier: MIT
// korvane-cli export --format png, run in-process through RunCli.
#include "Cli.h"
#include "DisplaySettings.h"
#include "Errors.h"
#include "Load.h"
#include "PNGFile.h"
#include "PNGHelpers.h"
#include "Palette.h"
#include "Render.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iomanip>
#include <sstream>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

// Builds small sprite and palette files byte by byte, exports them through RunCli and checks exit
// status, messages, file counts and single pixels of the PNGs. The fixture keeps a temporary
// directory and two output streams; Run empties the streams first, so messages read after it
// belong to that run. Frame then loads a written picture back by its number. Expected colours come
// either from the same palette bytes that were written to disk or from constants. The last test
// instead compares real sprites with pictures made directly by the renderer.
const TRGBA Clear{1, 2, 255, 0};
// Expected pixel of a transparent shadow: black at about half alpha. Clear, by contrast, has alpha
// 0 and a colour that palette entry 0 of the test palettes doesn't hold.
const TRGBA Shadow{0, 0, 0, 127};

// X and Y place the box on the canvas. Rows must hold exactly Width * Height bytes, as MakeTSFile
// takes its length as it is and doesn't check it.
struct TFrameData {
    uint16_t X, Y, Width, Height;
    std::vector<uint8_t> Rows; // Width x Height indices, uncompressed
};

// A TS/RA2 file with uncompressed frames and, when palette is given, an EXTRA
// block carrying it (TRGB order) with game and type.
std::vector<uint8_t> MakeTSFile(uint16_t width, uint16_t height, const std::vector<TFrameData> &frames,
                                const TPalette *palette = nullptr, TGame game = TS, TSpriteType type = stUnit)
{
    TBytes b;
    b.U16(0).U16(width).U16(height).U16(static_cast<uint16_t>(frames.size()));
    // Pixel data starts after the 8-byte file header and one 24-byte header per frame. With two
    // frames that is 8 + 48 = 56, so a first frame of 6 bytes puts the second at 62.
    uint32_t offset = static_cast<uint32_t>(8 + 24 * frames.size());
    for (const TFrameData &f : frames) {
        // Four 16-bit fields, 2 + 10 zero bytes and the 32-bit offset add up to the 24 bytes
        // counted above. A change here has to change that sum too, or every offset is wrong.
        b.U16(f.X).U16(f.Y).U16(f.Width).U16(f.Height).U16(0).Zeros(10).U32(offset);
        offset += static_cast<uint32_t>(f.Rows.size());
    }
    // The data must follow in the order of the headers, because the offsets were summed in that
    // order.
    for (const TFrameData &f : frames)
        b.Raw(f.Rows);
    if (palette) {
        // Reads the palette as 256 entries of three bytes without padding, 768 bytes in all.
        const auto *bytes = reinterpret_cast<const uint8_t *>(palette->data());
        b.Raw(std::vector<uint8_t>(bytes, bytes + 768))
            .U8(static_cast<uint8_t>(ToIndex(game)))
            .U8(static_cast<uint8_t>(ToIndex(type)))
            .U8(0)
            .U8(0)
            .U8(0);
        // The tag closes the file, after 768 palette bytes and five single bytes, so the whole
        // block is 778 bytes long.
        b.Raw({'E', 'X', 'T', 'R', 'A'});
    }
    return b.Data();
}

// A 5 x 4 TS unit of two frames; frame 1 is the shadow of frame 0.
//   frame 0, box (1, 1, 3, 2): row 1 = 16 20 0, row 2 = 0 30 16
//   frame 1, whole canvas: index 1 at (1, 1), (3, 1) and (4, 3)
std::vector<uint8_t> MakeUnitFile(const TPalette *embedded = nullptr)
{
    // Starts as a full canvas of index 0. A pixel (x, y) is at y * 5 + x, so (4, 3) is byte 19,
    // the last one.
    std::vector<uint8_t> shadow(20, 0);
    shadow[1 * 5 + 1] = 1;
    shadow[1 * 5 + 3] = 1;
    shadow[3 * 5 + 4] = 1;
    return MakeTSFile(5, 4, {{1, 1, 3, 2, {16, 20, 0, 0, 30, 16}}, {0, 0, 5, 4, shadow}}, embedded);
}

// A palette file whose entry k is (k, 2k, 3k) mod 64 in 6-bit values, with
// entry 30 a grey 32 (128 when read).
std::vector<uint8_t> PaletteFileBytes(uint8_t shift = 0)
{
    // The shift is added before the wrap at 64, so files with different shifts differ in entry 20,
    // which the palette tests look at. Shift 1 gives (21, 41, 61) there and shift 4 gives (24, 44,
    // 0).
    std::vector<uint8_t> bytes(768);
    for (size_t k = 0; k < 256; ++k) {
        bytes[k * 3] = static_cast<uint8_t>((k + shift) % 64);
        bytes[k * 3 + 1] = static_cast<uint8_t>((2 * k + shift) % 64);
        bytes[k * 3 + 2] = static_cast<uint8_t>((3 * k + shift) % 64);
    }
    // Bytes 90 to 92 are entry 30 (30 * 3 = 90). They are set after the loop, so the grey is the
    // same for every shift.
    bytes[90] = bytes[91] = bytes[92] = 32;
    return bytes;
}

TRGBA PaletteColour(const std::vector<uint8_t> &file, size_t k)
{
    // Widens 6-bit values to 8 bits by a factor of 4; the largest, 63, becomes 252 and still fits
    // a byte. Entry 16 of the unshifted file, (16, 32, 48), becomes (64, 128, 192).
    return TRGBA{static_cast<uint8_t>(file[k * 3] * 4), static_cast<uint8_t>(file[k * 3 + 1] * 4),
                 static_cast<uint8_t>(file[k * 3 + 2] * 4), 255};
}

// Googletest builds a new fixture object for each test, so no test sees the files or messages of
// another.
class CliExportPng : public ::testing::Test {
protected:
    // The palette folder exists but is empty until a test puts files into it.
    void SetUp() override { fs::create_directories(m_dir.File("palette")); }

    int Run(std::vector<std::string> args)
    {
        // Emptied before the run, so a search in m_err can't match a message of an earlier
        // command.
        m_out.str("");
        m_err.str("");
        return korvane::cli::RunCli(args, m_out, m_err, m_dir.File("palette"));
    }
    std::string Out(const std::string &name = "out") const { return m_dir.File(name); }
    TPNGImage Frame(int i, const std::string &name = "out") const
    {
        std::ostringstream file;
        // Frame numbers are padded to five digits, so frame 1 is frame_00001.png.
        file << Out(name) << "/frame_" << std::setw(5) << std::setfill('0') << i << ".png";
        return LoadPNGFile(file.str());
    }
    int FileCount(const std::string &name = "out") const
    {
        // A directory that was never created counts as empty. Without this check
        // directory_iterator would throw, and tests expecting 0 files would depend on whether the
        // export creates its directory before it fails.
        if (!fs::exists(Out(name)))
            return 0;
        int n = 0;
        for ([[maybe_unused]] const auto &entry : fs::directory_iterator(Out(name)))
            ++n;
        return n;
    }

    TTempDir m_dir;
    std::ostringstream m_out, m_err;
};

} // namespace

TEST_F(CliExportPng, GeneratedUnitWithSideColourAndTransparentShadows)
{
    const std::string input = m_dir.File("unit.shp"), pal = m_dir.File("p.pal");
    WriteBytes(input, MakeUnitFile());
    const std::vector<uint8_t> palette = PaletteFileBytes();
    WriteBytes(pal, palette);
    ASSERT_EQ(Run({"export", input, "--out", Out(), "--format", "png", "--palette", pal, "--side-colour", "00FF00",
                   "--transparent-shadows", "--shadows"}),
              0)
        << m_err.str();
    // The shadow frame gets a file of its own even though it is also drawn beneath frame 0.
    ASSERT_EQ(FileCount(), 2);

    const TPNGImage first = Frame(0);
    ASSERT_EQ(first.Width, 5);
    ASSERT_EQ(first.Height, 4);
    // The three remap colours follow 255 * (33 - index) / 17: index 16 gives 255, 20 gives 195 and
    // 30 gives 45.
    EXPECT_EQ(At(first, 1, 1), (TRGBA{0, 255, 0, 255})); // remap entry 16, over a shadow pixel
    EXPECT_EQ(At(first, 2, 1), (TRGBA{0, 195, 0, 255})); // remap entry 20: 255 * 13 / 17
    EXPECT_EQ(At(first, 2, 2), (TRGBA{0, 45, 0, 255}));  // remap entry 30: 255 * 3 / 17
    EXPECT_EQ(At(first, 3, 1), Shadow);                  // transparent in the frame, shadow beneath
    // Lies outside the 3 x 2 box of frame 0, so shadows are drawn over the whole canvas and not
    // just within the box.
    EXPECT_EQ(At(first, 4, 3), Shadow);
    EXPECT_EQ(At(first, 0, 0), Clear);

    // The shadow frame itself, alone.
    const TPNGImage second = Frame(1);
    EXPECT_EQ(At(second, 1, 1), Shadow);
    // Frame 0 has index 30 here, so a clear pixel shows that the unit isn't drawn into its
    // shadow's picture.
    EXPECT_EQ(At(second, 2, 2), Clear);

    // In a PNG the signature, the chunk length and type, and the width and height take 24 bytes.
    // Byte 24 is then the bit depth and byte 25 the colour type, where 6 means RGB with alpha.
    const std::vector<uint8_t> bytes = ReadBytes(Out() + "/frame_00000.png");
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 6);
}

TEST_F(CliExportPng, WithoutOptionsShadowsAreOpaqueAndNotUnderneath)
{
    const std::string input = m_dir.File("unit.shp"), pal = m_dir.File("p.pal");
    WriteBytes(input, MakeUnitFile());
    const std::vector<uint8_t> palette = PaletteFileBytes();
    WriteBytes(pal, palette);
    ASSERT_EQ(Run({"export", input, "--out", Out(), "--format", "png", "--palette", pal}), 0) << m_err.str();
    const TPNGImage first = Frame(0);
    // Without a side colour, index 16 keeps its palette colour, (64, 128, 192).
    EXPECT_EQ(At(first, 1, 1), PaletteColour(palette, 16));
    // Index 0 in frame 0 but a shadow pixel in frame 1, so it would be Shadow if the shadow were
    // drawn beneath.
    EXPECT_EQ(At(first, 3, 1), Clear);
    // The shadow is painted like any other index: entry 1, (1, 2, 3) in the file, comes out as an
    // opaque (4, 8, 12).
    EXPECT_EQ(At(Frame(1), 1, 1), PaletteColour(palette, 1));
}

TEST_F(CliExportPng, LuminosityShiftsTheColours)
{
    const std::string input = m_dir.File("unit.shp"), pal = m_dir.File("p.pal");
    WriteBytes(input, MakeUnitFile());
    WriteBytes(pal, PaletteFileBytes());
    // Index 30 is a grey of 32 * 4 = 128, and the option's value is added to each channel: 128 +
    // 50 = 178 and 128 - 50 = 78.
    const std::pair<const char *, uint8_t> cases[] = {{"50", 178}, {"-50", 78}, {"0", 128}};
    for (const auto &[value, grey] : cases) {
        // Each value writes to its own directory, so no run meets the files of another.
        const std::string out = std::string("lum") + value;
        ASSERT_EQ(Run({"export", input, "--out", Out(out), "--format", "png", "--palette", pal, "--luminosity", value}),
                  0)
            << m_err.str();
        EXPECT_EQ(At(Frame(0, out), 2, 2), (TRGBA{grey, grey, grey, 255})) << value;
    }
}

TEST_F(CliExportPng, GameAndTypeActAsTheViewerControls)
{
    const std::string input = m_dir.File("unit.shp"), pal = m_dir.File("p.pal");
    WriteBytes(input, MakeUnitFile());
    const std::vector<uint8_t> palette = PaletteFileBytes();
    WriteBytes(pal, palette);

    // As a TD sprite: no shadow frames, the remap range moves to 176-191.
    ASSERT_EQ(Run({"export", input, "--out", Out("td"), "--format", "png", "--palette", pal, "--game", "td",
                   "--side-colour", "FF0000", "--transparent-shadows", "--shadows"}),
              0)
        << m_err.str();
    // Index 16 is outside the range 176-191, so the red side colour leaves it alone.
    EXPECT_EQ(At(Frame(0, "td"), 1, 1), PaletteColour(palette, 16));
    // The shadow options are accepted but have no effect here, as frame 1 counts as an ordinary
    // frame.
    EXPECT_EQ(At(Frame(0, "td"), 3, 1), Clear);
    EXPECT_EQ(At(Frame(1, "td"), 1, 1), PaletteColour(palette, 1));

    // As a TS animation: no shadow frames either.
    ASSERT_EQ(Run({"export", input, "--out", Out("anim"), "--format", "png", "--palette", pal, "--type", "animation",
                   "--transparent-shadows", "--shadows"}),
              0)
        << m_err.str();
    EXPECT_EQ(At(Frame(0, "anim"), 3, 1), Clear);
    EXPECT_EQ(At(Frame(1, "anim"), 1, 1), PaletteColour(palette, 1));
}

TEST_F(CliExportPng, PaletteComesFromOptionThenEmbeddedThenFolder)
{
    // The shifts make the source visible in index 20: the folder gives (84, 164, 244) and the
    // option (88, 168, 248).
    const std::vector<uint8_t> folderPalette = PaletteFileBytes(1), optionPalette = PaletteFileBytes(2);
    fs::create_directories(m_dir.File("palette/TS"));
    WriteBytes(m_dir.File("palette/TS/unittem.pal"), folderPalette);
    WriteBytes(m_dir.File("p.pal"), optionPalette);
    TPalette embedded{};
    // Embedded colours are 8-bit and come out unscaled, as (9, 8, 7), unlike the values of a
    // palette file.
    embedded[20] = RGBTriple(9, 8, 7);
    WriteBytes(m_dir.File("plain.shp"), MakeUnitFile());
    WriteBytes(m_dir.File("embedded.shp"), MakeUnitFile(&embedded));

    struct Case {
        std::string Input;
        bool Option;
        TRGBA Expected; // colour of index 20
    };
    // Covers each input with and without the option: the option beats both other sources, and the
    // embedded palette beats the folder.
    const Case cases[] = {
        {"plain.shp", false, PaletteColour(folderPalette, 20)},
        {"plain.shp", true, PaletteColour(optionPalette, 20)},
        {"embedded.shp", false, TRGBA{9, 8, 7, 255}},
        {"embedded.shp", true, PaletteColour(optionPalette, 20)},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string out = "out" + std::to_string(n++);
        std::vector<std::string> args = {"export", m_dir.File(c.Input), "--out", Out(out), "--format", "png"};
        if (c.Option) {
            args.push_back("--palette");
            args.push_back(m_dir.File("p.pal"));
        }
        ASSERT_EQ(Run(args), 0) << m_err.str();
        // Pixel (2, 1) of frame 0 has index 20.
        EXPECT_EQ(At(Frame(0, out), 2, 1), c.Expected) << c.Input << (c.Option ? " with --palette" : "");
    }
}

TEST_F(CliExportPng, DataOptionThenTheLookupNameThePaletteFolder)
{
    const std::vector<uint8_t> first = PaletteFileBytes(3), second = PaletteFileBytes(4);
    for (const auto &[folder, palette] : {std::pair{"first", &first}, std::pair{"second", &second}}) {
        fs::create_directories(m_dir.File(std::string(folder) + "/palette/TS"));
        WriteBytes(m_dir.File(std::string(folder) + "/palette/TS/unittem.pal"), *palette);
    }
    WriteBytes(m_dir.File("plain.shp"), MakeUnitFile());
    // Counts the calls, so the test can tell whether the lookup was consulted and not just which
    // palette was used.
    int lookups = 0;
    const auto lookup = [&] {
        ++lookups;
        // This is the parent of the palette folder, whereas Run hands over the palette folder
        // itself.
        return m_dir.File("second/");
    };
    const auto run = [&](std::vector<std::string> args) {
        m_err.str("");
        // The given arguments come first, so --data stands before the command name. Both runs
        // write to the same directory, hence --overwrite.
        args.insert(args.end(), {"export", m_dir.File("plain.shp"), "--out", Out(), "--format", "png", "--overwrite"});
        return korvane::cli::RunCli(args, m_out, m_err, lookup);
    };

    ASSERT_EQ(run({"--data", m_dir.File("first")}), 0) << m_err.str();
    EXPECT_EQ(At(Frame(0), 2, 1), PaletteColour(first, 20));
    // With --data given, the lookup isn't called at all.
    EXPECT_EQ(lookups, 0);
    ASSERT_EQ(run({}), 0) << m_err.str();
    EXPECT_EQ(At(Frame(0), 2, 1), PaletteColour(second, 20));
    EXPECT_EQ(lookups, 1);

    for (const std::vector<std::string> &args : {std::vector<std::string>{"--data"}, {"--data", "", "info", "x.shp"}}) {
        m_err.str("");
        EXPECT_EQ(korvane::cli::RunCli(args, m_out, m_err, lookup), 2);
        EXPECT_NE(m_err.str().find("--data"), std::string::npos) << m_err.str();
    }
    // Still 1: both faulty command lines were refused without calling the lookup.
    EXPECT_EQ(lookups, 1);
}

TEST_F(CliExportPng, UsageErrors)
{
    const std::string input = m_dir.File("unit.shp");
    WriteBytes(input, MakeUnitFile());
    // Each row is added to a command line that is otherwise complete, so the row alone causes the
    // error. 51 and -51 lie just outside the range, "5x" starts as a valid number, and the colours
    // include ones with a digit too few and a digit too many.
    const std::vector<std::vector<std::string>> extras = {
        {"--luminosity", "51"},
        {"--luminosity", "-51"},
        {"--luminosity", "abc"},
        {"--luminosity", ""},
        {"--luminosity", "5x"},
        {"--game", "ra3"},
        {"--type", "tank"},
        {"--side-colour", "GG0000"},
        {"--side-colour", "12345"},
        {"--side-colour", "1234567"},
        {"--palette"},
        {"--bogus"},
    };
    for (const auto &extra : extras) {
        std::vector<std::string> args = {"export", input, "--out", Out(), "--format", "png"};
        args.insert(args.end(), extra.begin(), extra.end());
        // Some rows hold only the option's name, so the second element is read only when it
        // exists.
        EXPECT_EQ(Run(args), 2) << extra[0] << " " << (extra.size() > 1 ? extra[1] : "");
        EXPECT_NE(m_err.str().find("see korvane-cli export --help"), std::string::npos);
        EXPECT_EQ(m_err.str().find("usage:"), std::string::npos) << "one line and the hint, not the usage";
    }
    EXPECT_EQ(Run({"export", input, "--out", Out(), "--format", "bmp"}), 2);
    // The picture options are refused for raw output, not silently ignored.
    EXPECT_EQ(Run({"export", input, "--out", Out(), "--format", "raw", "--shadows"}), 2);
    EXPECT_EQ(Run({"export", input, "--out", Out(), "--format", "raw", "--luminosity", "3"}), 2);
    // Has to come before the successful runs below, which write into the same directory.
    EXPECT_EQ(FileCount(), 0);

    // The limits themselves are allowed.
    for (const char *edge : {"-50", "50"})
        EXPECT_EQ(Run({"export", input, "--out", Out(), "--format", "png", "--luminosity", edge, "--overwrite"}), 0)
            << edge;
    // Game and type names and hex digits are accepted in mixed case.
    EXPECT_EQ(Run({"export", input, "--out", Out(), "--format", "png", "--game", "RA2", "--type", "Building-IsoUrban",
                   "--side-colour", "a0B0c0", "--overwrite"}),
              0)
        << m_err.str();
}

TEST_F(CliExportPng, FileErrorsAreStatusOne)
{
    const std::string input = m_dir.File("unit.shp");
    WriteBytes(input, MakeUnitFile());
    EXPECT_EQ(Run({"export", input, "--out", Out(), "--format", "png", "--palette", m_dir.File("none.pal")}), 1);
    EXPECT_NE(m_err.str().find(m_dir.File("none.pal")), std::string::npos) << m_err.str();
    // The palette failure leaves no frames behind.
    EXPECT_EQ(FileCount(), 0);
    EXPECT_EQ(Run({"export", m_dir.File("missing.shp"), "--out", Out(), "--format", "png"}), 1);

    // An ordinary file stands where the output directory should be, so the first frame can't be
    // written and the message names it.
    WriteBytes(m_dir.File("blocker"), {1});
    EXPECT_EQ(Run({"export", input, "--out", m_dir.File("blocker"), "--format", "png"}), 1);
    EXPECT_NE(m_err.str().find("frame_00000.png"), std::string::npos) << m_err.str();
}

TEST_F(CliExportPng, MissingIsoPaletteFailsTheExport)
{
    const std::string input = m_dir.File("iso.shp");
    // Parentheses matter: this is four bytes of value 3, one 2 x 2 frame, while braces would give
    // the two bytes 4 and 3.
    const std::vector<uint8_t> rows(4, 3);
    WriteBytes(input,
               MakeTSFile(2, 2, {{0, 0, 2, 2, rows}, {0, 0, 2, 2, rows}, {0, 0, 2, 2, rows}, {0, 0, 2, 2, rows}}));
    // The palette folder is empty, so the terrain palette can't be found, and the export fails
    // instead of using other colours.
    EXPECT_EQ(Run({"export", input, "--out", Out(), "--format", "png", "--type", "building-isourban"}), 1);
    EXPECT_NE(m_err.str().find("isourb.pal"), std::string::npos) << m_err.str();
}

TEST_F(CliExportPng, CanvasWithoutAreaWritesNothing)
{
    const std::string input = m_dir.File("flat.shp");
    // Just the 8-byte header: a canvas of 0 x 0 that claims one frame, with no frame header after
    // it.
    WriteBytes(input, TBytes().U16(0).U16(0).U16(0).U16(1).Data());
    // This counts as success with a message on the error stream, not as a failure.
    EXPECT_EQ(Run({"export", input, "--out", Out(), "--format", "png"}), 0) << m_err.str();
    EXPECT_NE(m_err.str().find("no area"), std::string::npos) << m_err.str();
    EXPECT_EQ(FileCount(), 0);
}

TEST_F(CliExportPng, RawExportStillWritesIndices)
{
    const std::string input = m_dir.File("unit.shp");
    WriteBytes(input, MakeUnitFile());
    ASSERT_EQ(Run({"export", "--format", "raw", input, "--out", Out()}), 0) << m_err.str();
    const std::vector<uint8_t> frame0 = ReadBytes(Out() + "/frame_00000.raw");
    // Raw frames cover the whole 5 x 4 canvas, not the 3 x 2 box, so the offsets below are canvas
    // positions.
    ASSERT_EQ(frame0.size(), 20u);
    EXPECT_EQ(frame0[1 * 5 + 1], 16);
    EXPECT_EQ(frame0[2 * 5 + 2], 30);
    EXPECT_EQ(ReadBytes(Out() + "/frame_00001.raw")[3 * 5 + 4], 1);
}

// Real files: every written picture equals the library's picture of the frame,
// for a sprite prepared by hand the way the viewer prepares it.
TEST_F(CliExportPng, CorpusFilesMatchTheLibrary)
{
    const std::optional<std::string> corpus = CorpusDir();
    if (!corpus)
        GTEST_SKIP() << "no corpus";
    // The shift is the length of the name (8, 7, 4 and 5), so the four palettes of a game all
    // differ, while the games share the same set.
    for (const char *game : {"TD", "RA1", "TS", "RA2"}) {
        fs::create_directories(m_dir.File(std::string("palette/") + game));
        for (const char *name : {"temperat", "unittem", "anim", "cameo"})
            WriteBytes(m_dir.File(std::string("palette/") + game + "/" + name + ".pal"),
                       PaletteFileBytes(static_cast<uint8_t>(std::strlen(name))));
    }
    const char *files[] = {"ts/gtradr.shp", "cnc/afld.shp"};
    int n = 0;
    for (const char *file : files) {
        SCOPED_TRACE(file);
        const std::string input = *corpus + "/" + file;
        if (!fs::exists(input))
            continue;
        // The number goes up only for files that exist, so each export gets a directory of its
        // own.
        const std::string out = "corpus" + std::to_string(n++);
        ASSERT_EQ(Run({"export", input, "--out", Out(out), "--format", "png", "--shadows", "--transparent-shadows",
                       "--side-colour", "F5D678", "--luminosity", "-20"}),
                  0)
            << m_err.str();

        TSHP sprite = LoadFromFile(input).Sprite;
        // The settings below must mirror the command line above: -20 is the luminosity, 0xF5D678
        // the side colour, and the true passed to MakeFramePNG stands for --shadows. Change both
        // sides together.
        TRenderer renderer(&sprite);
        renderer.SetTransparentShadows(true);
        renderer.SetIsoPaletteSource(IsoPalettesIn(m_dir.File("palette")));
        EXPECT_FALSE(ChoosePalette(sprite, m_dir.File("palette")).empty());
        renderer.SetAmbient(-20);
        renderer.SetRemapEnabled(true);
        renderer.SetRemapColour(0xF5D678);
        ASSERT_EQ(FileCount(out), sprite.FrameCount());
        for (int i = 0; i < sprite.FrameCount(); ++i) {
            const std::optional<TPNGImage> expected = MakeFramePNG(renderer, i, true);
            ASSERT_TRUE(expected);
            const TPNGImage written = Frame(i, out);
            EXPECT_EQ(written.Width, expected->Width);
            EXPECT_EQ(written.Height, expected->Height);
            // Compared inside EXPECT_TRUE, so a mismatch reports the frame number and doesn't
            // print whole pixel arrays.
            EXPECT_TRUE(written.Pixels == expected->Pixels) << "frame " << i;
        }
    }
}
