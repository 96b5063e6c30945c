// SPDX-License-Identifier: MIT
// One korvane-cli command. Each command lives in a file of its own
// (InfoCommand.cpp, ExportCommand.cpp, ...) and is listed once in
// MakeCommands() (App.cpp); adding a command means adding such a file and
// one line there.
#pragma once

#include "GameData.h"
#include "PixelBudget.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace korvane::cli {

// A combination of options that the parser cannot check alone (one option's
// value forbidding another, say). RunCli prints the message and a hint to the
// command's help and returns status 2.
struct TUsageError {
    std::string Message;
};

// What every command may need besides its options.
struct TContext {
    // The palettes of the automatic choice and the iso palettes (TD/, RA1/,
    // TS/, RA2/); empty for DefaultPaletteFolder(), the one of the data
    // folder's lookup.
    std::string PaletteFolder;
    // The colour schemes: the data folder's cscheme/; empty for
    // DefaultSchemeFolder(), the one of the data folder's lookup.
    std::string SchemeFolder;
    // The bytes of standard input, read on the first call and kept; safe to
    // call from several threads. A sprite named "-" is read from here.
    std::function<const std::vector<uint8_t> &()> StandardInput;
    // Whether err is a terminal, the one place a progress line may go.
    bool ErrIsTerminal = false;
    // Which game folder each game's palettes come from (--game-folder,
    // KORVANE_GAME_FOLDERS, the usual places) and what was looked at; the
    // palette lookups read them through GameFoldersInUse().
    std::array<TGameFolderChoice, GameCount> GameFolders{};
    // Whether a batch catches SIGINT and SIGTERM to stop after the files in
    // progress and say what was done (RunBatch); only korvane-cli itself
    // does, never a run inside another program.
    bool CatchSignals = false;
    // The pixel memory the files of a batch (info, check, export) share: each
    // file's load reserves what its work will hold, once, and waits while the
    // other jobs hold the rest (TLoadOptions::Budget). korvane-cli makes one
    // for the process; null: each file is held only to the per-load limit.
    TPixelBudget *PixelBudget = nullptr;
};

class TCommand {
public:
    virtual ~TCommand() = default;

    // The command's lines of the overall usage text ("  info [--json] FILE...
    // ...\n"), in the column layout of the other commands.
    virtual const char *Usage() const = 0;

    // Adds the subcommand, its options and their validators to app, bound to
    // members of this command, and returns it (owned by app); the command
    // must outlive the parse.
    virtual CLI::App *AddTo(CLI::App &app) = 0;

    // Runs the command with the options just parsed. Returns 0 on success and
    // 1 when a file could not be read, recognised or written (one line on err
    // for each such failure). Throws TUsageError before touching any file.
    virtual int Run(const TContext &context, std::ostream &out, std::ostream &err) = 0;
};

using TCommandPtr = std::unique_ptr<TCommand>;

TCommandPtr MakeInfoCommand();
TCommandPtr MakeExportCommand();
TCommandPtr MakeConvertCommand();
TCommandPtr MakeHalveCommand();
TCommandPtr MakeImportCommand();
TCommandPtr MakeReportCommand();
TCommandPtr MakeSchemesCommand();
TCommandPtr MakeRecolourCommand();
TCommandPtr MakePalettesCommand();
TCommandPtr MakePaletteCommand();
TCommandPtr MakeCheckCommand();
TCommandPtr MakeEditCommand();
TCommandPtr MakeSplitShadowsCommand();
TCommandPtr MakeMergeShadowsCommand();
TCommandPtr MakeRepaletteCommand();
TCommandPtr MakePaletteUsageCommand();
TCommandPtr MakeDiffCommand();
TCommandPtr MakeMixCommand();

} // namespace korvane::cli
