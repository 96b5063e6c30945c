// SPDX-License-Identifier: MIT
// korvane-cli over several files: one folder per sprite, --name, the refusal
// to mix with old frame files, the summary and status with a bad file among
// good ones, "-" for standard input and output, and the conventions of the
// command line (help COMMAND, --opt=value, --).
#include "CliRun.h"
#include "Load.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace korvane;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Runs commands over several sprites at once and compares the files, both output streams and the
// status with what they should give. Small helpers build sprites in memory, split messages into
// lines and list a folder's files in sorted order, so results can be compared whole. The CliBatch
// fixture puts a two-frame and a one-frame sprite in a temporary folder, and the tests add broken
// files, folders or old frames to them. For the job counts, the expected text is itself built from
// runs over one file at a time. Later tests feed sprites through standard input and check the
// halve command.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // The newline at the end adds no empty line: "a\nb\n" gives two. Tests that count lines rely
    // on this.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A TS/RA2 sprite of frames 3 x 2 canvases, frame i filled with index i + 1.
std::vector<uint8_t> Sprite(int frames)
{
    std::vector<TTSFrameSpec> specs;
    // A 3 x 2 frame has six pixels. Frame 0 is six bytes of 1 and frame 1 six bytes of 2, so a raw
    // export shows which frame it came from.
    for (int i = 0; i < frames; ++i)
        specs.push_back(TTSFrameSpec{0, 0, 3, 2, 0, std::vector<uint8_t>(6, static_cast<uint8_t>(i + 1)), false});
    return MakeTSFile(3, 2, specs);
}

// Turns file contents into a string, to feed to standard input or to compare with what a command
// printed.
std::string Bytes(const std::vector<uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The files below a folder, relative, "/"-separated, sorted.
std::vector<std::string> Tree(const std::string &folder)
{
    std::vector<std::string> files;
    // The iterator throws when the folder doesn't exist, so callers first assert that the export
    // succeeded. Empty folders don't appear in the result.
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).generic_string());
    // Directory order is unspecified, so sorting is what makes comparison with a fixed list
    // possible.
    std::sort(files.begin(), files.end());
    return files;
}

// The tank has two frames and the jeep one, so a mix-up between them shows in the number of files
// as well as in their names.
class CliBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteBytes(m_dir.File("tank.shp"), Sprite(2));
        WriteBytes(m_dir.File("jeep.shp"), Sprite(1));
    }
    std::string Out() const { return m_dir.File("out"); }

    TTempDir m_dir;
};

// Extra goes at the end of the command line. Files must be in Tree's sorted order, with the tank's
// second frame third, because the test reads that entry's contents.
struct TNamingCase {
    const char *Name;
    std::vector<std::string> Extra;
    std::vector<std::string> Files; // below --out
};

class CliBatchNaming : public CliBatch, public ::testing::WithParamInterface<TNamingCase> {};

TEST_P(CliBatchNaming, SeveralSpritesGoIntoAFolderEach)
{
    const TNamingCase &c = GetParam();
    // The tank is given first although the jeep sorts first, so the expected list follows names
    // and not the order of arguments.
    std::vector<std::string> args = {"export", "--format", "raw", m_dir.File("tank.shp"), m_dir.File("jeep.shp"),
                                     "--out",  Out()};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    const TCliRun r = RunCommand(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Tree(Out()), c.Files);
    // Frame 1 is filled with 2, so six bytes of 2 prove that the right frame went under this name.
    EXPECT_EQ(ReadBytes(Out() + "/" + c.Files[2]), std::vector<uint8_t>(6, 2)) << "the tank's second frame";
}

// {name} becomes the file name without its extension and {frame} the number in five digits. A
// template changes only the file names; the folder for each sprite stays. The last row passes the
// option in its "=" form.
INSTANTIATE_TEST_SUITE_P(
    Names, CliBatchNaming,
    ::testing::Values(
        TNamingCase{"today", {}, {"jeep/frame_00000.raw", "tank/frame_00000.raw", "tank/frame_00001.raw"}},
        TNamingCase{"template",
                    {"--name", "{name}_{frame}"},
                    {"jeep/jeep_00000.raw", "tank/tank_00000.raw", "tank/tank_00001.raw"}},
        TNamingCase{
            "template_with_equals", {"--name=f{frame}"}, {"jeep/f00000.raw", "tank/f00000.raw", "tank/f00001.raw"}}),
    [](const ::testing::TestParamInfo<TNamingCase> &row) { return std::string(row.param.Name); });

