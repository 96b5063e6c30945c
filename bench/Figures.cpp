// SPDX-License-Identifier: MIT
#include "Figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include <malloc.h>

namespace {

// Registers figures with the benchmark library and remembers their working sets, so that one floor
// can be added for each distinct set. RegisterFigure and NeedBaseline fill a function-local static
// that RegisterBaselines walks, so a set added after that walk gets no floor. Figures and floors
// report the same Input, Output and Cold counters, by which they can be paired. A second static
// set collects the paths to delete, at the end or before a failure exit.
std::set<TWorkingSet> &BaselineSizes()
{
    static std::set<TWorkingSet> sizes;
    return sizes;
}

// A buffer touched before timing, so that its page faults are not measured.
std::unique_ptr<uint8_t[]> TouchedBuffer(uint64_t bytes)
{
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[std::max<uint64_t>(bytes, 1)]);
    for (uint64_t at = 0; at < bytes; ++at)
        buffer[at] = static_cast<uint8_t>(at * 131 + (at >> 7));
    return buffer;
}

// Reads every byte of the input once (eight at a time, which the compiler
// vectorises) and returns something that depends on all of them.
uint64_t ReadOnce(const uint8_t *input, uint64_t bytes)
{
    uint64_t sum = 0, word = 0;
    uint64_t at = 0;
    // memcpy reads a word without needing alignment. For 20 bytes this takes the words at 0 and 8,
    // and the loop below adds bytes 16 to 19.
    for (; at + 8 <= bytes; at += 8) {
        std::memcpy(&word, input + at, 8);
        sum += word;
    }
    for (; at < bytes; ++at)
        sum += input[at];
    return sum;
}

std::string BaselineName(const TWorkingSet &work)
{
    return "Baseline/floor/" + std::to_string(work.Input) + "/" + std::to_string(work.Output) +
           (work.Cold ? "/cold" : "");
}

} // namespace

benchmark::internal::Benchmark *RegisterFigure(const std::string &name, TWorkingSet work, double target,
                                               std::function<void(benchmark::State &)> body)
{
    BaselineSizes().insert(work);
    // The lambda runs after this function has returned, so it holds copies of its arguments.
    return benchmark::RegisterBenchmark(name.c_str(), [work, target, body](benchmark::State &state) {
        body(state);
        // Must follow body, which runs the loop: the iteration count is complete only then.
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * work.CountedBytes()));
        state.counters["Input"] = static_cast<double>(work.Input);
        state.counters["Output"] = static_cast<double>(work.Output);
        state.counters["Cold"] = work.Cold ? 1 : 0;
        state.counters["Target"] = target;
    });
}

void NeedBaseline(TWorkingSet work)
{
    BaselineSizes().insert(work);
}

void RegisterBaselines()
{
    for (const TWorkingSet &work : BaselineSizes()) {
        benchmark::RegisterBenchmark(BaselineName(work).c_str(), [work](benchmark::State &state) {
            const std::unique_ptr<uint8_t[]> input = TouchedBuffer(work.Input);
            std::unique_ptr<uint8_t[]> output = work.Cold ? nullptr : TouchedBuffer(work.Output);
            for (auto _ : state) {
                const uint64_t sum = ReadOnce(input.get(), work.Input);
                // new leaves the bytes unset, so the memset is the first to touch them and its
                // page faults are timed.
                if (work.Cold)
                    output.reset(new uint8_t[std::max<uint64_t>(work.Output, 1)]);
                // Filling with the sum makes the write depend on the read, so the compiler cannot
                // drop the reading pass.
                std::memset(output.get(), static_cast<int>(sum & 0xFF), work.Output);
                benchmark::ClobberMemory();
                if (work.Cold) {
                    state.PauseTiming(); // freed and handed back untimed, as the cold figures do
                    output.reset();
                    // Without this the allocator could keep the freed pages, and the next
                    // iteration would write to warm memory.
                    malloc_trim(0);
                    state.ResumeTiming();
                }
            }
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * work.Output));
            state.counters["Input"] = static_cast<double>(work.Input);
            state.counters["Output"] = static_cast<double>(work.Output);
            state.counters["Cold"] = work.Cold ? 1 : 0;
        });
    }
}

namespace {
std::set<std::string> &BenchFiles()
{
    static std::set<std::string> files;
    return files;
}
} // namespace

void RemoveAtEnd(const std::string &path)
{
    BenchFiles().insert(path);
}

void RemoveBenchFiles()
{
    // A path that was never written just makes remove fail, and the result is ignored.
    for (const std::string &path : BenchFiles())
        std::remove(path.c_str());
}

void BenchFailure(const std::string &message)
{
    // Comes before exit, which ends the process without returning to a caller that could clean up.
    RemoveBenchFiles();
    std::fprintf(stderr, "korvane-bench: %s\n", message.c_str());
    std::exit(1);
}
