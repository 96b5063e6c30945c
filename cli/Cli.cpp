// SPDX-License-Identifier: MIT
#include "Cli.h"

#include "DisplaySettings.h"
#include "Errors.h"
#include "FileWrite.h"
#include "Halve.h"
#include "PNGHelpers.h"
#include "Palette.h"
#include "SHP.h"
#include "TDEncode.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Runs the korvane-cli commands that describe, export, convert and halve sprite files. RunCli
// takes off a leading --data, sets the palette folder from it or from the dataFolder callback, and
// looks the next argument up in Commands() to find the function that does the work. Those
// functions check their arguments before they open a file and throw TUsageError on a mistake; a
// file error goes to err and gives status 1. The palette folder has to be set before the command
// runs, because no command receives it as an argument.
const char *const Usage = "usage: korvane-cli [--data DIR] COMMAND ...\n"
                          "\n"
                          "  --data DIR                       use DIR as the data folder (palette/ ...)\n"
                          "                                   instead of KORVANE_DATA, the folder beside\n"
                          "                                   the program or ~/.local/share/korvane\n"
                          "\n"
                          "commands:\n"
                          "  info [--json] FILE...            describe each sprite file\n"
                          "  export --format raw FILE --out DIR\n"
                          "                                   write every frame's canvas of palette indices\n"
                          "  export --format png FILE --out DIR [--palette FILE.pal] [--game td|ra1|ts|ra2]\n"
                          "         [--type animation|building|building-isosnow|building-isotemperate|\n"
                          "                 building-isourban|cameo|unit]\n"
                          "         [--side-colour RRGGBB] [--luminosity -50..50] [--transparent-shadows] [--shadows]\n"
                          "                                   write every frame as an 8-bit RGBA PNG image\n"
                          "  convert IN OUT [--compression 0|1|2|3] [--layout ts|td]\n"
                          "                                   write any sprite as a TS/RA2 SHP (default) or,\n"
                          "                                   with --layout td, a TD/RA1 SHP; compression\n"
                          "                                   0 auto (default), 1 first half, 2 all, 3 none\n"
                          "  halve FILE [--shadows] [--compression 0|1|2|3]\n"
                          "                                   halve the frames into <name>_HALFED.shp beside FILE\n";

// Thrown for a mistake in the arguments and caught in RunCli, which adds the usage text and
// returns 2. It does not derive from std::exception, so handlers for ESpriteError or
// std::exception let it pass and it cannot end up as status 1.
struct TUsageError {
    std::string Message;
};

// Any value other than the two layouts, ffNone included, reads "none", so info can describe a file
// that no reader accepted.
const char *FormatName(uint8_t format)
{
    switch (format) {
    case ffTS:
        return "ts";
    case ffTD:
        return "td";
    default:
        return "none";
    }
}

// Returns text as a JSON string with its quotes. Bytes from 0x80 up are copied as they are, so a
// UTF-8 path stays UTF-8.
std::string JsonString(const std::string &text)
{
    std::ostringstream s;
    s << '"';
    // The bytes are taken as unsigned because, where char is signed, those from 0x80 up would be
    // negative and pass the c < 0x20 test below.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            s << "\\\"";
            break;
        case '\\':
            s << "\\\\";
            break;
        case '\n':
            s << "\\n";
            break;
        case '\t':
            s << "\\t";
            break;
        case '\r':
            s << "\\r";
            break;
        default:
            if (c < 0x20)
                s << "\\u" << std::hex << std::setw(4) << std::setfill('0') << int(c) << std::dec;
            else
                s << c;
        }
    }
    s << '"';
    return s.str();
}

// Loads a sprite; returns false (with a message on err) when the file can't be
// read or no reader accepts it.
bool LoadSprite(TSHP &sprite, const std::string &file, std::ostream &err)
{
    try {
        sprite.LoadFromFile(file);
    } catch (const ESpriteError &e) {
        err << "korvane-cli: " << file << ": " << e.what() << "\n";
        return false;
    }
    // A file that no reader accepts does not throw; it leaves FileFormat at ffNone, so it needs
    // this test of its own.
    if (sprite.FileFormat == ffNone) {
        err << "korvane-cli: " << file << ": not a sprite file\n";
        return false;
    }
    return true;
}

