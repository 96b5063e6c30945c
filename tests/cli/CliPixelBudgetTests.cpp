// SPDX-License-Identifier: MIT
// The pixel budget a batch's jobs share: files whose needs together pass the
// budget are all done, never holding more than it at once; a file whose need
// alone passes it is refused with its name and the figure.
#include "Command.h"
#include "PixelBudget.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace korvane;
using namespace korvane::cli;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A TS/RA2 sprite of one raw frame filling a side x side canvas.
std::vector<uint8_t> FullFrameSprite(uint16_t side)
{
    const size_t pixels = size_t(side) * side;
    return MakeTSFile(side, side, {TTSFrameSpec{0, 0, side, side, 0, std::vector<uint8_t>(pixels, 7), false}});
}

struct TRun {
    int Status = 0;
    std::string Out, Err;
};

// Runs command with args (after the command's name) within budget, the way
// korvane-cli runs it with its own budget.
TRun RunWithBudget(TCommandPtr command, std::vector<std::string> args, TPixelBudget &budget)
{
    CLI::App app;
    CLI::App *sub = command->AddTo(app);
    std::vector<std::string> reversed{args.rbegin(), args.rend()};
    reversed.push_back(sub->get_name());
    app.parse(reversed);
    TContext context;
    context.StandardInput = []() -> const std::vector<uint8_t> & {
        static const std::vector<uint8_t> none;
        return none;
    };
    context.PixelBudget = &budget;
    std::ostringstream out, err;
    TRun run;
    run.Status = command->Run(context, out, err);
    run.Out = out.str();
    run.Err = err.str();
    return run;
}

struct TBudgetCase {
    const char *Name;
    TCommandPtr (*Make)();
    std::vector<std::string> Extra; // before the files
    uint64_t Need;                  // what one 100 x 100 file's load reserves
};

class PixelBudgetBatch : public ::testing::TestWithParam<TBudgetCase> {};

// Six files at four jobs need three times the budget together; each needs
// more than half of it, so no two may run at once: the budget held at its
// most exactly one file's need, and every file is done.
TEST_P(PixelBudgetBatch, FilesWhoseNeedsPassTheBudgetTogetherAreDoneOneAtATime)
{
    const TBudgetCase &c = GetParam();
    TTempDir dir;
    std::vector<std::string> args = c.Extra;
    for (const char *name : {"a", "b", "c", "d", "e", "f"}) {
        WriteBytes(dir.File(std::string(name) + ".shp"), FullFrameSprite(100));
        args.push_back(dir.File(std::string(name) + ".shp"));
    }
    args.insert(args.end(), {"-j", "4"});
    if (c.Make == MakeExportCommand)
        args.insert(args.end(), {"--out", dir.File("out")});
    TPixelBudget budget(c.Need * 2 - 1);
    const TRun run = RunWithBudget(c.Make(), args, budget);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(budget.PeakHeld(), c.Need);
    EXPECT_EQ(budget.Held(), 0u);
    if (c.Make == MakeExportCommand) {
        for (const char *name : {"a", "b", "c", "d", "e", "f"})
            EXPECT_FALSE(fs::is_empty(dir.File(std::string("out/") + name))) << name;
    }
}

// A file whose need alone passes the whole budget is refused up front, with
// its name and the figure; the others of the batch are still done.
TEST_P(PixelBudgetBatch, AFileWhoseNeedAlonePassesTheBudgetIsRefusedByName)
{
    const TBudgetCase &c = GetParam();
    TTempDir dir;
    WriteBytes(dir.File("small.shp"), FullFrameSprite(100));
    WriteBytes(dir.File("big.shp"), FullFrameSprite(200));
    std::vector<std::string> args = c.Extra;
    args.insert(args.end(), {dir.File("small.shp"), dir.File("big.shp"), "-j", "2"});
    if (c.Make == MakeExportCommand)
        args.insert(args.end(), {"--out", dir.File("out")});
    TPixelBudget budget(c.Need * 2);
    const TRun run = RunWithBudget(c.Make(), args, budget);
    EXPECT_EQ(run.Status, 1);
    EXPECT_THAT(run.Err, HasSubstr(dir.File("big.shp") + ": Cannot load"));
    EXPECT_THAT(run.Err, Not(HasSubstr("small.shp")));
    EXPECT_THAT(run.Err, HasSubstr("need " + std::to_string(c.Need * 4) + " bytes, more than the whole budget of " +
                                   std::to_string(c.Need * 2) + " bytes"));
    EXPECT_EQ(budget.Held(), 0u);
}

// info and check hold the frames; a PNG export also the canvas, its RGBA
// picture and the encoder's copy (9 bytes a canvas pixel); a palette PNG the
// canvas and its picture (2).
INSTANTIATE_TEST_SUITE_P(
    Commands, PixelBudgetBatch,
    ::testing::Values(TBudgetCase{"info", MakeInfoCommand, {}, 10000},
                      TBudgetCase{"check", MakeCheckCommand, {}, 10000},
                      TBudgetCase{"export_png", MakeExportCommand, {"--format", "png"}, 10000 * 10},
                      TBudgetCase{"export_png8", MakeExportCommand, {"--format", "png8"}, 10000 * 3}),
    [](const auto &param) { return std::string(param.param.Name); });

} // namespace
