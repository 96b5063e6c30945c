// SPDX-License-Identifier: MIT
// Reading: canvas bytes produced per second by both readers, on generated
// sprites of realistic shape and on the corpus.
#include "BenchData.h"
#include "Figures.h"
#include "Load.h"
#include "SHP.h"
#include "TDEncode.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include <malloc.h>
#include <unistd.h>

using namespace korvane;

namespace {

constexpr double TSReadTarget = 0.25;
constexpr double TDReadTarget = 0.25;

// Count and width are compared before the loop, because the loop takes its bound from expected and
// uses the same index on loaded.
void CheckSameFrames(const TSHP &expected, const TSHP &loaded, const std::string &what)
{
    if (loaded.FrameCount() != expected.FrameCount() || loaded.Width != expected.Width)
        BenchFailure(what + ": wrong frame count or canvas");
    for (int i = 0; i < expected.FrameCount(); ++i) {
        if (!(expected.GetFrame(i) == loaded.GetFrame(i)))
            BenchFailure(what + ": frame " + std::to_string(i) + " differs");
    }
}

// Loads the bytes once per iteration into a new result, as an open does.
// cold: between iterations (untimed) the freed memory goes back to the
// system, so every load faults in fresh pages as the first load of a
// program does.
void LoadLoop(benchmark::State &state, const std::vector<uint8_t> &bytes, bool cold = false)
{
    // Built once, outside the timed loop, so setting up the stream is not part of the figure.
    TMemoryStream stream(bytes);
    for (auto _ : state) {
        {
            // The previous load has moved the read position, so without the rewind the second
            // iteration would not start at the head of the file.
            stream.Seek(0);
            const TLoadResult loaded = LoadFromStream(stream);
            benchmark::DoNotOptimize(loaded.Sprite.Frames.data());
            // Pausing inside the block puts the destruction of loaded, at the closing brace,
            // outside the timing. In a warm run the destruction is timed with the load.
            if (cold)
                state.PauseTiming(); // the sprite is freed untimed too
        }
        if (cold) {
            // Comes after the block because only memory already freed can go back to the system;
            // with the sprite still alive its pages would stay mapped. The timer runs again before
            // the loop starts its next pass.
            malloc_trim(0);
            state.ResumeTiming();
        }
    }
}

void RegisterGeneratedTS()
{
    auto sprite = std::make_shared<TSHP>();
    MakeUnitSprite(*sprite, UnitFrames, UnitSize, UnitSize, UnitSeed);
    const auto file = std::make_shared<std::vector<uint8_t>>(EncodeTSFile(*sprite, HalfCompress(UnitFrames)));
    {
        TMemoryStream stream(*file);
        CheckSameFrames(*sprite, LoadFromStream(stream).Sprite, "generated TS file");
    }
    const std::string shape = UnitShape();
    // The reader writes the stored boxes only (not whole canvases): the floor
    // counts those bytes.
    const TWorkingSet work{file->size(), StoredBytes(*sprite)};
    RegisterFigure("ReadTS/unit_" + shape + "_half_compressed", work, TSReadTarget, [file](benchmark::State &state) {
        LoadLoop(state, *file);
    })->Unit(benchmark::kMillisecond);
    RegisterFigure("ReadTS/unit_" + shape + "_half_compressed_cold", {work.Input, work.Output, true}, 0,
                   [file](benchmark::State &state) { LoadLoop(state, *file, true); })
        ->Unit(benchmark::kMillisecond);

    // The same file through LoadFromFile: opening, the copy of the file and
    // the readers together.
    // Named after the process: benchmark runs side by side (two builds, other
    // users of the machine) must not remove each other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("korvane-bench-unit-" + std::to_string(getpid()) + ".shp")).string();
    RemoveAtEnd(path);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(file->data()), static_cast<std::streamsize>(file->size()));
        if (!out)
            BenchFailure("cannot write " + path);
    }
    RegisterFigure("ReadTS/unit_" + shape + "_half_compressed_from_file", work, TSReadTarget,
                   [path](benchmark::State &state) {
                       for (auto _ : state) {
                           const TLoadResult loaded = LoadFromFile(path);
                           benchmark::DoNotOptimize(loaded.Sprite.Frames.data());
                       }
                   })
        ->Unit(benchmark::kMillisecond);
}