// Writes one object on one line, so several files give one object per line and not a JSON array.
// Only the file name goes through JsonString; the other strings come from fixed tables. The
// remainders keep each index inside its table whatever value the sprite holds.
void PrintInfoJson(const TSHP &sprite, const std::string &file, std::ostream &out)
{
    out << "{\"file\": " << JsonString(file) << ", \"format\": \"" << FormatName(sprite.FileFormat)
        << "\", \"width\": " << sprite.Width << ", \"height\": " << sprite.Height
        << ", \"frames\": " << sprite.FrameCount() << ", \"game\": \"" << GameShortNames[sprite.Game % GameCount]
        << "\", \"sprite_type\": \"" << SpriteTypeNames[sprite.SpriteType % SpriteTypeCount] << "\", \"theater\": \""
        << TheaterNames[sprite.Theater % TheaterCount]
        << "\", \"embedded_palette\": " << (sprite.EmbeddedPalette ? "true" : "false") << ", \"boxes\": [";
    for (int i = 0; i < sprite.FrameCount(); ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        // Each box is [x, y, width, height]; the separator goes before every box but the first, so
        // no comma trails.
        out << (i ? ", " : "") << "[" << f.X << ", " << f.Y << ", " << f.Width << ", " << f.Height << "]";
    }
    out << "]}\n";
}

void PrintInfoText(const TSHP &sprite, const std::string &file, std::ostream &out)
{
    out << file << "\n"
        << "  format:   " << FormatName(sprite.FileFormat) << "\n"
        << "  canvas:   " << sprite.Width << " x " << sprite.Height << "\n"
        << "  frames:   " << sprite.FrameCount() << "\n"
        << "  game:     " << GameNames[sprite.Game % GameCount] << "\n"
        << "  type:     " << SpriteTypeNames[sprite.SpriteType % SpriteTypeCount] << "\n"
        << "  theater:  " << TheaterNames[sprite.Theater % TheaterCount] << "\n"
        << "  palette:  " << (sprite.EmbeddedPalette ? "embedded" : "not embedded") << "\n";
    for (int i = 0; i < sprite.FrameCount(); ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        // The width pads the frame number to five places, so the boxes line up up to frame 99999.
        out << "  frame " << std::setw(5) << i << ": box " << f.X << ", " << f.Y << ", " << f.Width << " x " << f.Height
            << "\n";
    }
}

// Describes the files in the order given and goes on after a bad one; the status is 1 when at
// least one failed. It does not use LoadSprite, which gives false both for a file that cannot be
// read and for one that is not recognised, while here the second is still described.
int CmdInfo(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    bool json = false;
    std::vector<std::string> files;
    for (const std::string &a : args) {
        // --json counts wherever it stands among the files and applies to all of them. Only a
        // double dash marks an option, so an argument such as "-x" is taken as a file name.
        if (a == "--json")
            json = true;
        else if (a.starts_with("--"))
            throw TUsageError{"unknown option " + a};
        else
            files.push_back(a);
    }
    if (files.empty())
        throw TUsageError{"info needs at least one FILE"};
    int status = 0;
    for (const std::string &file : files) {
        // A new sprite for each file, so nothing read from one file can show up in the description
        // of the next.
        TSHP sprite;
        bool opened = true;
        try {
            sprite.LoadFromFile(file);
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << file << ": " << e.what() << "\n";
            opened = false;
        }
        if (opened && sprite.FileFormat == ffNone)
            err << "korvane-cli: " << file << ": not a sprite file\n";
        if (!opened || sprite.FileFormat == ffNone)
            status = 1;
        // Only a file that could not be read is skipped. One that was read but not recognised has
        // had its message and status 1, and is still printed with format "none".
        if (!opened)
            continue;
        if (json)
            PrintInfoJson(sprite, file, out);
        else
            PrintInfoText(sprite, file, out);
    }
    return status;
}

// Options of the form --name VALUE, and flags --name, after the command.
struct TOptions {
    std::map<std::string, std::string> Values;
    std::vector<std::string> Flags;
    std::vector<std::string> Positional;

    // A linear search; a flag given twice is stored twice, which makes no difference here.
    bool Has(const std::string &flag) const { return std::find(Flags.begin(), Flags.end(), flag) != Flags.end(); }
    // The fallback is used only when the option is absent. An option given with an empty value
    // returns the empty string, so callers that must tell the two apart look in Values.
    std::string Get(const std::string &name, const std::string &fallback = {}) const
    {
        auto it = Values.find(name);
        return it == Values.end() ? fallback : it->second;
    }
};