TEST_F(CliBatch, OneSpriteKeepsTodaysNamesAndANameTemplate)
{
    // A single sprite gets no folder of its own: its frames go straight into the output folder.
    ASSERT_EQ(RunCommand({"export", "--format", "raw", m_dir.File("tank.shp"), "--out", Out()}).Status, 0);
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"frame_00000.raw", "frame_00001.raw"}));
    const TCliRun r = RunCommand({"export", "--format", "raw", m_dir.File("tank.shp"), "--out", m_dir.File("named"),
                                  "--name", "{name}-{frame}"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(Tree(m_dir.File("named")), (std::vector<std::string>{"tank-00000.raw", "tank-00001.raw"}));
}

TEST_F(CliBatch, ANameTemplateWithoutOneFrameIsAUsageError)
{
    // In turn: no frame number, so all frames would share a name; the number twice; a path
    // separator; and a placeholder that isn't known.
    for (const char *name : {"{name}", "{frame}{frame}", "a/{frame}", "{frame}{size}"}) {
        const TCliRun r =
            RunCommand({"export", "--format", "raw", m_dir.File("tank.shp"), "--out", Out(), "--name", name});
        EXPECT_EQ(r.Status, 2) << name;
        EXPECT_THAT(r.Err, HasSubstr("--name")) << name;
    }
    EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(CliBatch, AnExportIntoOldFramesIsRefusedUnlessOverwriteRemovesThemFirst)
{
    // Three frames, more than the jeep will write, so that frames 1 and 2 would be left over from
    // the old export if nothing removed them.
    WriteBytes(m_dir.File("long.shp"), Sprite(3));
    ASSERT_EQ(RunCommand({"export", "--format", "raw", m_dir.File("long.shp"), "--out", Out()}).Status, 0);
    WriteBytes(Out() + "/notes.txt", {1});
    WriteBytes(Out() + "/frame_00000.png", {2}); // frames of another format stay

    const TCliRun refused = RunCommand({"export", "--format", "raw", m_dir.File("jeep.shp"), "--out", Out()});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, HasSubstr("--overwrite"));
    EXPECT_THAT(refused.Err, HasSubstr("frame_00000.raw"));
    EXPECT_EQ(ReadBytes(Out() + "/frame_00000.raw"), std::vector<uint8_t>(6, 1));
    // Three raw frames, the notes and the PNG: the refused run neither added nor removed a file.
    EXPECT_EQ(Tree(Out()).size(), 5u);

    // The old frames of the same format go before the new one is written. Files of other kinds are
    // kept, even a PNG with a frame's name.
    const TCliRun replaced =
        RunCommand({"export", "--format", "raw", m_dir.File("jeep.shp"), "--out", Out(), "--overwrite"});
    ASSERT_EQ(replaced.Status, 0) << replaced.Err;
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"frame_00000.png", "frame_00000.raw", "notes.txt"}))
        << "the long sprite's frames 1 and 2 are gone";
}

