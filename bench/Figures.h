// SPDX-License-Identifier: MIT
// Registration of the benchmark figures and of the baselines they are
// compared with: memcpy and memset of as many bytes as the figure produces.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

// A figure: body runs the benchmark loop; every iteration produces `bytes`
// bytes (canvas bytes for readers, file bytes for the writer, cache or image
// bytes for the renderer). target is the least ratio of the figure's speed to
// memcpy of as many bytes that the figure should reach, 0 for none. Reported
// as bytes per second with the counters Bytes and Target, which the runner
// script pairs with the baseline of the same size.
benchmark::internal::Benchmark *RegisterFigure(const std::string &name, uint64_t bytes, double target,
                                               std::function<void(benchmark::State &)> body);

// Registers "Baseline/memcpy/<bytes>" and "Baseline/memset/<bytes>" for every
// size a figure was registered with. Call after every figure.
void RegisterBaselines();
// Adds a size that needs baselines without a figure of RegisterFigure.
void NeedBaseline(uint64_t bytes);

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

// The child processes of the high-frame measurements (a fresh process per
// measurement, so its peak resident memory is that of the measurement alone).
int RunHighFrameChild(int argc, char **argv);
