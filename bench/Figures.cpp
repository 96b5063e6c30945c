// SPDX-License-Identifier: MIT
#include "Figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

using namespace korvane;

namespace {

std::set<uint64_t> &BaselineSizes()
{
    static std::set<uint64_t> sizes;
    return sizes;
}

// Buffers of the baselines, touched before timing so that page faults are not
// measured: the limit is the machine's memory bandwidth.
struct TBuffers {
    std::unique_ptr<uint8_t[]> Source, Destination;
    explicit TBuffers(uint64_t bytes) : Source(new uint8_t[bytes]), Destination(new uint8_t[bytes])
    {
        uint8_t block[4096];
        for (size_t i = 0; i < sizeof block; ++i)
            block[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
        for (uint64_t at = 0; at < bytes; at += sizeof block)
            std::memcpy(Source.get() + at, block, std::min<uint64_t>(sizeof block, bytes - at));
        std::memset(Destination.get(), 0, bytes);
    }
};

} // namespace

benchmark::internal::Benchmark *RegisterFigure(const std::string &name, uint64_t bytes, double target,
                                               std::function<void(benchmark::State &)> body)
{
    BaselineSizes().insert(bytes);
    return benchmark::RegisterBenchmark(name.c_str(), [bytes, target, body](benchmark::State &state) {
        body(state);
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
        state.counters["Bytes"] = static_cast<double>(bytes);
        state.counters["Target"] = target;
    });
}

void NeedBaseline(uint64_t bytes)
{
    BaselineSizes().insert(bytes);
}

void RegisterBaselines()
{
    for (const uint64_t bytes : BaselineSizes()) {
        benchmark::RegisterBenchmark(("Baseline/memcpy/" + std::to_string(bytes)).c_str(),
                                     [bytes](benchmark::State &state) {
                                         TBuffers buffers(bytes);
                                         for (auto _ : state) {
                                             std::memcpy(buffers.Destination.get(), buffers.Source.get(), bytes);
                                             benchmark::ClobberMemory();
                                         }
                                         state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
                                         state.counters["Bytes"] = static_cast<double>(bytes);
                                     });
        benchmark::RegisterBenchmark(("Baseline/memset/" + std::to_string(bytes)).c_str(),
                                     [bytes](benchmark::State &state) {
                                         TBuffers buffers(bytes);
                                         int value = 0;
                                         for (auto _ : state) {
                                             std::memset(buffers.Destination.get(), ++value & 0xFF, bytes);
                                             benchmark::ClobberMemory();
                                         }
                                         state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
                                         state.counters["Bytes"] = static_cast<double>(bytes);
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
    for (const std::string &path : BenchFiles())
        std::remove(path.c_str());
}

void BenchFailure(const std::string &message)
{
    RemoveBenchFiles();
    std::fprintf(stderr, "korvane-bench: %s\n", message.c_str());
    std::exit(1);
}