TEST_F(CliBatch, OneBadFileAmongGoodOnesFailsAloneAndTheSummaryCountsIt)
{
    // Three bytes that are not a sprite, placed between two good files so that a batch stopping at
    // the first failure would miss the jeep.
    WriteBytes(m_dir.File("junk.shp"), {1, 2, 3});
    const TCliRun r = RunCommand({"export", "--format", "raw", m_dir.File("tank.shp"), m_dir.File("junk.shp"),
                                  m_dir.File("jeep.shp"), "--out", Out()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(Tree(Out()),
              (std::vector<std::string>{"jeep/frame_00000.raw", "tank/frame_00000.raw", "tank/frame_00001.raw"}));
    const std::vector<std::string> err = Lines(r.Err);
    // The lines are read by index next, so a wrong count has to end the test here.
    ASSERT_EQ(err.size(), 2u) << r.Err;
    EXPECT_THAT(err[0], HasSubstr("junk.shp"));
    // The bad file counts among the 3 files but adds no frames: the tank gives 2 and the jeep 1.
    EXPECT_EQ(err[1], "korvane-cli: 3 files, 3 frames, 0 warnings, 1 failed");

    // -q keeps the failure and drops the summary; -v gives a line a file.
    const TCliRun quiet = RunCommand({"info", "-q", m_dir.File("junk.shp"), m_dir.File("tank.shp")});
    EXPECT_EQ(quiet.Status, 1);
    EXPECT_EQ(Lines(quiet.Err), (std::vector<std::string>{"korvane-cli: " + m_dir.File("junk.shp") +
                                                          ": not an SHP file that Korvane can read"}));
    // A single file prints its summary here under -v, and "1 file" is in the singular.
    const TCliRun verbose = RunCommand({"info", "-v", m_dir.File("tank.shp")});
    EXPECT_EQ(Lines(verbose.Err), (std::vector<std::string>{"korvane-cli: " + m_dir.File("tank.shp") + ": done",
                                                            "korvane-cli: 1 file, 2 frames, 0 warnings, 0 failed"}));
}

// The pool gives what one file at a time gives, in input order.
TEST_F(CliBatch, SeveralFilesPrintWhatEachGivesAloneInInputOrder)
{
    std::vector<std::string> args = {"info", "--json"};
    std::string alone;
    // The frame counts run 1, 2, 3, 4 and start over, so neighbouring files print different text
    // and a swap would show.
    for (int i = 0; i < 12; ++i) {
        const std::string file = m_dir.File("s" + std::to_string(i) + ".shp");
        WriteBytes(file, Sprite(1 + i % 4));
        args.push_back(file);
        alone += RunCommand({"info", "--json", file}).Out;
    }
    const TCliRun r = RunCommand(args);
    EXPECT_EQ(r.Status, 0);
    // Plain joining works because --json prints each file's result by itself, with nothing wrapped
    // around the batch.
    EXPECT_EQ(r.Out, alone);
}

// Whatever the number of jobs, a batch prints what one file at a time prints,
// stream for stream: the results, the failures and the -v lines in input
// order, and the summary.
TEST_F(CliBatch, AnyNumberOfJobsPrintsWhatOneFileAtATimePrints)
{
    std::vector<std::string> files;
    int frames = 0, failed = 0;
    for (int i = 0; i < 20; ++i) {
        files.push_back(m_dir.File("s" + std::to_string(i) + ".shp"));
        // Files 3, 10 and 17 are broken, so 3 fail. All 20 would hold 50 frames; without the 4, 3
        // and 2 these would have had, 41 are left.
        if (i % 7 == 3) {
            WriteBytes(files.back(), {1, 2, 3}); // not a sprite
            ++failed;
        } else {
            WriteBytes(files.back(), Sprite(1 + i % 4));
            frames += 1 + i % 4;
        }
    }
    struct TCase {
        const char *Name;
        std::vector<std::string> Args; // before the files
    };
    // The export row ends with --out, so the folder must be the next argument added. The loop
    // below recognises the row by that last word.
    const std::vector<TCase> cases = {
        {"info", {"info", "-v"}},
        {"info json", {"info", "--json", "-v"}},
        {"export", {"export", "--format", "raw", "-v", "--out"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string aloneOut, aloneErr;
        const bool exports = c.Args.back() == "--out";
        // Each export alone gets its own folder, since a second one into the same folder would be
        // refused for the raw frames already there.
        for (size_t i = 0; i < files.size(); ++i) {
            std::vector<std::string> args = c.Args;
            if (exports)
                args.push_back(m_dir.File("alone/s" + std::to_string(i)));
            args.push_back(files[i]);
            const TCliRun alone = RunCommand(args);
            // The one-file summary (of -v) is not part of a batch's output.
            const std::vector<std::string> lines = Lines(alone.Err);
            // Leaves out the last line, the summary. Writing k + 1 < size() also holds for an
            // empty list, where size() - 1 would wrap around.
            for (size_t k = 0; k + 1 < lines.size(); ++k)
                aloneErr += lines[k] + "\n";
            aloneOut += alone.Out;
        }
        // One job, two, and a number that doesn't divide the 20 files evenly. Each writes to a
        // folder of its own, so no run meets the frames of another.
        for (const char *jobs : {"1", "2", "7"}) {
            SCOPED_TRACE(jobs);
            std::vector<std::string> args = c.Args;
            if (exports)
                args.push_back(m_dir.File(std::string("jobs") + jobs));
            // The jobs option comes after the folder, because --out takes whatever argument
            // follows it.
            args.insert(args.end(), {"-j", jobs});
            args.insert(args.end(), files.begin(), files.end());
            const TCliRun batch = RunCommand(args);
            EXPECT_EQ(batch.Status, 1);
            if (!exports) {
                EXPECT_EQ(batch.Out, aloneOut);
            }
            // The per-file lines must match byte for byte and in input order, followed by one
            // summary: "20 files, 41 frames, 0 warnings, 3 failed".
            EXPECT_EQ(batch.Err, aloneErr + "korvane-cli: 20 files, " + std::to_string(frames) +
                                     " frames, 0 warnings, " + std::to_string(failed) + " failed\n");
        }
    }
    // check's lines, in order, then its one summary.
    const TCliRun one = RunCommand({"check", "-j", "1", files[0], files[3], files[4]});
    for (const char *jobs : {"2", "7"}) {
        const TCliRun many = RunCommand({"check", "-j", jobs, files[0], files[3], files[4]});
        EXPECT_EQ(many.Status, one.Status);
        EXPECT_EQ(many.Out, one.Out);
        EXPECT_EQ(many.Err, one.Err);
    }
}

TEST_F(CliBatch, FoldersNeedRecursiveAndThenGiveTheirSpritesByRelativeName)
{
    fs::create_directories(m_dir.File("mod/units"));
    WriteBytes(m_dir.File("mod/units/apc.shp"), Sprite(1));
    WriteBytes(m_dir.File("mod/cameo.shp"), Sprite(1));
    WriteBytes(m_dir.File("mod/readme.txt"), {1});

    // Without the option the folder fails as an input with status 1, and the output folder isn't
    // even made.
    const TCliRun plain = RunCommand({"export", "--format", "raw", m_dir.File("mod"), "--out", Out()});
    EXPECT_EQ(plain.Status, 1);
    EXPECT_THAT(plain.Err, HasSubstr(m_dir.File("mod") + ": is a folder"));
    EXPECT_THAT(plain.Err, HasSubstr("--recursive"));
    EXPECT_FALSE(fs::exists(Out()));

    // Paths are kept relative to the folder given: "mod" itself drops out, "units/apc" stays, and
    // the text file is passed over.
    const TCliRun r = RunCommand({"export", "--format", "raw", "--recursive", m_dir.File("mod"), "--out", Out()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"cameo/frame_00000.raw", "units/apc/frame_00000.raw"}));
}

TEST_F(CliBatch, AnOutputFolderThatCannotBeMadeFailsBeforeAnyWork)
{
    WriteBytes(m_dir.File("blocker"), {1});
    const TCliRun r = RunCommand({"export", "--format", "raw", m_dir.File("tank.shp"), m_dir.File("jeep.shp"), "--out",
                                  m_dir.File("blocker/out")});
    EXPECT_EQ(r.Status, 1);
    // A single line for two sprites: the folder is tried once for the whole batch, and neither a
    // failure per file nor a summary follows.
    EXPECT_EQ(Lines(r.Err).size(), 1u) << r.Err;
    EXPECT_THAT(r.Err, HasSubstr("Cannot create folder \"" + m_dir.File("blocker/out") + "\""));
    EXPECT_THAT(r.Err, HasSubstr("Not a directory"));
}

TEST_F(CliBatch, StandardInputAndOutput)
{
    const std::string tank = Bytes(ReadBytes(m_dir.File("tank.shp")));

    // convert - - gives the bytes convert FILE FILE writes.
    ASSERT_EQ(RunCommand({"convert", m_dir.File("tank.shp"), m_dir.File("converted.shp")}).Status, 0);
    // Writing to standard output must add nothing to the sprite's bytes, so the text is compared
    // with the file converted by name.
    const TCliRun piped = RunCommandWithInput({"convert", "-", "-"}, tank);
    ASSERT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_EQ(piped.Out, Bytes(ReadBytes(m_dir.File("converted.shp"))));
    const TCliRun td = RunCommandWithInput({"convert", "-", "-", "--layout", "td"}, tank);
    ASSERT_EQ(td.Status, 0) << td.Err;
    // The printed bytes are loaded again, which shows that they form a complete TD file with both
    // frames.
    const TLoadResult back = LoadBytes(std::vector<uint8_t>(td.Out.begin(), td.Out.end()));
    EXPECT_EQ(back.Format, ffTD);
    EXPECT_EQ(back.Sprite.FrameCount(), 2);

    // info - describes standard input under the name "-".
    const TCliRun info = RunCommandWithInput({"info", "--json", "-"}, tank);
    ASSERT_EQ(info.Status, 0) << info.Err;
    EXPECT_THAT(info.Out, HasSubstr(R"({"file": "-", "format": "ts", "width": 3, "height": 2, "frames": 2)"));

    // export - writes the frames as for a file.
    const TCliRun exported = RunCommandWithInput({"export", "--format", "raw", "-", "--out", Out()}, tank);
    ASSERT_EQ(exported.Status, 0) << exported.Err;
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"frame_00000.raw", "frame_00001.raw"}));

    const TCliRun junk = RunCommandWithInput({"convert", "-", "-"}, "not a sprite");
    EXPECT_EQ(junk.Status, 1);
    // On failure nothing may reach standard output, where the next program in a pipe would take it
    // for a sprite. The message names the input in words, as there is no path.
    EXPECT_EQ(junk.Out, "");
    EXPECT_THAT(junk.Err, HasSubstr("standard input"));
    // Standard input can be read only once, so naming it twice is a usage error.
    EXPECT_EQ(RunCommandWithInput({"info", "-", "-"}, tank).Status, 2);
}

