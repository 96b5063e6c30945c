// SPDX-License-Identifier: MIT
// split-shadows IN BODY SHADOW and merge-shadows BODY SHADOW OUT: a sprite
// with shadow frames as two sprites and back (SplitShadowFrames,
// MergeShadowFrames).
#include "Command.h"
#include "EditSupport.h"

#include "Errors.h"
#include "FileWrite.h"
#include "FrameOps.h"
#include "Options.h"

namespace korvane::cli {

namespace {

// Parts a sprite into a body and a shadow sprite, and joins two such sprites into one again. Both
// commands run the same course: the usage checks on the arguments, then the load, the check
// against the loaded format, the split or merge in memory, and the write last. A TUsageError
// passes out of Run to the caller, while a failed load, split, merge or write returns 1.
class TSplitShadowsCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  split-shadows IN BODY SHADOW [--game ...] [--type ...] [--compression 0|1|2|3] [--layout ts|td]\n"
               "                [--td-format deltas|keyframes]\n"
               "                                   write the body frames and the shadow frames of a\n"
               "                                   TS/RA2 building or unit as two sprites\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *c = app.add_subcommand(
            "split-shadows", "Write the body frames (the first half) and the shadow frames (the second half) of a "
                             "sprite with shadow frames, a TS/RA2 building or unit, as two sprites.");
        c->add_option("IN", m_in, "The sprite file read (- for standard input)")->required();
        c->add_option("BODY", m_body, "The SHP file of the body frames (- for standard output)")->required();
        c->add_option("SHADOW", m_shadow, "The SHP file of the shadow frames (- for standard output)")->required();
        AddChoice(*c, "--game", m_game, "The sprite's game, instead of the one the reader guessed", GameChoices(),
                  true);
        AddChoice(*c, "--type", m_type, "The sprite's type, instead of the one the reader guessed", SpriteTypeChoices(),
                  true);
        m_output.AddOptions(*c);
        return c;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        m_output.CheckUsage();
        // Tested before the comparison below, where two "-" would also be equal and be reported as
        // one file named "-".
        if (m_body == "-" && m_shadow == "-")
            throw TUsageError{"BODY and SHADOW can't both be standard output"};
        // Equal text is caught without looking at the disk, also for files that don't exist yet;
        // IsSameFile is there for two spellings of one file.
        if (m_body == m_shadow || IsSameFile(m_body, m_shadow))
            throw TUsageError{"BODY and SHADOW are one file: " + m_body};
        TLoadResult loaded;
        if (!LoadOne(loaded, m_in, context, err))
            return 1;
        m_output.CheckFor(loaded.Format);
        // Both overrides must be in place before the split, which gets nothing but the sprite and
        // so can learn the game and type only from it.
        if (m_game >= 0)
            loaded.Sprite.Game = GameFromInt(m_game).value();
        if (m_type >= 0)
            loaded.Sprite.SpriteType = SpriteTypeFromInt(m_type).value();
        // Declared outside the try because WriteAll is handed the addresses of its two halves,
        // which must live until that call returns.
        TShadowSplit split;
        try {
            // By the halves the help describes, 10 frames give frames 0 to 4 as the body and 5 to
            // 9 as the shadow.
            split = SplitShadowFrames(loaded.Sprite);
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << m_in << ": " << e.what() << "\n";
            return 1;
        }
        // Both files are complete before either replaces anything: a failure
        // on the second leaves the first path (maybe IN itself) as it was.
        return m_output.WriteAll({{&split.Body, m_body}, {&split.Shadow, m_shadow}}, loaded.Format, out, err) ? 0 : 1;
    }

private:
    std::string m_in, m_body, m_shadow;
    // -1 means that the reader's guess stands; a value from 0 up replaces it.
    int m_game = -1, m_type = -1;
    TSpriteOutput m_output;
};

class TMergeShadowsCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  merge-shadows BODY SHADOW OUT [--compression 0|1|2|3] [--layout ts|td]\n"
               "                [--td-format deltas|keyframes]\n"
               "                                   write the body frames followed by their shadow\n"
               "                                   frames as one sprite\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *c = app.add_subcommand("merge-shadows",
                                         "Write the frames of BODY followed by those of SHADOW (the same canvas size "
                                         "and frame count) as one sprite with shadow frames.");
        c->add_option("BODY", m_body, "The sprite file of the body frames (- for standard input)")->required();
        c->add_option("SHADOW", m_shadow, "The sprite file of the shadow frames (- for standard input)")->required();
        c->add_option("OUT", m_out, "The SHP file written, replaced only when complete (- for standard output)")
            ->required();
        m_output.AddOptions(*c);
        return c;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        m_output.CheckUsage();
        // Standard input can be read through only once, so the second sprite would find nothing
        // left there.
        if (m_body == "-" && m_shadow == "-")
            throw TUsageError{"BODY and SHADOW can't both be standard input"};
        TLoadResult body, shadow;
        if (!LoadOne(body, m_body, context, err) || !LoadOne(shadow, m_shadow, context, err))
            return 1;
        // Only the body's format counts, here and in the write; a shadow file in another format is
        // not compared with it.
        m_output.CheckFor(body.Format);
        TSHP merged;
        try {
            // The order of the arguments is the order of the frames: with 5 and 5, the shadow of
            // frame 2 becomes frame 7.
            merged = MergeShadowFrames(body.Sprite, shadow.Sprite);
        } catch (const ESpriteError &e) {
            // Unlike in the split, no file name is put in front, as the message may concern both
            // inputs.
            err << "korvane-cli: " << e.what() << "\n";
            return 1;
        }
        return m_output.Write(merged, body.Format, m_out, out, err) ? 0 : 1;
    }

private:
    std::string m_body, m_shadow, m_out;
    TSpriteOutput m_output;
};

} // namespace

TCommandPtr MakeSplitShadowsCommand()
{
    return std::make_unique<TSplitShadowsCommand>();
}

TCommandPtr MakeMergeShadowsCommand()
{
    return std::make_unique<TMergeShadowsCommand>();
}

} // namespace korvane::cli
