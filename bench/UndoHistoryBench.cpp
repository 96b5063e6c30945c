// SPDX-License-Identifier: MIT
// korvane-undo-bench: the memory and time of the main window's history on
// the 65534-frame palette chart (Debug > Make HighFrame Test): one recolour
// step, its undo and redo, a sprite replacement, a flip of one frame (as the
// Frames menu makes it, and through a working copy of the sprite as the
// steps that change the frame count do), and a history filled to the undo
// limit, beside the budget the limit is meant to keep.
#include "Document.h"
#include "SpriteCommand.h"

#include "FrameOps.h"
#include "TestSprites.h"

#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <memory>

using namespace korvane;
using namespace korvane::viewer;

namespace {

constexpr double MiB = 1024.0 * 1024.0;

// Moves the 16 remap entries of the chart elsewhere and back: every chart
// frame holds all 256 indices, so every one of them changes.
TCScheme RemapScheme(bool back)
{
    TCScheme scheme;
    for (int i = 0; i < 16; ++i) {
        const int from = back ? 80 + i : 16 + i, to = back ? 16 + i : 80 + i;
        scheme.Data[static_cast<size_t>(from)] = static_cast<uint8_t>(to);
    }
    return scheme;
}

TSHP Chart()
{
    TSHP sprite;
    MakePaletteTestSprite(sprite, HighFrameTestFrames);
    return sprite;
}

uint64_t PixelBytes(const TSHP &sprite)
{
    uint64_t bytes = 0;
    for (const TSHPFrame &frame : sprite.Frames)
        bytes += frame.Pixels.size();
    return bytes;
}

uint64_t HistoryBytes(const TDocument &document)
{
    uint64_t bytes = 0;
    const QUndoStack &history = document.UndoStack();
    for (int i = 0; i < history.count(); ++i)
        bytes += static_cast<const TSpriteCommand *>(history.command(i))->Bytes();
    return bytes;
}

std::unique_ptr<TDocument> ChartDocument()
{
    auto document = std::make_unique<TDocument>();
    document->ReplaceSprite(Chart());
    return document;
}

void SetCounters(benchmark::State &state, const TDocument &document, uint64_t stepBytes)
{
    const double pixels = static_cast<double>(PixelBytes(*document.Sprite()));
    state.counters["pixels_MiB"] = pixels / MiB;
    state.counters["step_MiB"] = static_cast<double>(stepBytes) / MiB;
    state.counters["step_per_pixels"] = static_cast<double>(stepBytes) / pixels;
}

// One "Recolour" step pushed: the changed frames packed and the recolour.
void RecolourStep(benchmark::State &state)
{
    const auto document = ChartDocument();
    bool back = false;
    uint64_t stepBytes = 0;
    for (auto _ : state) {
        document->Recolour(RemapScheme(back));
        back = !back;
        state.PauseTiming();
        const QUndoStack &history = document->UndoStack();
        stepBytes = static_cast<const TSpriteCommand *>(history.command(history.index() - 1))->Bytes();
        state.ResumeTiming();
    }
    SetCounters(state, *document, stepBytes);
}

// Undo and redo of one recolour: the packed frames put back, the scheme
// applied again.
void UndoRedoRecolour(benchmark::State &state)
{
    const auto document = ChartDocument();
    document->Recolour(RemapScheme(false));
    for (auto _ : state) {
        document->UndoStack().undo();
        document->UndoStack().redo();
    }
    SetCounters(state, *document, HistoryBytes(*document));
}

// A replacement (an import, a test sprite) over the chart: the chart is
// packed into the step.
void ReplaceStep(benchmark::State &state)
{
    const auto document = ChartDocument();
    const TSHP chart = *document->Sprite();
    for (auto _ : state) {
        state.PauseTiming();
        TSHP next = chart;
        state.ResumeTiming();
        document->PushReplacement(std::move(next), TSpriteFile{}, QStringLiteral("Make Test Sprite"));
    }
    const QUndoStack &history = document->UndoStack();
    SetCounters(state, *document, static_cast<const TSpriteCommand *>(history.command(history.index() - 1))->Bytes());
}

// Frames > Flip Horizontally of one frame: the step runs on the sprite and
// keeps that frame alone (TDocument::EditFrames).
void FlipOneFrameStep(benchmark::State &state)
{
    const auto document = ChartDocument();
    const TFrameRange one{100, 100};
    for (auto _ : state)
        document->EditFrames(QStringLiteral("Flip Horizontally"),
                             StoredFramesOf(*document->Sprite(), one, TFrameAddressing::Stored),
                             [&](TSHP &s) { FlipFrames(s, one, TFlip::Horizontal, TFrameAddressing::Stored); });
    const QUndoStack &history = document->UndoStack();
    SetCounters(state, *document, static_cast<const TSpriteCommand *>(history.command(history.index() - 1))->Bytes());
}

// The same flip through a working copy of the sprite put in place
// (TDocument::EditTo), the way of the steps that change the frame count.
void FlipOneFrameOnACopy(benchmark::State &state)
{
    const auto document = ChartDocument();
    const TFrameRange one{100, 100};
    for (auto _ : state) {
        TSHP copy = *document->Sprite();
        FlipFrames(copy, one, TFlip::Horizontal, TFrameAddressing::Stored);
        document->EditTo(QStringLiteral("Flip Horizontally"), std::move(copy));
    }
    const QUndoStack &history = document->UndoStack();
    SetCounters(state, *document, static_cast<const TSpriteCommand *>(history.command(history.index() - 1))->Bytes());
}

// The history filled to the undo limit with recolours of every frame, and
// with replacements of the whole chart: the bytes it holds beside the budget.
void FullHistory(benchmark::State &state)
{
    const bool replacements = state.range(0) != 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        const auto document = ChartDocument();
        const TSHP chart = replacements ? *document->Sprite() : TSHP();
        for (int i = 0; i < TDocument::UndoLimit; ++i) {
            if (replacements)
                document->PushReplacement(chart, TSpriteFile{}, QStringLiteral("Make Test Sprite"));
            else
                document->Recolour(RemapScheme(i % 2 != 0));
        }
        bytes = HistoryBytes(*document);
        state.counters["pixels_MiB"] = static_cast<double>(PixelBytes(*document->Sprite())) / MiB;
    }
    state.counters["steps"] = TDocument::UndoLimit;
    state.counters["history_MiB"] = static_cast<double>(bytes) / MiB;
    state.counters["budget_MiB"] = static_cast<double>(TDocument::HistoryBudget) / MiB;
    state.counters["within_budget"] = bytes <= TDocument::HistoryBudget ? 1 : 0;
}

} // namespace

BENCHMARK(RecolourStep)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(UndoRedoRecolour)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(ReplaceStep)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(FlipOneFrameStep)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(FlipOneFrameOnACopy)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(FullHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
