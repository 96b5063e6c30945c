// SPDX-License-Identifier: MIT
// The 65534-frame palette chart: building it, saving it and loading it back,
// each in a fresh child process that reports its time and its peak resident
// memory (VmHWM), so that no earlier benchmark inflates the peak.
#include "BenchData.h"
#include "Errors.h"
#include "Figures.h"
#include "Load.h"
#include "SHP.h"
#include "Save.h"
#include "TestSprites.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;

// Measures work on the palette chart by starting this same program again for each measurement. A
// registered benchmark calls RunChild, which spawns the program with --child and a mode;
// RunHighFrameChild does that work and prints one line through Report. RunChild reads the line
// from a pipe, and its seconds become the iteration's time. The mode names and the words of that
// line are shared between the two sides and must change together. A child that exits with anything
// but 0 ends the whole run.
extern char **environ;

namespace {

// Counts the full canvas of every frame: 65534 x 64 x 64 is 268,427,264 bytes.
constexpr uint64_t ChartPixelBytes = uint64_t(HighFrameTestFrames) * PaletteTestSpriteSize * PaletteTestSpriteSize;
constexpr double PeakTarget = 1.3; // peak resident memory / pixel bytes
constexpr double SecondsTarget = 2.0;

// Peak resident memory of this process in bytes.
uint64_t PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The line gives kilobytes after spaces, which stoull skips; it stops at the unit, hence the
    // factor 1024. If no such line exists, getrusage supplies the peak, on Linux also in
    // kilobytes.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The peak covers the process's whole life up to this call, while seconds covers only what the
// caller timed. In save mode, building the chart therefore counts towards the peak but not the
// time.
void Report(double seconds, uint64_t outputBytes)
{
    std::printf("seconds %.6f peak %llu output %llu\n", seconds, static_cast<unsigned long long>(PeakResidentBytes()),
                static_cast<unsigned long long>(outputBytes));
}

struct TChildResult {
    double Seconds = 0;
    uint64_t Peak = 0;
    uint64_t Output = 0;
};

// Runs this program with --child and the arguments; its one line of output.
TChildResult RunChild(const std::vector<std::string> &args)
{
    std::vector<std::string> all = {"/proc/self/exe", "--child"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // argv points into the strings of all, so all must stay unchanged until the spawn. The list
    // has to end in a null pointer.
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        BenchFailure("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end, so a plain printf reaches the
    // parent.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read loop below would never see the end of
    // the output.
    close(pipeEnds[1]);
    if (spawned != 0)
        BenchFailure("cannot start a child process");
    std::string output;
    char buffer[256];
    // The pipe is drained before waitpid: a child blocked on a full pipe would never exit if the
    // parent waited first.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        BenchFailure("child " + args.front() + " failed: " + output);

    TChildResult result;
    std::istringstream in(output);
    std::string key;
    // Each known word takes the number after it, in whatever order they come. "seconds 1.5 peak
    // 4096 output 10" fills all three fields; a missing word leaves its field at 0.
    while (in >> key) {
        if (key == "seconds")
            in >> result.Seconds;
        else if (key == "peak")
            in >> result.Peak;
        else if (key == "output")
            in >> result.Output;
    }
    return result;
}

std::string ChartPath()
{
    return (std::filesystem::temp_directory_path() / "korvane-bench-highframe.shp").string();
}

// Saves the chart in the TS/RA2 layout in auto mode (the default options).
void SaveChart(const TSHP &sprite, const std::string &path)
{
    // Called in a child, where BenchFailure exits with 1; RunChild in the parent then sees that
    // status and stops the run too.
    if (!SaveToFile(sprite, path))
        BenchFailure("the chart was not written to " + path);
}

// Runs the child that writes the chart file, once, when a benchmark first
// needs the file.
void PrepareChartFile()
{
    static bool made = false;
    if (!made) {
        RunChild({"write-file", ChartPath()});
        made = true;
    }
}

void RegisterChild(const std::string &name, std::vector<std::string> args, bool needsFile = false)
{
    // Its floor: the pixel bytes written once into fresh memory.
    NeedBaseline(TWorkingSet{0, ChartPixelBytes, true});
    benchmark::RegisterBenchmark(name.c_str(),
                                 [args, needsFile](benchmark::State &state) {
                                     // Outside the loop and not part of the manual time, so
                                     // writing the file does not count towards loading it.
                                     if (needsFile)
                                         PrepareChartFile();
                                     TChildResult last;
                                     for (auto _ : state) {
                                         last = RunChild(args);
                                         // The child's own figure is used, which leaves out
                                         // starting the process and reading the pipe.
                                         state.SetIterationTime(last.Seconds);
                                     }
                                     state.SetBytesProcessed(
                                         static_cast<int64_t>(state.iterations() * ChartPixelBytes));
                                     state.counters["Input"] = 0;
                                     state.counters["Output"] = static_cast<double>(ChartPixelBytes);
                                     state.counters["Cold"] = 1;
                                     state.counters["PeakMB"] = static_cast<double>(last.Peak) / 1e6;
                                     // Compared with the pixel bytes, a peak of 300 MB gives about
                                     // 1.12, under the target of 1.3.
                                     state.counters["PeakRatio"] = static_cast<double>(last.Peak) / ChartPixelBytes;
                                     state.counters["PeakTarget"] = PeakTarget;
                                     state.counters["SecondsTarget"] = SecondsTarget;
                                     if (last.Output)
                                         state.counters["OutputMB"] = static_cast<double>(last.Output) / 1e6;
                                 })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int RunHighFrameChild(int argc, char **argv)
{
    // argv starts at the mode, so the caller has to leave out the program name and --child. Status
    // 2 stands for a missing or unknown mode.
    if (argc < 1)
        return 2;
    const std::string mode = argv[0];
    const std::string path = argc >= 2 ? argv[1] : ChartPath();
    if (mode == "build") {
        const auto start = std::chrono::steady_clock::now();
        TSHP sprite;
        MakePaletteTestSprite(sprite, HighFrameTestFrames);
        Report(Seconds(start), CanvasBytes(sprite));
    } else if (mode == "load") {
        const auto start = std::chrono::steady_clock::now();
        const TLoadResult loaded = LoadFromFile(path);
        // The clock is read before the checks, so they are not part of the load time.
        const double seconds = Seconds(start);
        const TSHP &sprite = loaded.Sprite;
        // The frame count and one corner pixel of frame 0 show that the chart really came back;
        // otherwise status 3 makes the parent stop.
        if (sprite.FrameCount() != HighFrameTestFrames || sprite.GetPixelIndex(0, 63, 63) != 255)
            return 3;
        Report(seconds, CanvasBytes(sprite));
    } else if (mode == "save") {
        TSHP sprite;
        MakePaletteTestSprite(sprite, HighFrameTestFrames);
        // Started only after the chart is built, so just the saving is timed.
        const auto start = std::chrono::steady_clock::now();
        SaveChart(sprite, path);
        Report(Seconds(start), std::filesystem::file_size(path));
    } else if (mode == "write-file") {
        TSHP sprite;
        MakePaletteTestSprite(sprite, HighFrameTestFrames);
        SaveChart(sprite, path);
        // PrepareChartFile ignores the result, so there is no time to report.
        Report(0, std::filesystem::file_size(path));
    } else if (mode == "floor") {
        // What holding the pixels costs at the least: one block, written once.
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[ChartPixelBytes]);
        // The memory becomes resident only when written, so this fill is what brings the block
        // into the peak.
        std::memset(pixels.get(), 1, ChartPixelBytes);
        benchmark::DoNotOptimize(pixels.get());
        Report(Seconds(start), ChartPixelBytes);
    } else {
        return 2;
    }
    return 0;
}

void RegisterHighFrameBenchmarks()
{
    // Both paths are listed up front, whether or not a filter later leaves their benchmarks out.
    RemoveAtEnd(ChartPath());
    RemoveAtEnd(ChartPath() + ".saved");
    RegisterChild("HighFrame/floor_one_block", {"floor"});
    RegisterChild("HighFrame/build", {"build"});
    // Saves under a name of its own, so the file that the load figure reads is not overwritten.
    RegisterChild("HighFrame/save", {"save", ChartPath() + ".saved"});
    RegisterChild("HighFrame/load", {"load", ChartPath()}, true);
}