// Sorts the arguments into the three parts of TOptions. valued and flags hold the names with their
// dashes, and those are also the keys of Values. Options and positional arguments may be mixed in
// any order, and a name in neither list is a usage error.
TOptions ParseOptions(const std::vector<std::string> &args, const std::vector<std::string> &valued,
                      const std::vector<std::string> &flags)
{
    TOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (!a.starts_with("--")) {
            options.Positional.push_back(a);
        } else if (std::find(valued.begin(), valued.end(), a) != valued.end()) {
            // With --out as the last argument, i + 1 equals args.size() and there is no value to
            // read.
            if (i + 1 >= args.size())
                throw TUsageError{a + " needs a value"};
            // The next argument is taken whatever it looks like, so "--luminosity -20" works, and
            // so would a value that starts with two dashes. Stepping i keeps the value from being
            // parsed again as an argument. When an option is repeated, the last value wins.
            options.Values[a] = args[++i];
        } else if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
            options.Flags.push_back(a);
        } else {
            throw TUsageError{"unknown option " + a};
        }
    }
    return options;
}

// Index 12 with ".png" gives frame_00012.png in dir. The zeros make names sort in frame order up
// to 99999; a larger index is written in full, with more digits.
std::string FrameFileName(const std::string &dir, int index, const char *ext)
{
    std::ostringstream name;
    name << "frame_" << std::setw(5) << std::setfill('0') << index << ext;
    return (fs::path(dir) / name.str()).string();
}

void WriteFile(const std::string &path, const uint8_t *data, size_t size)
{
    WriteFileReplacing(path, std::span<const uint8_t>(data, size));
}

// ParseName returns a position in these tables, and that position is stored as the sprite's game
// or type, so the order must follow the numbering behind GameCount and SpriteTypeCount. A missing
// entry would be a null pointer, which the comparison in ParseName cannot take.
const char *const GameOptionNames[GameCount] = {"td", "ra1", "ts", "ra2"};
const char *const TypeOptionNames[SpriteTypeCount] = {
    "animation", "building", "building-isosnow", "building-isotemperate", "building-isourban", "cameo", "unit",
};

std::string Lower(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char
    // parameter.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Finds value in names without regard to case and returns its index: "TS" with GameOptionNames
// gives 2. N is deduced from the table, so the loop cannot run past its end; it has to stay within
// 256 for the result to fit. The option name is only for the message.
template <size_t N>
uint8_t ParseName(const char *const (&names)[N], const std::string &option, const std::string &value)
{
    const std::string lower = Lower(value);
    for (size_t i = 0; i < N; ++i)
        if (lower == names[i])
            return static_cast<uint8_t>(i);
    throw TUsageError{option + ": unknown value " + value};
}

// Reads RRGGBB into one number with red in the highest of the three bytes: "FF8000" gives
// 0xFF8000.
uint32_t ParseColour(const std::string &value)
{
    uint32_t colour = 0;
    const char *end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, colour, 16);
    // The length test refuses short forms such as "F80", which are valid hexadecimal. The ptr test
    // refuses text that is only partly a number: in "0x12ab" the parser stops at the x, since
    // from_chars takes no prefix.
    if (value.size() != 6 || ec != std::errc() || ptr != end)
        throw TUsageError{"--side-colour needs six hexadecimal digits RRGGBB, not " + value};
    return colour;
}

// Accepts -50 and 50 themselves. from_chars takes a minus sign but no plus, so "+5" is refused,
// and "5.5" is refused because parsing stops at the point. The range test also makes the cast to
// int16_t lossless.
int16_t ParseLuminosity(const std::string &value)
{
    int number = 0;
    const char *end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, number);
    if (value.empty() || ec != std::errc() || ptr != end || number < -50 || number > 50)
        throw TUsageError{"--luminosity needs a whole number from -50 to 50, not " + value};
    return static_cast<int16_t>(number);
}

// Changes only the settings whose option was given, so the others keep the defaults of
// TDisplaySettings. A bad value throws TUsageError; CmdExport therefore calls this before it loads
// the sprite.
TDisplaySettings DisplaySettingsFrom(const TOptions &o)
{
    TDisplaySettings settings;
    if (o.Values.count("--game"))
        settings.Game = ParseName(GameOptionNames, "--game", o.Get("--game"));
    if (o.Values.count("--type"))
        settings.SpriteType = ParseName(TypeOptionNames, "--type", o.Get("--type"));
    if (o.Values.count("--palette")) {
        settings.PaletteFile = o.Get("--palette");
        if (settings.PaletteFile.empty())
            throw TUsageError{"--palette needs a file"};
    }
    if (o.Values.count("--side-colour"))
        settings.SideColour = ParseColour(o.Get("--side-colour"));
    if (o.Values.count("--luminosity"))
        settings.Luminosity = ParseLuminosity(o.Get("--luminosity"));
    settings.TransparentShadows = o.Has("--transparent-shadows");
    return settings;
}