TEST(CliConventions, HelpCommandAndDoubleDash)
{
    const TCliRun help = RunCommand({"help", "export"});
    EXPECT_EQ(help.Status, 0);
    // Compared with the command's own --help, so the two ways of asking can't drift apart.
    EXPECT_EQ(help.Out, RunCommand({"export", "--help"}).Out);
    EXPECT_THAT(help.Out, HasSubstr("--overwrite"));
    EXPECT_THAT(RunCommand({"help"}).Out, HasSubstr("usage: korvane-cli COMMAND ..."));
    const TCliRun unknown = RunCommand({"help", "frobnicate"});
    EXPECT_EQ(unknown.Status, 2);
    EXPECT_EQ(Lines(unknown.Err).back(), "see korvane-cli --help");

    // After "--" a name that starts with "-" is a file.
    TTempDir dir;
    WriteBytes(dir.File("-odd.shp"), Sprite(1));
    // The name must itself begin with "-", which a path with the folder in front would not, so the
    // run has to start from inside that folder.
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    const TCliRun odd = RunCommand({"info", "--json", "--", "-odd.shp"});
    // The current folder belongs to the whole process. It is put back before the checks, and
    // before the temporary folder is removed, so later tests don't start in a folder that is gone.
    fs::current_path(before);
    EXPECT_EQ(odd.Status, 0) << odd.Err;
    EXPECT_THAT(odd.Out, HasSubstr(R"({"file": "-odd.shp", "format": "ts")"));
}

