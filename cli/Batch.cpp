// SPDX-License-Identifier: MIT
#include "Batch.h"

#include "Options.h"

#include "Errors.h"
#include "Report.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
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

// Runs every task on the pool; results[i] belongs to inputs[i]. done counts
// the finished tasks for the progress line.
void RunAll(const std::vector<TInput> &inputs, const std::function<TFileResult(const TInput &)> &task,
            std::vector<TFileResult> &results, std::atomic<size_t> &done)
{
    std::atomic<size_t> next{0};
    const auto worker = [&] {
        for (size_t i = next++; i < inputs.size(); i = next++) {
            try {
                results[i] = task(inputs[i]);
            } catch (const std::exception &e) {
                results[i].Err += "korvane-cli: " + inputs[i].Path + ": " + e.what() + "\n";
                results[i].Failed = true;
            }
            ++done;
        }
    };
    const size_t threads = std::min<size_t>(inputs.size(), std::max(2u, std::thread::hardware_concurrency()));
    std::vector<std::future<void>> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.push_back(std::async(std::launch::async, worker));
    worker();
    for (std::future<void> &f : pool)
        f.get();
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

std::string Plural(size_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::vector<TInput> ExpandInputs(const std::vector<std::string> &files, bool recursive,
                                 std::vector<std::string> *skipped)
{
    std::vector<TInput> inputs;
    for (const std::string &file : files) {
        if (file == "-") {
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
        }
    }
    if (std::count_if(inputs.begin(), inputs.end(), [](const TInput &input) { return input.Path == "-"; }) > 1)
        throw TUsageError{"- (standard input) given more than once"};
    return inputs;
}

void PrintSkipped(const std::vector<std::string> &skipped, const TBatchVerbosity &verbosity, std::ostream &err)
{
    if (!verbosity.Verbose || verbosity.Quiet)
        return;
    for (const std::string &path : skipped)
        err << "korvane-cli: " << path << ": skipped, not a regular file\n";
}

int RunBatch(const std::vector<TInput> &inputs, const std::function<TFileResult(const TInput &)> &task,
             const TContext &context, const TBatchVerbosity &verbosity, std::ostream &out, std::ostream &err)
{
    std::vector<TFileResult> results(inputs.size());
    std::atomic<size_t> done{0};
    const bool progress = context.ErrIsTerminal && !verbosity.Quiet && inputs.size() > 1;
    std::promise<void> finished;
    std::future<void> progressLine;
    if (progress) {
        // Redrawn on one line every tenth of a second once a second has passed;
        // cleared before the results are printed.
        progressLine = std::async(std::launch::async, [&, stop = finished.get_future()] {
            const auto start = std::chrono::steady_clock::now();
            bool shown = false;
            while (stop.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
                if (std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
                    continue;
                err << "\rkorvane-cli: " << done.load() << " of " << inputs.size() << " files" << std::flush;
                shown = true;
            }
            if (shown)
                err << "\r\033[K" << std::flush;
        });
    }
    RunAll(inputs, task, results, done);
    if (progress) {
        finished.set_value();
        progressLine.get();
    }

    size_t frames = 0, warnings = 0, failed = 0;
    std::set<std::string> warned;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const TFileResult &result = results[i];
        for (const std::string &warning : result.SharedWarnings) {
            if (!warned.insert(warning).second)
                continue;
            ++warnings;
            if (!verbosity.Quiet)
                err << "korvane-cli: warning: " << warning << "\n";
        }
        for (const std::string &note : result.SharedNotes)
            if (warned.insert(note).second && !verbosity.Quiet)
                err << "korvane-cli: note: " << note << "\n";
        out << result.Out;
        if (!verbosity.Quiet || result.Failed)
            err << result.Err;
        if (verbosity.Verbose)
            err << "korvane-cli: " << inputs[i].Path << ": " << (result.Failed ? "failed" : "done") << "\n";
        frames += static_cast<size_t>(result.Frames);
        warnings += static_cast<size_t>(result.Warnings);
        failed += result.Failed ? 1 : 0;
    }
    out << std::flush;
    if (!verbosity.Quiet && (inputs.size() > 1 || verbosity.Verbose))
        err << "korvane-cli: " << Plural(inputs.size(), "file", "files") << ", " << Plural(frames, "frame", "frames")
            << ", " << Plural(warnings, "warning", "warnings") << ", " << failed << " failed\n";
    return failed > 0 ? 1 : 0;
}

std::string FolderGivenMessage(const std::string &path, bool offersRecursive)
{
    return "korvane-cli: " + path + ": is a folder, not a sprite file" +
           (offersRecursive ? " (--recursive reads the sprite files below it)\n" : "\n");
}

bool LoadInput(TLoadResult &loaded, const TInput &input, const TContext &context, std::ostream &err,
               bool offersRecursive)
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
        return LoadSprite(loaded, input.Path, err);
    try {
        loaded = LoadFromBytes(context.StandardInput());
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

void AddBatchOptions(CLI::App &app, TBatchVerbosity &verbosity, bool &recursive)
{
    CLI::Option *quiet =
        app.add_flag("-q,--quiet", verbosity.Quiet, "Only failures on stderr: no summary, no progress line");
    app.add_flag("-v,--verbose", verbosity.Verbose, "A line for each file done and the summary also for one file")
        ->excludes(quiet);
    app.add_flag("-r,--recursive", recursive, "Read the sprite files below each folder given");
}

} // namespace korvane::cli