void ExportRaw(const TSHP &sprite, const std::string &dir)
{
    // Stands in for frames without pixels, so each frame still gets a file of Width x Height
    // bytes, all index 0. The cast makes the product a size_t: 60000 x 60000 is 3,600,000,000, too
    // much for a 32-bit int.
    const std::vector<uint8_t> blank(static_cast<size_t>(sprite.Width) * sprite.Height, 0);
    for (int i = 0; i < sprite.FrameCount(); ++i) {
        const TSHPFrame &frame = sprite.GetFrame(i);
        const std::vector<uint8_t> &pixels = frame.HasPixels() ? frame.Pixels : blank;
        WriteFile(FrameFileName(dir, i, ".raw"), pixels.data(), pixels.size());
    }
}

// Returns false when the canvas has no area, so that there is no picture.
bool ExportPNG(TSHP &sprite, const std::string &dir, bool shadows)
{
    const int half = sprite.FrameCount() / 2;
    for (int i = 0; i < sprite.FrameCount(); ++i) {
        const std::optional<TPNGImage> image = MakeFramePNG(sprite, i, shadows);
        // Stops at the first frame without a picture; files of earlier frames, if there were any,
        // stay on disk.
        if (!image || image->Empty())
            return false;
        SavePNGFile(*image, FrameFileName(dir, i, ".png"));
        // Keep about one rendered frame in memory, however long the sprite.
        sprite.FreeFrameCaches(i);
        sprite.FreeFrameCaches(i + half);
    }
    return true;
}