TEST(CliRA1Note, TDLayoutFilesGetOneNoteOnHowToChooseRA1)
{
    TTempDir dir;
    // Two files in the TD layout, so a note printed for each of them would show up as an extra
    // line.
    for (const char *name : {"a.shp", "b.shp"})
        WriteBytes(dir.File(name), MakeTDFile(2, 2, {TTDFrameSpec{0x80, {0xFE, 4, 0, 1, 0x80}, -1}}));
    const TCliRun r = RunCommand({"info", dir.File("a.shp"), dir.File("b.shp")});
    EXPECT_EQ(r.Status, 0);
    const std::vector<std::string> err = Lines(r.Err);
    // One note for both files, then the summary of the batch.
    ASSERT_EQ(err.size(), 2u) << r.Err;
    EXPECT_THAT(err[0], HasSubstr("korvane-cli: note: "));
    EXPECT_THAT(err[0], HasSubstr("--game ra1"));
    // Under -q a good file leaves the error stream empty, the note included.
    EXPECT_EQ(RunCommand({"info", "-q", dir.File("a.shp")}).Err, "");
}

} // namespace

namespace {

// A folder among the files fails by itself: the sprite named before it is still halved, and the
// status becomes 1.
TEST(CliHalveBatch, HalvesEachFileBesideItselfAndRefusesAFolderWithoutRecursive)
{
    TTempDir dir;
    fs::create_directories(dir.File("more"));
    WriteBytes(dir.File("a.shp"), Sprite(4));
    WriteBytes(dir.File("more/b.shp"), Sprite(2));
    const TCliRun plain = RunCommand({"halve", dir.File("a.shp"), dir.File("more")});
    EXPECT_EQ(plain.Status, 1);
    // Standard output lists the files written, one path a line, so a script can pick up the new
    // names.
    EXPECT_EQ(plain.Out, dir.File("a_HALFED.shp") + "\n");
    EXPECT_THAT(plain.Err, HasSubstr(dir.File("more") + ": is a folder, not a sprite file"));
    // The folder must be refused for being a folder and not reported as a sprite with too few
    // frames.
    EXPECT_THAT(plain.Err, ::testing::Not(HasSubstr("Less than 2 frames")));

    // The first run already wrote a_HALFED.shp, so this one also shows that halve replaces an
    // earlier result without being asked to.
    const TCliRun r = RunCommand({"halve", "-r", dir.File("more"), dir.File("a.shp")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The results follow the order of the arguments: the folder's sprite first, then the file.
    // Each goes beside its source, so b's lands in "more".
    EXPECT_EQ(r.Out, dir.File("more/b_HALFED.shp") + "\n" + dir.File("a_HALFED.shp") + "\n");
    const TSHP halved = LoadFromFile(dir.File("a_HALFED.shp")).Sprite;
    // Four frames become two.
    EXPECT_EQ(halved.FrameCount(), 2);
}

} // namespace
