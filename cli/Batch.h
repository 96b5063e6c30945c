// SPDX-License-Identifier: MIT
// Batch work over several sprite files: expanding the FILE arguments
// (folders with --recursive, "-" for standard input), running one task per
// file on a small thread pool, printing each file's output in input order as
// soon as it and every file before it are done, the progress line on a
// terminal, the closing summary, and stopping early on SIGINT or SIGTERM.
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

// How much a batch says on stderr, and how many files it works on at once.
struct TBatchOptions {
    bool Quiet = false;        // -q: only failures; no summary, no progress line
    bool Verbose = false;      // -v: the summary also for one file, a line for each file done
    int Jobs = 0;              // -j: files worked on at once; 0 the number of cores
    bool IntoArchives = false; // --into-archives: a folder walk reads the sprites inside archives too
};

// The number of files worked on at once that Jobs 0 stands for: the cores
// this process may run on, at least 1.
int DefaultJobs();

// The FILE arguments as inputs, in order: a folder given with recursive
// becomes every sprite file below it (ScanSpriteFolder order), without it one
// input that fails with a message saying so. A folder below that can't be
// listed is an input that fails with the reason (Problem), so the rest is
// still done. Files with a sprite extension that are not regular files (a
// FIFO, a device) are left out of a folder's walk; their paths go to skipped
// when given.
// With intoArchives, the walk also gives the sprites inside the archives
// below a folder (and inside an archive given itself), as paths into them
// ("units.mix/tank.shp"), after the folder's own files.
std::vector<TInput> ExpandInputs(const std::vector<std::string> &files, bool recursive,
                                 std::vector<std::string> *skipped = nullptr, bool intoArchives = false);

// With -v (and not -q), one line on err for each file a folder walk left out.
void PrintSkipped(const std::vector<std::string> &skipped, const TBatchOptions &options, std::ostream &err);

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

// Runs task for every input on Jobs threads (never more than there are
// inputs) and prints each result as soon as it and every result before it
// are done, in input order: what one file at a time would print, byte for
// byte. A task must not touch out or err. At most 64 results a job are held
// done and not yet printed; a job waits for the printing rather than run
// further ahead. The summary ("N files, F frames, W warnings, X failed") goes
// to err after more than one input (or with Verbose, not with Quiet); the
// progress line only when the context says err is a terminal and the run
// lasts longer than a second.
// When the context catches signals, a SIGINT or SIGTERM stops the batch: no
// further file is started, the files being worked on get 300 ms to finish
// and be printed, and "interrupted by SIGINT after N of M files, ..." goes
// to err (also with Quiet). Files still being worked on then (a read waiting
// for a FIFO's writer, a long export) are abandoned: the summary is printed,
// the files listed for removal on a signal (temporary files, export locks)
// are removed and the process ends with status 128 + the signal's number. A
// second signal ends the process at once in the same way, also when the
// signal was ignored at start.
// Standard output that fails (a closed pipe, a full disk) stops the batch
// like a signal, without the summary: the caller reports the failure, and
// the status is 1.
// New files the tasks write are synced to disk once at the end
// (TDeferredSync); a sync that fails is reported on err and fails the batch.
// Returns 128 + the signal's number when stopped, else 1 when any file
// failed, else 0. filesDone, when given, receives the number of inputs done.
int RunBatch(const std::vector<TInput> &inputs, const std::function<TFileResult(const TInput &)> &task,
             const TContext &context, const TBatchOptions &options, std::ostream &out, std::ostream &err,
             size_t *filesDone = nullptr);

// Loads one input into loaded: "-" from the context's standard input (theater
// 0), a folder refused with a message, else LoadSprite. False, with the
// message on err, when it fails.
// offersRecursive: the command takes --recursive, which the folder message
// then points to. options: how to load; a batch's task gives
// BatchLoadOptions, so that its load reserves from the context's budget.
bool LoadInput(TLoadResult &loaded, const TInput &input, const TContext &context, std::ostream &err,
               bool offersRecursive = true, const TLoadOptions &options = {});

// The load options of a batch task: the context's pixel budget, with the
// bytes per canvas pixel (and per pixel of every frame's canvas) the task's
// work holds besides the frames (TLoadOptions). Only for a task that loads
// one sprite: a second reservation while holding the first could wait for
// ever.
TLoadOptions BatchLoadOptions(const TContext &context, uint64_t extraPerCanvasPixel = 0,
                              uint64_t extraPerFrameCanvasPixel = 0);

// The message for a folder given where a sprite file goes, with the line end.
std::string FolderGivenMessage(const std::string &path, bool offersRecursive);

// The number of warnings the reader recorded during the load.
int CountLoadWarnings(const TLoadResult &loaded);

// Adds -q/--quiet, -v/--verbose, -j/--jobs and --recursive to a command; -q
// with -v is a usage error, as is a -j that is no whole number from 1 to
// MaxJobs.
void AddBatchOptions(CLI::App &app, TBatchOptions &options, bool &recursive);
// Adds --into-archives (TBatchOptions::IntoArchives); a usage error without
// --recursive is the caller's check (CheckIntoArchives).
void AddIntoArchivesOption(CLI::App &app, TBatchOptions &options);
void CheckIntoArchives(const TBatchOptions &options, bool recursive);
// Adds -j/--jobs alone.
void AddJobsOption(CLI::App &app, TBatchOptions &options);
inline constexpr int MaxJobs = 1024;

} // namespace korvane::cli
