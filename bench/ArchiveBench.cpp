// SPDX-License-Identifier: MIT
// korvane-archive-bench: the archive reader and extraction beside floors
// measured in the same run, and the memory they allocate.
//   Archive/List/...       listing an archive of 10,000 entries with their
//                          names (from its name list), without and with every
//                          entry's type, beside Floor/ReadIndex (opening the
//                          file, reading its header and index into records),
//                          Floor/ReadIndexAndNameList (the name list's bytes
//                          too) and Floor/ReadIndexAndEntryHeads (and the
//                          first 256 bytes of every entry, which the types
//                          are told from).
//   Archive/ExtractAll     every entry into files, beside Floor/CopyAll: the
//                          same bytes read from the archive and written into
//                          as many files with plain writes.
//   Archive/ReadOneEntry   one entry through a path into the archive.
// The counters PeakKB give the most heap memory a figure held at once (a
// counting operator new of this program), beside IndexKB (the index bytes)
// and EntryKB (the entry read).
#include "ArchivePath.h"
#include "Mix.h"
#include "MixWrite.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>

namespace {

std::atomic<uint64_t> g_current{0}, g_peak{0};

void Count(size_t size)
{
    const uint64_t now = g_current.fetch_add(size) + size;
    uint64_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

// Each block carries its size in front, so that delete can count it off.
void *operator new(size_t size)
{
    void *block = std::malloc(size + 16);
    if (!block)
        throw std::bad_alloc();
    *static_cast<size_t *>(block) = size;
    Count(size);
    return static_cast<char *>(block) + 16;
}

void operator delete(void *p) noexcept
{
    if (!p)
        return;
    void *block = static_cast<char *>(p) - 16;
    g_current.fetch_sub(*static_cast<size_t *>(block));
    std::free(block);
}

void operator delete(void *p, size_t) noexcept
{
    operator delete(p);
}

using namespace korvane;

namespace {

constexpr size_t Entries = 10000;
constexpr size_t EntrySize = 1000;
// The header and index of the 10,000 entries (the name list's entry is one
// more).
constexpr uint64_t IndexBytes = 10 + 12 * Entries;

// The archive (made once, untimed): 10,000 entries of 1,000 bytes, named
// in a name list, in the second layout without checksum.
[[noreturn]] void BenchError(const char *what)
{
    std::fprintf(stderr, "korvane-archive-bench: %s\n", what);
    std::exit(1);
}

const std::string &ArchivePath()
{
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "korvane-bench-archive.mix").string();
        std::mt19937 random(3);
        std::vector<TMixNewEntry> entries(Entries);
        for (size_t i = 0; i < Entries; ++i) {
            entries[i].Name = "entry" + std::to_string(i) + ".bin";
            entries[i].Bytes.resize(EntrySize);
            for (uint8_t &b : entries[i].Bytes)
                b = uint8_t(random());
        }
        WriteMix(file, entries, {});
        return file;
    }();
    return path;
}

std::string OutFolder()
{
    return (std::filesystem::temp_directory_path() / "korvane-bench-extract").string();
}

struct TRecord {
    uint32_t Id, Offset, Size;
};

// Opens the archive and reads its header and index into records: what any
// listing must do at least.
std::vector<TRecord> ReadIndex(int fd, std::vector<uint8_t> &buffer)
{
    if (::pread(fd, buffer.data(), buffer.size(), 0) != static_cast<ssize_t>(buffer.size()))
        BenchError("short read");
    std::vector<TRecord> records(Entries + 1);
    for (size_t i = 0; i < records.size(); ++i) {
        const uint8_t *p = buffer.data() + 10 + 12 * i;
        std::memcpy(&records[i], p, 12);
    }
    return records;
}

void ReadIndexFloor(benchmark::State &state, bool nameList, bool heads)
{
    const std::string &path = ArchivePath();
    std::vector<uint8_t> buffer(IndexBytes + 12), head(256), list;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const std::vector<TRecord> records = ReadIndex(fd, buffer);
        // The name list is the last entry written.
        if (nameList) {
            const TRecord *last = &records.front();
            for (const TRecord &r : records)
                last = r.Offset > last->Offset ? &r : last;
            list.resize(last->Size);
            benchmark::DoNotOptimize(::pread(fd, list.data(), list.size(), off_t(IndexBytes + 12 + last->Offset)));
        }
        if (heads) {
            for (const TRecord &r : records)
                benchmark::DoNotOptimize(
                    ::pread(fd, head.data(), std::min<size_t>(r.Size, head.size()), off_t(IndexBytes + 12 + r.Offset)));
        }
        ::close(fd);
        benchmark::DoNotOptimize(records.data());
    }
}