// Checks every option before loading the sprite, and loads the sprite before creating the folder,
// so a wrong call or an unreadable file leaves no new folder behind.
int CmdExport(const std::vector<std::string> &args, std::ostream &, std::ostream &err)
{
    const std::vector<std::string> displayValues = {"--palette", "--game", "--type", "--side-colour", "--luminosity"};
    const std::vector<std::string> displayFlags = {"--transparent-shadows", "--shadows"};
    std::vector<std::string> valued = {"--format", "--out"};
    // The display options are kept in a list of their own because the check for raw below goes
    // through the same names; an option added there is then covered in both places.
    valued.insert(valued.end(), displayValues.begin(), displayValues.end());
    const TOptions o = ParseOptions(args, valued, displayFlags);
    if (o.Positional.size() != 1)
        throw TUsageError{"export needs exactly one FILE"};
    // Get returns an empty string for a missing --out, so this catches both a missing and an empty
    // one.
    if (o.Get("--out").empty())
        throw TUsageError{"export needs --out DIR"};
    const std::string format = o.Get("--format");
    // There is no default format: a missing --format reads as an empty string and is refused too.
    if (format != "raw" && format != "png")
        throw TUsageError{"export --format must be raw or png"};
    TDisplaySettings settings;
    if (format == "png") {
        settings = DisplaySettingsFrom(o);
    } else {
        // Raw files hold bare palette indices, so options that only affect the look are refused
        // instead of being silently ignored.
        for (const std::string &option : displayValues)
            if (o.Values.count(option))
                throw TUsageError{option + " only goes with --format png"};
        if (!o.Flags.empty())
            throw TUsageError{o.Flags.front() + " only goes with --format png"};
    }
    const std::string &file = o.Positional[0];
    TSHP sprite;
    if (!LoadSprite(sprite, file, err))
        return 1;
    const std::string dir = o.Get("--out");
    try {
        // The error_code overload reports a failure without throwing filesystem_error, which the
        // ESpriteError handler below would not catch.
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (format == "raw") {
            ExportRaw(sprite, dir);
        } else {
            // The settings have to be on the sprite before ExportPNG, which gets only the sprite
            // and renders from it.
            ApplyDisplaySettings(sprite, settings);
            if (!ExportPNG(sprite, dir, o.Has("--shadows")))
                err << "korvane-cli: " << file << ": the canvas has no area, so there are no pictures to write\n";
        }
    } catch (const ESpriteError &e) {
        err << "korvane-cli: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Loads IN and writes its frames to OUT in the layout asked for. Nothing is printed on success, so
// the output stream has no name and out below is the path.
int CmdConvert(const std::vector<std::string> &args, std::ostream &, std::ostream &err)
{
    const TOptions o = ParseOptions(args, {"--compression", "--layout"}, {});
    if (o.Positional.size() != 2)
        throw TUsageError{"convert needs IN and OUT"};
    const std::string mode = o.Get("--compression", "0");
    // Exactly one character from 0 to 3, so the subtraction of '0' further down gives the number
    // directly: "2" becomes 2.
    if (mode.size() != 1 || mode[0] < '0' || mode[0] > '3')
        throw TUsageError{"--compression must be 0, 1, 2 or 3"};
    const std::string layout = o.Get("--layout", "ts");
    if (layout != "ts" && layout != "td")
        throw TUsageError{"--layout must be ts or td"};
    // Tests whether the option was given, not its value, so even "--compression 0", the same as
    // the default, is refused with td.
    if (layout == "td" && o.Values.count("--compression"))
        throw TUsageError{"--compression only goes with --layout ts"};
    const std::string &in = o.Positional[0], &out = o.Positional[1];
    TSHP sprite;
    if (!LoadSprite(sprite, in, err))
        return 1;
    try {
        if (layout == "td") {
            // Every frame becomes a whole canvas; the writer picks key and
            // delta frames.
            SaveTDLayoutFile(sprite, out);
        } else {
            // Whatever layout was read, the same frames are written in the TS/RA2 one.
            sprite.FileFormat = ffTS;
            sprite.Compression = static_cast<uint8_t>(mode[0] - '0');
            sprite.SaveToFile(out);
        }
    } catch (const ESpriteError &e) {
        err << "korvane-cli: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Halves like Bisectra's "Go!": the same output file, any layout a reader
// accepts. Prints the path written.
int CmdHalve(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    const TOptions o = ParseOptions(args, {"--compression"}, {"--shadows"});
    if (o.Positional.size() != 1)
        throw TUsageError{"halve needs exactly one FILE"};
    const std::string mode = o.Get("--compression", "0");
    if (mode.size() != 1 || mode[0] < '0' || mode[0] > '3')
        throw TUsageError{"halve --compression must be 0, 1, 2 or 3"};
    const std::string &file = o.Positional[0];
    try {
        // HalveFile returns the path it wrote, and the path is printed only after it has returned,
        // so a failure leaves nothing on out.
        out << HalveFile(file, o.Has("--shadows"), static_cast<uint8_t>(mode[0] - '0')) << "\n";
    } catch (const std::exception &e) {
        // Catches every std::exception, not just ESpriteError as the other commands do, so the
        // message names the file in these cases too.
        err << "korvane-cli: " << file << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

using TCommand = std::function<int(const std::vector<std::string> &, std::ostream &, std::ostream &)>;

// The table is built on the first call and then shared. A new command needs an entry here, with
// the common signature, and its lines in Usage.
const std::map<std::string, TCommand> &Commands()
{
    static const std::map<std::string, TCommand> commands = {
        {"info", CmdInfo},
        {"export", CmdExport},
        {"convert", CmdConvert},
        {"halve", CmdHalve},
    };
    return commands;
}

} // namespace

std::string ProgramDir()
{
    return ProgramFolder();
}

// Returns 0 on success, 1 when a file or the work on it failed and 2 for a usage error. When
// neither --data nor a callable dataFolder is given, the palette folder stays as it was.
int RunCli(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err,
           const std::function<std::string()> &dataFolder)
{
    std::vector<std::string> args = arguments;
    // --data counts only in first place; after the command it reaches that command's own parsing,
    // which does not know it.
    if (!args.empty() && args[0] == "--data") {
        if (args.size() < 2 || args[1].empty()) {
            err << "korvane-cli: --data needs a folder\n" << Usage;
            return 2;
        }
        SetPaletteDir(WithTrailingSeparator(args[1]) + "palette/");
        // Drops the option and its folder, so {"--data", "d", "info", "a.shp"} becomes {"info",
        // "a.shp"} and the command is again args[0].
        args.erase(args.begin(), args.begin() + 2);
    } else if (dataFolder) {
        // The name is appended directly, so dataFolder must return a path that ends in a
        // separator; for --data above, the separator is added here.
        SetPaletteDir(dataFolder() + "palette/");
    }
    // No command at all is a mistake, with the text on err and status 2; asking for help is not,
    // with the text on out and status 0. The empty test comes first, so args[0] is read only when
    // it exists.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? err : out) << Usage;
        return args.empty() ? 2 : 0;
    }
    const auto &commands = Commands();
    auto it = commands.find(args[0]);
    if (it == commands.end()) {
        err << "korvane-cli: unknown command " << args[0] << "\n" << Usage;
        return 2;
    }
    try {
        // The command gets only what follows its name, which may be nothing; each one checks for
        // that itself.
        return it->second(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    } catch (const TUsageError &e) {
        err << "korvane-cli: " << e.Message << "\n" << Usage;
        return 2;
    } catch (const std::exception &e) {
        // Last stop for errors the command did not handle itself, so they end in a message and
        // status 1 instead of leaving RunCli.
        err << "korvane-cli: " << e.what() << "\n";
        return 1;
    }
}
