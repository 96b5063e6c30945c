// SPDX-License-Identifier: MIT
#include "Batch.h"

#include "Options.h"

#include "ArchivePath.h"
#include "Errors.h"
#include "FileWrite.h"
#include "Report.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace korvane::cli {

namespace {

std::string WithoutExtension(const std::string &relative)
{
    fs::path path(relative);
    return path.replace_extension().generic_string();
}

bool IsFolder(const std::string &path)
{
    std::error_code ec;
    return path != "-" && fs::is_directory(path, ec);
}

// --- stopping on SIGINT and SIGTERM ------------------------------------------

std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler sets it");
struct sigaction g_previousInterrupt {
}, g_previousTerminate{};

// Notes the first signal for the batch; a second one (of either kind) ends
// the process at once, also when the signal was ignored when the program
// started (a background job), after removing the files listed for removal
// (temporary files, export locks). Only async-signal-safe work.
extern "C" void NoteStopSignal(int signal)
{
    int none = 0;
    if (g_stopSignal.compare_exchange_strong(none, signal))
        return;
    RemoveListedFiles();
    ::_exit(128 + signal);
}

// While it exists (and catch was given), SIGINT and SIGTERM are noted rather
// than ending the process; the earlier handlers come back at its end.
class TStopSignals {
public:
    explicit TStopSignals(bool catchThem) : m_caught(catchThem)
    {
        if (!m_caught)
            return;
        // The writers' handlers first, so that a second signal removes their
        // temporary files as it would have.
        InstallWriteSignalHandlers();
        g_stopSignal.store(0);
        struct sigaction handler {};
        handler.sa_handler = NoteStopSignal;
        sigemptyset(&handler.sa_mask);
        ::sigaction(SIGINT, &handler, &g_previousInterrupt);
        ::sigaction(SIGTERM, &handler, &g_previousTerminate);
    }
    ~TStopSignals()
    {
        if (!m_caught)
            return;
        ::sigaction(SIGINT, &g_previousInterrupt, nullptr);
        ::sigaction(SIGTERM, &g_previousTerminate, nullptr);
    }
    TStopSignals(const TStopSignals &) = delete;
    TStopSignals &operator=(const TStopSignals &) = delete;

