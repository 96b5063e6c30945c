// SPDX-License-Identifier: MIT
// edit IN OUT OPERATION...: the frame operations of the library (FrameOps.h),
// applied in the order given to one sprite, which is then written once.
#include "Command.h"
#include "EditSupport.h"
#include "Options.h"

#include "Errors.h"
#include "FrameOps.h"

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>

namespace korvane::cli {

namespace {

// One operation option: its name, what its value looks like, its help, and
// what it does with its value to the sprite.
struct TOperation {
    // Used as the option's name on the command line, as the start of Run's error lines, and by Run
    // to recognise --resize, so a rename must be made there too.
    const char *Name;
    // AddTo looks at the first character to choose between a flag and an option with a value, and
    // Run does the same before it looks for a value. For an option, the text is also shown in the
    // help as its value's form.
    const char *Value; // "" for a flag
    const char *Help;
    // Changes the sprite in place and reports a refusal by throwing. The arguments are the sprite,
    // the value as typed (empty for a flag), how frames are numbered, and the context, which only
    // --append needs.
    std::function<void(TSHP &, const std::string &, TFrameAddressing, const TContext &)> Apply;
};

// The position of the name in AnchorNames is cast straight to TAnchor, so the two must list the
// anchors in the same order. The spelling "center" is taken as well, but the error message lists
// only the names in the table.
TAnchor ParseAnchor(const std::string &text)
{
    for (int a = 0; a < AnchorCount; ++a)
        if (text == AnchorNames[a])
            return static_cast<TAnchor>(a);
    if (text == "center")
        return TAnchor::Centre;
    // Joins the names with "|" between them and none in front of the first, so the message shows
    // each accepted name once.
    std::string names;
    for (const char *name : AnchorNames)
        names += (names.empty() ? "" : "|") + std::string(name);
    throw TUsageError{"--resize: unknown anchor " + text + ", not one of " + names};
}

// The range after ":" of a value, every frame when there is none.
TFrameRange OptionalRange(const std::string &text, const std::string &option, const TSHP &sprite,
                          TFrameAddressing addressing)
{
    // Because an empty text means every frame, "h:" and "h" do the same for --flip.
    return text.empty() ? AllFrames(sprite, addressing) : ParseRange(text, option, sprite, addressing);
}

// The one table behind both the options and what they do: AddTo makes an option of each entry and
// Run calls its Apply. It is built on the first call and not changed afterwards, which matters
// because TEditCommand keeps pointers to its entries. The text in Usage is written separately and
// has to be extended by hand when an entry is added.
const std::vector<TOperation> &Operations()
{
    static const std::vector<TOperation> operations = {
        {"--delete", "LIST", "Delete frames: 3, 2-5 or 1,4,7-9",
         [](TSHP &s, const std::string &v, TFrameAddressing a, const TContext &) {
             DeleteFrames(s, ParseList(v, "--delete"), a);
         }},
        {"--keep", "RANGE", "Keep only frames RANGE (3 or 2-5)",
         [](TSHP &s, const std::string &v, TFrameAddressing a, const TContext &) {
             // The range is worked out against the sprite as the earlier steps left it, so "all"
             // covers the frames present at this moment and not those of the input file.
             KeepFrames(s, ParseRange(v, "--keep", s, a), a);
         }},
        {"--insert", "AT[:COUNT]", "Insert COUNT (default 1) blank frames before frame AT (AT = frames: at the end)",
         [](TSHP &s, const std::string &v, TFrameAddressing a, const TContext &) {
             // "4:2" gives at "4" and count "2". For "4" and "4:" the count is empty and one frame
             // is inserted. AT is a position, so it may equal the number of frames, which a range
             // of existing frames could not.
             const auto [at, count] = SplitAt(v, ':');
             InsertBlankFrames(s, ParseCount(at, "--insert"), count.empty() ? 1 : ParseCount(count, "--insert"), a);
         }},
        {"--duplicate", "RANGE", "Insert a copy of frames RANGE right after them",
         [](TSHP &s, const std::string &v, TFrameAddressing a, const TContext &) {
             DuplicateFrames(s, ParseRange(v, "--duplicate", s, a), a);
         }},
        {"--move", "RANGE:TO", "Move frames RANGE so that the first becomes frame TO",
         [](TSHP &s, const std::string &v, TFrameAddressing a, const TContext &) {
             // "2-4:7" gives range "2-4" and target "7". Both "2-4" and "2-4:" leave the target
             // empty and are refused here with the expected form, before the range is looked at.
             const auto [range, to] = SplitAt(v, ':');
             if (to.empty())
                 throw TUsageError{"--move needs RANGE:TO, not " + v};
             MoveFrames(s, ParseRange(range, "--move", s, a), ParseCount(to, "--move"), a);
         }},
        {"--reverse", "RANGE", "Reverse the order of frames RANGE (all: every frame)",
         [](TSHP &s, const std::string &v, TFrameAddressing a, const TContext &) {
             ReverseFrames(s, ParseRange(v, "--reverse", s, a), a);
         }},
        {"--append", "FILE", "Append the frames of FILE (same canvas size; - standard input)",
         [](TSHP &s, const std::string &v, TFrameAddressing a, const TContext &context) {
             TLoadResult other;
             // LoadOne writes its complaint to a stream. Catching it here instead of on err lets
             // it travel in the exception, so that the failure can be reported together with the
             // operation it belongs to.
             std::ostringstream problem;
             if (!LoadOne(other, v, context, problem)) {
                 std::string text = problem.str();
                 const std::string prefix = "korvane-cli: ";
                 // Run's handler prints the program name, the operation and a line end around an
                 // exception's text. The program name and one final line end are therefore taken
                 // off here, or they would appear twice.
                 if (text.starts_with(prefix))
                     text.erase(0, prefix.size());
                 if (!text.empty() && text.back() == '\n')
                     text.pop_back();
                 throw EFileError(text);
             }
             // AppendFrames takes a series of sprites; this is a series of one, viewing other
             // without copying it. other lives until the end of the function, so the view holds
             // for the whole call.
             AppendFrames(s, std::span<const TSHP>(&other.Sprite, 1), a);
         }},
        {"--resize", "WxH[:ANCHOR]",
         "Resize the canvas to W x H, the old canvas placed by ANCHOR: centre (default), top-left, top, top-right, "
         "left, right, bottom-left, bottom, bottom-right",
         [](TSHP &s, const std::string &v, TFrameAddressing, const TContext &) {
             // "64x48:top" splits into size "64x48" and anchor "top", then width "64" and height
             // "48".
             const auto [size, anchor] = SplitAt(v, ':');
             const auto [width, height] = SplitAt(size, 'x');
             // Without this test "64" would reach ParseCount with an empty height and be reported
             // as "not nothing", which doesn't tell the user the form. "64x" does pass here and is
             // refused by ParseCount.
             if (size.find('x') == std::string::npos)
                 throw TUsageError{"--resize needs WxH, not " + v};
             ResizeCanvas(s, ParseCount(width, "--resize"), ParseCount(height, "--resize"),
                          anchor.empty() ? TAnchor::Centre : ParseAnchor(anchor));
         }},
        {"--crop", "", "Shrink every frame's box to its non-transparent pixels (the pictures stay)",
         [](TSHP &s, const std::string &, TFrameAddressing, const TContext &) { CropFrames(s); }},
        {"--flip", "h|v[:RANGE]", "Mirror frames RANGE (default every frame) left to right (h) or top to bottom (v)",
         [](TSHP &s, const std::string &v, TFrameAddressing a, const TContext &) {
             // "h:2-5" gives axis "h" and range "2-5". The axis must match exactly, so "H" or "hv"
             // is refused, and the message quotes only the part before the colon.
             const auto [axis, range] = SplitAt(v, ':');
             if (axis != "h" && axis != "v")
                 throw TUsageError{"--flip needs h or v, not " + axis};
             FlipFrames(s, OptionalRange(range, "--flip", s, a), axis == "h" ? TFlip::Horizontal : TFlip::Vertical, a);
         }},
        {"--shift", "DX,DY[:RANGE]", "Move the pixels of frames RANGE (default every frame) by DX, DY on the canvas",
         [](TSHP &s, const std::string &v, TFrameAddressing a, const TContext &) {
             // "-3,2:0-4" gives offset "-3,2" and range "0-4", then dx "-3" and dy "2". Cutting at
             // the colon first keeps the minus sign of an offset apart from the dash of a range.
             const auto [offset, range] = SplitAt(v, ':');
             const auto [dx, dy] = SplitAt(offset, ',');
             if (offset.find(',') == std::string::npos)
                 throw TUsageError{"--shift needs DX,DY, not " + v};
             ShiftFrames(s, OptionalRange(range, "--shift", s, a), ParseOffset(dx, "--shift"),
                         ParseOffset(dy, "--shift"), a);
         }},
    };
    return operations;
}

// Parsing and work are separated: AddTo registers the options and remembers which operation each
// stands for, and Run rebuilds the user's order from the parser, loads the sprite, applies the
// steps in memory and writes once. AddTo must have been called and the command line parsed before
// Run, which relies on m_app and m_operations.
class TEditCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  edit IN OUT OPERATION... [--stored-frames] [--game ...] [--type ...]\n"
               "                [--compression 0|1|2|3] [--layout ts|td] [--td-format deltas|keyframes]\n"
               "                                   change the frames, the operations applied in the order\n"
               "                                   given: --delete LIST, --keep RANGE, --insert AT[:COUNT],\n"
               "                                   --duplicate RANGE, --move RANGE:TO, --reverse RANGE,\n"
               "                                   --append FILE, --resize WxH[:ANCHOR], --crop,\n"
               "                                   --flip h|v[:RANGE], --shift DX,DY[:RANGE]\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *e = app.add_subcommand(
            "edit", "Change the frames of a sprite: the operations are applied in the order given, then OUT is written "
                    "once. Frames are numbered from 0. On a sprite with shadow frames (TS/RA2 buildings and units: "
                    "the second half of the frames) the numbers count the body frames, and every operation takes "
                    "each body frame's shadow along; --stored-frames numbers the stored frames one by one instead. "
                    "A RANGE is N, N-M or all. Nothing is written when an operation is refused.");
        e->add_option("IN", m_in, "The sprite file read (- for standard input)")->required();
        e->add_option("OUT", m_out, "The SHP file written, replaced only when complete (- for standard output)")
            ->required();
        // The loop variable has to be a reference: its address is stored in m_operations and must
        // be that of the table's entry, not of a copy gone after the round.
        for (const TOperation &operation : Operations()) {
            CLI::Option *option = nullptr;
            if (*operation.Value == '\0') {
                option = e->add_flag(operation.Name, operation.Help);
            } else {
                // Each mention takes exactly one value, and TakeAll keeps the values of all
                // mentions. Without it, giving --delete twice would be a parse error instead of
                // two steps.
                option = e->add_option(operation.Name, operation.Help)
                             ->type_name(operation.Value)
                             ->expected(1)
                             ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
            }
            m_operations[option] = &operation;
        }
        e->add_flag("--stored-frames", m_storedFrames,
                    "Number the stored frames one by one, also on a sprite with shadow frames");
        AddChoice(*e, "--game", m_game, "The sprite's game, instead of the one the reader guessed", GameChoices(),
                  true);
        AddChoice(*e, "--type", m_type,
                  "The sprite's type, instead of the one the reader guessed (whether it has "
                  "shadow frames)",
                  SpriteTypeChoices(), true);
        m_output.AddOptions(*e);
        m_app = e;
        return e;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        // Contradictions among the output options are reported before any input is read.
        m_output.CheckUsage();
        // Each option's values in the order given, consumed in parse order.
        std::vector<std::pair<const TOperation *, std::string>> steps;
        std::map<CLI::Option *, size_t> used;
        // The parser lists an option once per mention but keeps its values together. For "--delete
        // 1 --crop --delete 4" the order is delete, crop, delete, while delete's results are "1"
        // and "4"; used counts 0, then 1, and so pairs each mention with its own value.
        for (CLI::Option *option : m_app->parse_order()) {
            const auto found = m_operations.find(option);
            // IN, OUT and the options that aren't operations are in the parse order too, and are
            // passed over here.
            if (found == m_operations.end())
                continue;
            const std::vector<std::string> &values = option->results();
            const size_t k = used[option]++;
            // A flag always gets an empty value, whatever the parser stored for it. The size test
            // keeps the index within the results.
            steps.emplace_back(found->second, *found->second->Value == '\0' || k >= values.size() ? "" : values[k]);
        }
        if (steps.empty())
            throw TUsageError{"edit needs at least one operation"};
        TLoadResult loaded;
        if (!LoadOne(loaded, m_in, context, err))
            return 1;
        // This can only be asked once the input's format is known, but still comes before any
        // operation, so a --td-format that doesn't fit is refused without wasted work.
        m_output.CheckFor(loaded.Format);
        // Game and type are replaced before the first operation because the type decides whether
        // there are shadow frames, and with that which frames a number stands for. A negative
        // value means the option wasn't given.
        if (m_game >= 0)
            loaded.Sprite.Game = GameFromInt(m_game).value();
        if (m_type >= 0)
            loaded.Sprite.SpriteType = SpriteTypeFromInt(m_type).value();
        // Every operation but --resize keeps the canvas: one the output's
        // layout can't hold is refused before any of them runs.
        const bool keepsCanvas = std::none_of(steps.begin(), steps.end(), [](const auto &step) {
            return std::string_view(step.first->Name) == "--resize";
        });
        // With a --resize among the steps the check is left out: the canvas read may be too large
        // and the resized one fit, so only the final write can judge.
        if (keepsCanvas && !m_output.CheckWritable(loaded.Sprite, loaded.Format, m_out, err))
            return 1;
        const TFrameAddressing addressing = m_storedFrames ? TFrameAddressing::Stored : TFrameAddressing::Pairs;
        // Each step sees the result of the one before: on a sprite of three or more frames,
        // "--delete 0 --delete 0" removes the first two. Values are parsed only when their step
        // runs, so a malformed last value shows up after the earlier steps have run, though still
        // before OUT is touched.
        for (const auto &[operation, value] : steps) {
            try {
                operation->Apply(loaded.Sprite, value, addressing, context);
            } catch (const ESpriteError &e) {
                // The line names the step as typed, for example "--move 2-4:90: " and the reason;
                // a flag has no value, so its extra space is dropped.
                err << "korvane-cli: " << operation->Name << (value.empty() ? "" : " ") << value << ": " << e.what()
                    << "\n";
                return 1;
            }
        }
        return m_output.Write(loaded.Sprite, loaded.Format, m_out, out, err) ? 0 : 1;
    }

private:
    std::string m_in, m_out;
    bool m_storedFrames = false;
    // -1 stands for "not given", so Run can tell that apart from a choice whose number is 0.
    int m_game = -1, m_type = -1;
    TSpriteOutput m_output;
    CLI::App *m_app = nullptr;
    // Neither side is owned here: the options belong to the parser's App, the operations to the
    // static table.
    std::map<CLI::Option *, const TOperation *> m_operations;
};

} // namespace

TCommandPtr MakeEditCommand()
{
    return std::make_unique<TEditCommand>();
}

} // namespace korvane::cli