void List(benchmark::State &state, bool types)
{
    const std::string &path = ArchivePath();
    TMixReadOptions options;
    options.DetectTypes = types;
    options.ReadNested = types;
    uint64_t peak = 0;
    for (auto _ : state) {
        const uint64_t before = g_current.load();
        g_peak = before;
        const TFileSource source(path);
        const TMixArchive archive = ReadMix(source, options);
        if (archive.Entries.size() != Entries + 1 || archive.Entries[5].Name.empty())
            state.SkipWithError("the listing lacks entries or names");
        benchmark::DoNotOptimize(archive.Entries.data());
        peak = std::max(peak, g_peak.load() - before);
    }
    state.counters["PeakKB"] = double(peak) / 1024;
    state.counters["IndexKB"] = double(IndexBytes) / 1024;
}

void ReadOneEntry(benchmark::State &state)
{
    const std::string path = ArchivePath() + "/entry5000.bin";
    uint64_t peak = 0;
    for (auto _ : state) {
        const uint64_t before = g_current.load();
        g_peak = before;
        const std::vector<uint8_t> bytes = ReadPathBytes(path);
        if (bytes.size() != EntrySize)
            state.SkipWithError("wrong entry");
        benchmark::DoNotOptimize(bytes.data());
        peak = std::max(peak, g_peak.load() - before);
    }
    state.counters["PeakKB"] = double(peak) / 1024;
    state.counters["IndexKB"] = double(IndexBytes) / 1024;
    state.counters["EntryKB"] = double(EntrySize) / 1024;
}

void CopyAllFloor(benchmark::State &state)
{
    const TFileSource source(ArchivePath());
    const TMixArchive archive = ReadMix(source);
    const std::string folder = OutFolder();
    std::vector<uint8_t> buffer(EntrySize);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        state.ResumeTiming();
        for (const TMixEntry &e : archive.Entries) {
            buffer.resize(std::max<size_t>(buffer.size(), e.Size));
            source.ReadAt(e.Start, buffer.data(), e.Size);
            const std::string file = folder + "/" + e.Name;
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, buffer.data(), e.Size) != static_cast<ssize_t>(e.Size))
                state.SkipWithError("write failed");
            ::close(fd);
        }
        ::sync();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Entries * EntrySize));
}

void ExtractAll(benchmark::State &state)
{
    const TFileSource source(ArchivePath());
    const TMixArchive archive = ReadMix(source);
    const std::string folder = OutFolder();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
        const TMixExtractResult result = ExtractMix(source, archive, folder);
        if (result.Written.size() != Entries + 1)
            state.SkipWithError("not every entry written");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Entries * EntrySize));
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("Floor/ReadIndex", ReadIndexFloor, false, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Floor/ReadIndexAndNameList", ReadIndexFloor, true, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Floor/ReadIndexAndEntryHeads", ReadIndexFloor, true, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Archive/List/index_and_names", List, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Archive/List/with_types", List, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Archive/ReadOneEntry", ReadOneEntry)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Floor/CopyAll", CopyAllFloor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Archive/ExtractAll", ExtractAll)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(OutFolder());
    std::filesystem::remove(ArchivePath());
    return 0;
}
