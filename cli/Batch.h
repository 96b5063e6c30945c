// SPDX-License-Identifier: MIT
// Batch work over several sprite files: expanding the FILE arguments
// (folders with --recursive, "-" for standard input), running one task per
// file on a small thread pool, printing each file's output in input order,
// the progress line on a terminal and the closing summary.
#pragma once

#include "Command.h"

#include "Load.h"
#include "SHP.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane::cli {

// One sprite to work on.
struct TInput {
    std::string Path;    // as given or found below a folder; "-" is standard input
    std::string Name;    // the sprite's name: file name without extension, the path
                         // below the folder for --recursive ("units/tank"), "stdin" for "-"
    bool Folder = false; // a folder given without --recursive: refused when run
    std::string Problem; // a folder below that could not be read: this message (a
                         // whole line, without the program's name) when run, failed
};

// How much a batch says on stderr.
struct TBatchVerbosity {
    bool Quiet = false;   // -q: only failures; no summary, no progress line
    bool Verbose = false; // -v: the summary also for one file, a line for each file done
};

// The FILE arguments as inputs, in order: a folder given with recursive
// becomes every sprite file below it (ScanSpriteFolder order), without it one
// input that fails with a message saying so. A folder below that can't be
// listed is an input that fails with the reason (Problem), so the rest is
// still done. Files with a sprite extension that are not regular files (a
// FIFO, a device) are left out of a folder's walk; their paths go to skipped
// when given.
std::vector<TInput> ExpandInputs(const std::vector<std::string> &files, bool recursive,
                                 std::vector<std::string> *skipped = nullptr);

// With -v (and not -q), one line on err for each file a folder walk left out.
void PrintSkipped(const std::vector<std::string> &skipped, const TBatchVerbosity &verbosity, std::ostream &err);

// What the task of one file produced; printed in input order.
struct TFileResult {
    std::string Out, Err; // what goes to standard output and standard error
    int Frames = 0;       // frames read or written
    int Warnings = 0;     // warnings given in Err
    // Warnings that several files may give alike (a missing palette folder):
    // each text is printed ("korvane-cli: warning: ") and counted once per
    // run, before the file's Out and Err.
    std::vector<std::string> SharedWarnings;
    // Notes printed once per run in the same way ("korvane-cli: note: "),
    // not counted as warnings.
    std::vector<std::string> SharedNotes;
    bool Failed = false; // the file could not be read, recognised or written
};

// Runs task for every input (on up to hardware_concurrency() threads when
// there is more than one input) and prints each result in input order, as
// one thread would. A task must not touch out or err. The summary ("N files,
// F frames, W warnings, X failed") goes to err after more than one input
// (or with Verbose, not with Quiet); the progress line only when the context
// says err is a terminal and the run lasts longer than a second. Returns 1
// when any file failed, else 0.
int RunBatch(const std::vector<TInput> &inputs, const std::function<TFileResult(const TInput &)> &task,
             const TContext &context, const TBatchVerbosity &verbosity, std::ostream &out, std::ostream &err);

// Loads one input into loaded: "-" from the context's standard input (theater
// 0), a folder refused with a message, else LoadSprite. False, with the
// message on err, when it fails.
// offersRecursive: the command takes --recursive, which the folder message
// then points to.
bool LoadInput(TLoadResult &loaded, const TInput &input, const TContext &context, std::ostream &err,
               bool offersRecursive = true);

// The message for a folder given where a sprite file goes, with the line end.
std::string FolderGivenMessage(const std::string &path, bool offersRecursive);

// The number of warnings the reader recorded during the load.
int CountLoadWarnings(const TLoadResult &loaded);

// Adds -q/--quiet, -v/--verbose and --recursive to a command; -q with -v is
// a usage error.
void AddBatchOptions(CLI::App &app, TBatchVerbosity &verbosity, bool &recursive);

} // namespace korvane::cli
