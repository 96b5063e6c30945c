// SPDX-License-Identifier: MIT
// Registration of the benchmark figures and of the baselines they are
// compared with: the floor of each figure's own working set.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>

// What one iteration of a figure works on: the bytes it reads (file bytes for
// readers, box pixels for the writer, palette indices for the renderer) and
// the bytes it produces (canvas bytes for readers, file bytes for the writer,
// cache or image bytes for the renderer), and whether its output lands in
// fresh memory every iteration (the "cold" figures).
struct TWorkingSet {
    uint64_t Input = 0;
    uint64_t Output = 0;
    bool Cold = false;
    // The bytes the figure's MB/s counts when not its output (0: Output).
    uint64_t Counted = 0;

    uint64_t CountedBytes() const { return Counted ? Counted : Output; }
    // Working sets with the same floor compare equal.
    friend bool operator<(const TWorkingSet &a, const TWorkingSet &b)
    {
        return std::tie(a.Input, a.Output, a.Cold) < std::tie(b.Input, b.Output, b.Cold);
    }
};

// A figure: body runs the benchmark loop. target is the least ratio of the
// figure's speed to its floor (below) that the figure should reach, 0 for
// none. Reported as bytes per second of CountedBytes() with the counters
// Input, Output, Cold and Target, which the runner script pairs with the
// floor of the same working set (ratio = floor time / figure time).
benchmark::internal::Benchmark *RegisterFigure(const std::string &name, TWorkingSet work, double target,
                                               std::function<void(benchmark::State &)> body);

// Registers "Baseline/floor/<input>/<output>[/cold]" for every working set a
// figure was registered with: one pass reading a buffer of the input size and
// one writing a buffer of the output size, as warm or as cold as the figure
// (cold: the output buffer is fresh memory each iteration, handed back to the
// system untimed in between). No figure can do its work in less. Call after
// every figure.
void RegisterBaselines();
// Adds a working set that needs a floor without a figure of RegisterFigure.
void NeedBaseline(TWorkingSet work);

// Files the benchmarks write into the temporary folder; RemoveBenchFiles()
// deletes them when the run ends.
void RemoveAtEnd(const std::string &path);
void RemoveBenchFiles();

// Stops the run with a message: the data a benchmark measures is not what it
// should be.
[[noreturn]] void BenchFailure(const std::string &message);

// The groups of figures.
void RegisterReadBenchmarks();
void RegisterWriteRenderBenchmarks();
void RegisterHighFrameBenchmarks();
void RegisterCopyBenchmarks();

// The child processes of the high-frame measurements (a fresh process per
// measurement, so its peak resident memory is that of the measurement alone).
int RunHighFrameChild(int argc, char **argv);