void RegisterGeneratedTD()
{
    constexpr int frames = 400, size = 120, keyEvery = 10;
    std::vector<std::vector<uint8_t>> expected;
    const auto file = std::make_shared<std::vector<uint8_t>>(MakeTDFile(frames, size, size, keyEvery, 11, &expected));
    TMemoryStream stream(*file);
    const TLoadResult result = LoadFromStream(stream);
    const TSHP &loaded = result.Sprite;
    if (result.Format != ffTD || loaded.FrameCount() != frames)
        BenchFailure("generated TD file not read as TD");
    for (int i = 0; i < frames; ++i)
        if (loaded.CanvasPixels(i) != expected[static_cast<size_t>(i)])
            BenchFailure("generated TD file: frame " + std::to_string(i) + " differs");
    RegisterFigure("ReadTD/building_" + std::to_string(frames) + "x" + std::to_string(size) + "x" +
                       std::to_string(size) + "_key_every_" + std::to_string(keyEvery),
                   TWorkingSet{file->size(), StoredBytes(loaded)}, TDReadTarget,
                   [file](benchmark::State &state) { LoadLoop(state, *file); })
        ->Unit(benchmark::kMillisecond);
    RegisterFigure("ReadTD/building_" + std::to_string(frames) + "x" + std::to_string(size) + "x" +
                       std::to_string(size) + "_key_every_" + std::to_string(keyEvery) + "_cold",
                   TWorkingSet{file->size(), StoredBytes(loaded), true}, 0,
                   [file](benchmark::State &state) { LoadLoop(state, *file, true); })
        ->Unit(benchmark::kMillisecond);

    // The same frames as the library's own TD/RA1 writer stores them, each
    // frame in whichever form is smallest.
    TMemoryStream encoded;
    WriteTDLayout(loaded, encoded);
    const auto libraryFile = std::make_shared<std::vector<uint8_t>>(encoded.Data());
    {
        TMemoryStream in(*libraryFile);
        const TSHP check = LoadFromStream(in).Sprite;
        for (int i = 0; i < frames; ++i)
            if (check.FrameCount() != frames || check.CanvasPixels(i) != expected[static_cast<size_t>(i)])
                BenchFailure("TD file of the library's writer: frame " + std::to_string(i) + " differs");
    }
    RegisterFigure("ReadTD/building_" + std::to_string(frames) + "x" + std::to_string(size) + "x" +
                       std::to_string(size) + "_library_encoder",
                   TWorkingSet{libraryFile->size(), StoredBytes(loaded)}, TDReadTarget,
                   [libraryFile](benchmark::State &state) { LoadLoop(state, *libraryFile); })
        ->Unit(benchmark::kMillisecond);
}

// Every corpus file of one layout, each loaded once an iteration.
void RegisterCorpus()
{
    const std::string folder = CorpusFolder();
    if (folder.empty())
        return;
    auto ts = std::make_shared<std::vector<std::vector<uint8_t>>>();
    auto td = std::make_shared<std::vector<std::vector<uint8_t>>>();
    TWorkingSet tsWork, tdWork;
    for (TFileBytes &f : ReadFolderFiles(folder)) {
        if (!IsSHPExtension(std::filesystem::path(f.Path).extension().string()))
            continue;
        TMemoryStream stream(f.Bytes);
        const TLoadResult loaded = LoadFromStream(stream);
        if (loaded.Format == ffTS) {
            tsWork.Input += f.Bytes.size();
            tsWork.Output += StoredBytes(loaded.Sprite);
            ts->push_back(std::move(f.Bytes));
        } else if (loaded.Format == ffTD) {
            tdWork.Input += f.Bytes.size();
            tdWork.Output += StoredBytes(loaded.Sprite);
            td->push_back(std::move(f.Bytes));
        }
    }
    auto loop = [](std::shared_ptr<std::vector<std::vector<uint8_t>>> files) {
        return [files](benchmark::State &state) {
            std::vector<std::unique_ptr<TMemoryStream>> streams;
            for (const auto &bytes : *files)
                streams.push_back(std::make_unique<TMemoryStream>(bytes));
            for (auto _ : state)
                for (auto &stream : streams) {
                    stream->Seek(0);
                    const TLoadResult loaded = LoadFromStream(*stream);
                    benchmark::DoNotOptimize(loaded.Sprite.Frames.data());
                }
        };
    };
    if (!ts->empty())
        RegisterFigure("ReadTS/corpus_" + std::to_string(ts->size()) + "_files", tsWork, TSReadTarget, loop(ts));
    if (!td->empty())
        RegisterFigure("ReadTD/corpus_" + std::to_string(td->size()) + "_files", tdWork, TDReadTarget, loop(td));

    // The comparison with other decoders: every sprite file of the corpus,
    // both layouts, decoded from its bytes (LoadFromBytes, as the page and a
    // script do). MB/s counts the file bytes decoded; CanvasBytes/s the
    // pixels made as whole canvases, which is what other decoders produce.
    auto all = std::make_shared<std::vector<std::vector<uint8_t>>>();
    all->insert(all->end(), ts->begin(), ts->end());
    all->insert(all->end(), td->begin(), td->end());
    if (all->empty())
        return;
    uint64_t canvasBytes = 0;
    for (const auto &bytes : *all)
        canvasBytes += CanvasBytes(LoadFromBytes(bytes).Sprite);
    const TWorkingSet peerWork{tsWork.Input + tdWork.Input, tsWork.Output + tdWork.Output, false,
                               tsWork.Input + tdWork.Input};
    RegisterFigure("Peer/corpus_decode_" + std::to_string(all->size()) + "_files", peerWork, 0,
                   [all, canvasBytes](benchmark::State &state) {
                       for (auto _ : state)
                           for (const auto &bytes : *all) {
                               const TLoadResult loaded = LoadFromBytes(bytes);
                               benchmark::DoNotOptimize(loaded.Sprite.Frames.data());
                           }
                       state.counters["CanvasBytes"] = benchmark::Counter(static_cast<double>(canvasBytes) *
                                                                              static_cast<double>(state.iterations()),
                                                                          benchmark::Counter::kIsRate);
                   });
}

} // namespace

// Registering already generates, encodes, loads and compares the test files, so this call does
// real work before any figure is measured.
void RegisterReadBenchmarks()
{
    RegisterGeneratedTS();
    RegisterGeneratedTD();
    RegisterCorpus();
}
