// SPDX-License-Identifier: MIT
// diff A B [--json] [--image DIR]: two sprites compared as pictures
// (DiffSprites). Exit status as diff and cmp have it: 0 equal, 1 different,
// 2 trouble.
#include "Command.h"
#include "EditSupport.h"
#include "JsonLine.h"
#include "Options.h"

#include "Diff.h"
#include "Errors.h"
#include "FileWrite.h"
#include "PNGFile.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace korvane::cli {

namespace {

namespace fs = std::filesystem;

// The parameters are JSON values, so a caller can pass plain numbers, flags or names as well as a
// brace list. Two numbers in braces become an array: a 60x48 canvas against a 60x50 one gives
// {"a":[60,48],"b":[60,50]}.
nlohmann::ordered_json Pair(const nlohmann::ordered_json &a, const nlohmann::ordered_json &b)
{
    return {{"a", a}, {"b", b}};
}

// a and b are the paths as the user typed them, so standard input shows as "-". The set of keys is
// the same for every pair of sprites, equal ones included, so a reader of the JSON needn't test
// whether a key exists.
nlohmann::ordered_json DifferenceJson(const TSpriteDifference &d, const std::string &a, const std::string &b)
{
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    for (const TFrameDifference &frame : d.Frames) {
        // OnlyIn is 0 for a frame both sprites have, otherwise the letter of the side that has it.
        // Such a frame has nothing to be compared with, so it gets no pixel count or box. The
        // letter goes in as a string of one character because a bare char would be written to the
        // JSON as a number.
        if (frame.OnlyIn != 0)
            frames.push_back({{"frame", frame.Frame}, {"only_in", std::string(1, frame.OnlyIn == 'A' ? 'a' : 'b')}});
        else
            frames.push_back({{"frame", frame.Frame},
                              {"pixels", frame.Pixels},
                              {"box", {frame.Box.Left, frame.Box.Top, frame.Box.Width(), frame.Box.Height()}}});
    }
    nlohmann::ordered_json json = {
        {"a", a},
        {"b", b},
        {"equal", d.Equal()},
        {"canvas", Pair({d.WidthA, d.HeightA}, {d.WidthB, d.HeightB})},
        {"frame_count", Pair(d.FramesA, d.FramesB)},
        {"frames", frames},
        {"embedded_palette", Pair(d.EmbeddedA, d.EmbeddedB)},
        {"palette_entries", d.PaletteEntries},
        {"game", nullptr},
        {"type", nullptr},
    };
    // Games and Types are set only when there is something to report. Otherwise the null from
    // above stays, and assigning to the existing key keeps its place in the ordered object.
    if (d.Games)
        json["game"] = Pair(GameShortName(d.Games->first), GameShortName(d.Games->second));
    if (d.Types)
        json["type"] = Pair(SpriteTypeName(d.Types->first), SpriteTypeName(d.Types->second));
    return json;
}

// "frame-0003.png".
std::string ImageName(int frame)
{
    char name[32];
    // Four digits is a minimum width, not a limit: frame 3 gives frame-0003.png and frame 12345
    // gives frame-12345.png. The longest int still fits the buffer. The padding keeps names in
    // frame order when sorted as text, up to frame 9999.
    std::snprintf(name, sizeof name, "frame-%04d.png", frame);
    return name;
}

class TDiffCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  diff A B [--json] [--image DIR]\n"
               "                                   compare two sprites as pictures: one line per\n"
               "                                   difference; status 0 equal, 1 different, 2 trouble\n";
    }

    // The options are bound to the members by reference and filled while the command line is
    // parsed, so this object must stay alive and in place until Run has read them.
    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *c = app.add_subcommand(
            "diff", "Compare two sprites as pictures, not as bytes: the canvas size, the frame count, each frame's "
                    "pixels on the canvas (the same picture in another box, compression or layout is equal), and the "
                    "palette, game and type when a file embeds them. Prints one line per difference, nothing when "
                    "they are equal. Exit status 0 equal, 1 different, 2 trouble.");
        c->add_option("A", m_a, "The first sprite file (- for standard input)")->required();
        c->add_option("B", m_b, "The second sprite file (- for standard input)")->required();
        c->add_flag("--json", m_json, "One JSON object instead of the lines");
        // Run takes an empty m_imageDir to mean that no images were asked for, so an empty value
        // must not get through as a folder.
        c->add_option("--image", m_imageDir,
                      "Write frame-NNNN.png into DIR for each frame of both that differs: the pixels that differ in "
                      "magenta over the frame of B, faded")
            ->type_name("DIR")
            ->check(NotEmpty("a folder"))
            ->check(NotStandardStream("a folder"));
        return c;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        // One stream can't supply two sprites. This is thrown ahead of the try, so it reaches the
        // caller of Run as a usage error instead of being printed by the handler below.
        if (m_a == "-" && m_b == "-")
            throw TUsageError{"A and B can't both be standard input"};
        // Any failure is trouble, status 2: 1 says the sprites differ.
        try {
            TLoadResult a, b;
            // A is read first, and B isn't touched when A fails, so err gets the message for one
            // file only.
            if (!LoadOne(a, m_a, context, err) || !LoadOne(b, m_b, context, err))
                return 2;
            const TSpriteDifference difference = DiffSprites(a.Sprite, b.Sprite);
            // The report is collected here and sent to out only after the images are written. If
            // the folder can't be made, for example, out stays empty and the status is 2, rather
            // than a full report followed by a failure.
            std::ostringstream text;
            if (m_json) {
                text << JsonLine(DifferenceJson(difference, m_a, m_b)) << "\n";
            } else {
                for (const std::string &line : DifferenceLines(difference))
                    text << line << "\n";
            }
            if (!m_imageDir.empty())
                WriteImages(a.Sprite, b.Sprite, difference);
            out << text.str();
            out.flush();
            return difference.Equal() ? 0 : 1;
        } catch (const std::exception &e) {
            err << "korvane-cli: " << e.what() << "\n";
            return 2;
        }
    }

private:
    void WriteImages(const TSHP &a, const TSHP &b, const TSpriteDifference &difference) const
    {
        // The frame files are named by the program: never written through a link.
        const TDerivedOutputScope derived;
        std::error_code ec;
        // The return value is no use here, since it is also false when the folder already exists.
        // The error code keeps this call from throwing, the test below decides, and ec only adds
        // the system's reason to the message.
        fs::create_directories(m_imageDir, ec);
        if (!fs::is_directory(m_imageDir))
            throw EFileError("Cannot create folder \"" + m_imageDir + "\"." +
                             (ec ? " " + ec.message() : std::string()));
        // A frame that only one sprite has is passed over: there is no second picture to draw the
        // difference against.
        for (const TFrameDifference &frame : difference.Frames)
            if (frame.OnlyIn == 0)
                SavePNGFile(DifferenceImage(a, b, frame.Frame),
                            (fs::path(m_imageDir) / ImageName(frame.Frame)).string());
    }

    std::string m_a, m_b, m_imageDir;
    bool m_json = false;
};

} // namespace

TCommandPtr MakeDiffCommand()
{
    return std::make_unique<TDiffCommand>();
}

} // namespace korvane::cli