    // The signal that asked to stop, 0 for none yet.
    int Signal() const { return m_caught ? g_stopSignal.load() : 0; }

private:
    bool m_caught;
};

// --- printing ----------------------------------------------------------------

std::string Plural(size_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Prints results in input order, counts them for the summary, and draws the
// progress line on a terminal (cleared before anything else is printed).
class TBatchPrinter {
public:
    TBatchPrinter(const std::vector<TInput> &inputs, const TBatchOptions &options, bool progress, std::ostream &out,
                  std::ostream &err)
        : m_inputs(inputs), m_options(options), m_progress(progress), m_out(out), m_err(err),
          m_start(std::chrono::steady_clock::now())
    {
    }

    void Print(size_t index, const TFileResult &result)
    {
        ClearProgress();
        for (const std::string &warning : result.SharedWarnings) {
            if (!m_warned.insert(warning).second)
                continue;
            ++m_warnings;
            if (!m_options.Quiet)
                m_err << "korvane-cli: warning: " << warning << "\n";
        }
        for (const std::string &note : result.SharedNotes)
            if (m_warned.insert(note).second && !m_options.Quiet)
                m_err << "korvane-cli: note: " << note << "\n";
        m_out << result.Out;
        if (!m_options.Quiet || result.Failed)
            m_err << result.Err;
        if (m_options.Verbose)
            m_err << "korvane-cli: " << m_inputs[index].Path << ": " << (result.Failed ? "failed" : "done") << "\n";
        m_frames += static_cast<size_t>(result.Frames);
        m_warnings += static_cast<size_t>(result.Warnings);
        m_failed += result.Failed ? 1 : 0;
        ++m_printed;
    }

    // Hands what was printed on to the streams' destinations.
    void Flush()
    {
        m_out << std::flush;
        m_err << std::flush;
    }

    // A failure of the batch as a whole (not of one file), as one line.
    void Fail(const std::string &problem)
    {
        ClearProgress();
        m_err << "korvane-cli: " << problem << "\n";
        m_batchFailed = true;
    }

    // Redraws the progress line, once a second has passed, with done files done.
    void Progress(size_t done)
    {
        if (!m_progress || std::chrono::steady_clock::now() - m_start < std::chrono::seconds(1))
            return;
        m_err << "\rkorvane-cli: " << done << " of " << m_inputs.size() << " files" << std::flush;
        m_progressShown = true;
    }

    // The closing line: the summary, or what was done before signal stopped
    // the batch.
    void Summary(int signal)
    {
        ClearProgress();
        const std::string counts = Plural(m_frames, "frame", "frames") + ", " +
                                   Plural(m_warnings, "warning", "warnings") + ", " + std::to_string(m_failed) +
                                   " failed";
        if (signal != 0)
            m_err << "korvane-cli: interrupted by " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << " after "
                  << m_printed << " of " << Plural(m_inputs.size(), "file", "files") << ", " << counts << "\n";
        else if (!m_options.Quiet && (m_inputs.size() > 1 || m_options.Verbose))
            m_err << "korvane-cli: " << Plural(m_inputs.size(), "file", "files") << ", " << counts << "\n";
        Flush();
    }

    size_t Printed() const { return m_printed; }
    bool AnyFailed() const { return m_failed > 0 || m_batchFailed; }

private:
    void ClearProgress()
    {
        if (m_progressShown)
            m_err << "\r\033[K";
        m_progressShown = false;
    }

    const std::vector<TInput> &m_inputs;
    const TBatchOptions &m_options;
    bool m_progress;
    std::ostream &m_out, &m_err;
    std::chrono::steady_clock::time_point m_start;
    bool m_progressShown = false;
    bool m_batchFailed = false;
    size_t m_frames = 0, m_warnings = 0, m_failed = 0, m_printed = 0;
    std::set<std::string> m_warned;
};

// --- running -----------------------------------------------------------------

TFileResult RunTask(const std::function<TFileResult(const TInput &)> &task, const TInput &input)
{
    try {
        return task(input);
    } catch (const std::bad_alloc &) {
        // Memory ran out below the library's own limits (ulimit -v): one
        // file's failure like any other, in words.
        TFileResult result;
        result.Err = "korvane-cli: " + input.Path + ": out of memory\n";
        result.Failed = true;
        return result;
    } catch (const std::exception &e) {
        TFileResult result;
        result.Err = "korvane-cli: " + input.Path + ": " + e.what() + "\n";
        result.Failed = true;
        return result;
    }
}

// How far the jobs may run ahead of the printing: results held done and not
// yet printed, per job. A large file holds the printing back while the other
// jobs go on through the small files after it; with a window of only a few
// files they soon waited for it, and two jobs on the corpus folder ran 1.6
// times as fast as one instead of 1.9. A result is a file's text lines, a
// few kilobytes.
constexpr size_t ResultsHeldPerJob = 64;

// How long the files being worked on when a signal comes may take to finish
// before the batch ends without them.
constexpr std::chrono::milliseconds StopGrace{300};

// What the jobs and the printing thread share.
struct TBatchState {
    std::mutex Mutex;
    std::condition_variable Done;           // a result was added (the printer waits)
    std::condition_variable Printed;        // a result was printed or the batch stops (jobs wait)
    size_t Next = 0;                        // the next input to start
    size_t PrintedCount = 0;                // the inputs printed
    std::map<size_t, TFileResult> Finished; // done, not yet printed
    bool Stop = false;
};

// One job: takes the next input while it lies within lookahead of the
// printing, works on it and hands its result over.
void RunJob(const std::vector<TInput> &inputs, const std::function<TFileResult(const TInput &)> &task,
            TBatchState &state, const TStopSignals &stopSignals, size_t lookahead)
{
    for (;;) {
        size_t index = 0;
        {
            std::unique_lock lock(state.Mutex);
            state.Printed.wait(lock, [&] {
                return state.Stop || state.Next >= inputs.size() || state.Next < state.PrintedCount + lookahead;
            });
            // A signal stops the batch before the next file even when the
            // printing thread has not woken to it yet.
            if (state.Stop || stopSignals.Signal() != 0 || state.Next >= inputs.size())
                return;
            index = state.Next++;
        }
        TFileResult result = RunTask(task, inputs[index]);
        {
            const std::lock_guard lock(state.Mutex);
            state.Finished.emplace(index, std::move(result));
        }
        state.Done.notify_one();
    }
}

// The loader names a sprite read from memory "unknown.shp" in its messages;
// korvane-cli calls standard input "-".
std::string StandardInputMessage(std::string message)
{
    static const std::string memoryName = "\"unknown.shp\"";
    if (const size_t at = message.find(memoryName); at != std::string::npos)
        message.replace(at, memoryName.size(), "\"-\"");
    return message;
}

} // namespace

namespace {

// The sprites inside the archives below folder (or inside the archive file).
void AddArchiveSprites(const std::string &file, bool folder, std::vector<TInput> &inputs)
{
    const std::string base = folder ? WithTrailingSeparator(file) : std::string();
    for (const std::string &archive : folder ? FindArchivesBelow(file) : std::vector<std::string>{file}) {
        try {
            for (const std::string &path : ListArchiveSprites(archive))
                inputs.push_back({path, WithoutExtension(path.substr(base.size())), false, {}});
        } catch (const ESpriteError &e) {
            inputs.push_back({archive, archive, false, archive + ": " + e.what()});
        }
    }
}

} // namespace

std::vector<TInput> ExpandInputs(const std::vector<std::string> &files, bool recursive,
                                 std::vector<std::string> *skipped, bool intoArchives)
{
    std::vector<TInput> inputs;
    for (const std::string &file : files) {
        if (intoArchives && recursive && file != "-" && !IsFolder(file)) {
            AddArchiveSprites(file, false, inputs);
        } else if (file == "-") {
            inputs.push_back({file, "stdin", false, {}});
        } else if (!IsFolder(file)) {
            inputs.push_back({file, fs::path(file).stem().string(), false, {}});
        } else if (!recursive) {
            inputs.push_back({file, fs::path(file).filename().string(), true, {}});
        } else {
            const std::string base = WithTrailingSeparator(file);
            for (const TScannedFile &found : ScanSpriteFolder(file)) {
                switch (found.Kind) {
                case TScannedFile::TKind::Sprite:
                    inputs.push_back({found.Path, WithoutExtension(found.Path.substr(base.size())), false, {}});
                    break;
                case TScannedFile::TKind::NotRegularFile:
                    if (skipped)
                        skipped->push_back(found.Path);
                    break;
                case TScannedFile::TKind::UnreadableFolder:
                    inputs.push_back({found.Path, found.Path, false, found.Problem});
                    break;
                }
            }
            if (intoArchives)
                AddArchiveSprites(file, true, inputs);
        }
    }
    if (std::count_if(inputs.begin(), inputs.end(), [](const TInput &input) { return input.Path == "-"; }) > 1)
        throw TUsageError{"- (standard input) given more than once"};
    return inputs;
}

void PrintSkipped(const std::vector<std::string> &skipped, const TBatchOptions &options, std::ostream &err)
{
    if (!options.Verbose || options.Quiet)
        return;
    for (const std::string &path : skipped)
        err << "korvane-cli: " << path << ": skipped, not a regular file\n";
}

int DefaultJobs()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
        return CPU_COUNT(&cpus);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int RunBatch(const std::vector<TInput> &inputs, const std::function<TFileResult(const TInput &)> &task,
             const TContext &context, const TBatchOptions &options, std::ostream &out, std::ostream &err,
             size_t *filesDone)
{
    const TStopSignals stopSignals(context.CatchSignals);
    TDeferredSync deferredSync;
    const bool progress = context.ErrIsTerminal && !options.Quiet && inputs.size() > 1;
    TBatchPrinter printer(inputs, options, progress, out, err);
    const size_t jobs =
        std::min<size_t>(inputs.size(), static_cast<size_t>(options.Jobs > 0 ? options.Jobs : DefaultJobs()));
    TBatchState state;
    std::vector<std::thread> threads;
    threads.reserve(jobs);
    for (size_t j = 0; j < jobs; ++j)
        threads.emplace_back(RunJob, std::cref(inputs), std::cref(task), std::ref(state), std::cref(stopSignals),
                             ResultsHeldPerJob * jobs);

    // This thread prints: each result as soon as those before it are out,
    // waking at least every tenth of a second for the progress line and a
    // signal.
    int signal = 0;
    bool abandoned = false, outputFailed = false;
    std::chrono::steady_clock::time_point stoppedAt;
    std::unique_lock lock(state.Mutex);
    while (state.PrintedCount < inputs.size()) {
        if (!state.Stop && (signal = stopSignals.Signal()) != 0) {
            state.Stop = true;
            stoppedAt = std::chrono::steady_clock::now();
            state.Printed.notify_all();
        }
        if (const auto next = state.Finished.find(state.PrintedCount); next != state.Finished.end()) {
            const TFileResult result = std::move(next->second);
            state.Finished.erase(next);
            const size_t index = state.PrintedCount++;
            const bool more = state.Finished.count(state.PrintedCount) > 0;
            lock.unlock();
            state.Printed.notify_all();
            printer.Print(index, result);
            // Out of the buffers while the next file is still being worked on.
            if (!more)
                printer.Flush();
            lock.lock();
            // Standard output that can't be written (a closed pipe) ends the
            // batch: nothing more would arrive, and its error is the news.
            if (!state.Stop && out.bad()) {
                outputFailed = true;
                state.Stop = true;
                state.Printed.notify_all();
            }
            continue;
        }
        // Stopped: every file started is printed, the rest is left.
        if (state.Stop && state.PrintedCount == state.Next)
            break;
        // Work still going a moment after the signal (a read that waits for
        // a FIFO's writer or standard input, a long export) is abandoned.
        if (state.Stop && signal != 0 && std::chrono::steady_clock::now() - stoppedAt > StopGrace) {
            abandoned = true;
            break;
        }
        state.Done.wait_for(lock, std::chrono::milliseconds(100));
        const size_t done = state.PrintedCount + state.Finished.size();
        lock.unlock();
        printer.Progress(done);
        lock.lock();
    }
    lock.unlock();
    if (abandoned) {
        // The jobs can't be joined: what was done is said, the files listed
        // for removal go, and the process ends with the signal's status.
        printer.Summary(signal);
        RemoveListedFiles();
        std::_Exit(128 + signal);
    }
    for (std::thread &thread : threads)
        thread.join();

    for (const std::string &problem : deferredSync.Finish())
        printer.Fail(problem);
    // After a failed standard output the program says so (and nothing else):
    // a summary of files whose lines were lost would read as success.
    if (!outputFailed)
        printer.Summary(signal);
    else
        printer.Flush();
    if (filesDone)
        *filesDone = printer.Printed();
    if (signal != 0)
        return 128 + signal;
    return printer.AnyFailed() || outputFailed ? 1 : 0;
}

std::string FolderGivenMessage(const std::string &path, bool offersRecursive)
{
    return "korvane-cli: " + path + ": is a folder, not a sprite file" +
           (offersRecursive ? " (--recursive reads the sprite files below it)\n" : "\n");
}

TLoadOptions BatchLoadOptions(const TContext &context, uint64_t extraPerCanvasPixel, uint64_t extraPerFrameCanvasPixel)
{
    TLoadOptions options;
    options.Budget = context.PixelBudget;
    options.ExtraBytesPerCanvasPixel = extraPerCanvasPixel;
    options.ExtraBytesPerFrameCanvasPixel = extraPerFrameCanvasPixel;
    return options;
}

bool LoadInput(TLoadResult &loaded, const TInput &input, const TContext &context, std::ostream &err,
               bool offersRecursive, const TLoadOptions &options)
{
    if (input.Folder) {
        err << FolderGivenMessage(input.Path, offersRecursive);
        return false;
    }
    if (!input.Problem.empty()) {
        err << "korvane-cli: " << input.Problem << "\n";
        return false;
    }
    if (input.Path != "-")
        return LoadSprite(loaded, input.Path, err, options);
    try {
        loaded = LoadFromBytes(context.StandardInput(), options);
    } catch (const ESpriteError &e) {
        // A refused load leaves what a file no reader accepts leaves: info
        // still describes it.
        loaded = TLoadResult{};
        loaded.Sprite.SpriteType = stUnit;
        err << "korvane-cli: -: " << StandardInputMessage(e.what()) << "\n";
        return false;
    }
    if (loaded.Format == ffNone) {
        err << "korvane-cli: -: standard input holds no sprite\n";
        return false;
    }
    return true;
}

int CountLoadWarnings(const TLoadResult &loaded)
{
    return static_cast<int>(loaded.Warnings.size());
}

void AddBatchOptions(CLI::App &app, TBatchOptions &options, bool &recursive)
{
    CLI::Option *quiet =
        app.add_flag("-q,--quiet", options.Quiet, "Only failures on stderr: no summary, no progress line");
    app.add_flag("-v,--verbose", options.Verbose, "A line for each file done and the summary also for one file")
        ->excludes(quiet);
    app.add_flag("-r,--recursive", recursive, "Read the sprite files below each folder given");
    AddJobsOption(app, options);
}

void AddIntoArchivesOption(CLI::App &app, TBatchOptions &options)
{
    app.add_flag("--into-archives", options.IntoArchives,
                 "With --recursive: also read the sprites inside the archives (*.mix) below each folder, and "
                 "inside an archive given");
}

void CheckIntoArchives(const TBatchOptions &options, bool recursive)
{
    if (options.IntoArchives && !recursive)
        throw TUsageError{"--into-archives only goes with --recursive"};
}

void AddJobsOption(CLI::App &app, TBatchOptions &options)
{
    app.add_option("-j,--jobs", options.Jobs,
                   "Files worked on at once, 1 to " + std::to_string(MaxJobs) + " (default: the number of cores)")
        ->transform(WholeNumber(1, MaxJobs))
        ->type_name("N");
}

} // namespace korvane::cli
