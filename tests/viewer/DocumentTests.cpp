// SPDX-License-Identifier: MIT
// The document and its history without a window: the commands' undo and
// redo, what they keep, the packed frames and the undo limit.
#include "Document.h"
#include "SpriteCommand.h"
#include "ViewerTestSupport.h"

#include "TestSprites.h"

#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <random>

using namespace korvane;
using namespace korvane::viewer;

namespace {

// Changes one entry of a default scheme. The tests rely on the other entries mapping each index to
// itself: Moving(3, 200) has to leave every frame without index 3 alone.
TCScheme Moving(int from, int to)
{
    TCScheme scheme;
    scheme.Data[static_cast<size_t>(from)] = static_cast<uint8_t>(to);
    return scheme;
}

// The stack's index() counts the steps done, so the last one done is at index() - 1. At least one
// step must be done, or there is no command to refer to; after an undo this names the step before
// the undone one.
const TSpriteCommand &TopCommand(const TDocument &document)
{
    const QUndoStack &history = document.UndoStack();
    return static_cast<const TSpriteCommand &>(*history.command(history.index() - 1));
}

} // namespace

class DocumentTests : public QObject {
    Q_OBJECT
private slots:
    void PackedFramesComeBackExactly_data();
    void PackedFramesComeBackExactly();
    void RecolourKeepsOnlyTheFramesItChanges();
    void RecolourOfIndexZeroRestoresShortFrames();
    void EditCanChangeTheFrameCount();
    void ReplacementOfNothingUndoesToNothing();
    void SignalsOfUndoAndRedo();
    void HistoryStopsAtTheUndoLimit();
    void ViewStateIsNoStep();
    void FileSpriteAfterUnsavedOneStartsUnmodified();
};

void DocumentTests::PackedFramesComeBackExactly_data()
{
    QTest::addColumn<QList<int>>("sizes"); // bytes of pixels a frame; -1: no pixels
    QTest::newRow("none") << QList<int>{};
    QTest::newRow("no pixels") << QList<int>{-1, -1};
    QTest::newRow("short and empty") << QList<int>{0, 5, 1};
    // The largest size is still below the 2000 x 2000 = 4,000,000 pixels of the box set in the
    // test, so these frames are stored short too.
    QTest::newRow("across blocks") << QList<int>{700000, 700000, 3, 2500000};
}

void DocumentTests::PackedFramesComeBackExactly()
{
    QFETCH(QList<int>, sizes);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<TSHPFrame> frames;
    std::vector<int> all;
    for (const int size : sizes) {
        TSHPFrame frame;
        // X holds the frame's own index, so frames that come back in the wrong order are noticed
        // even where their pixels are equal.
        frame.X = static_cast<uint16_t>(frames.size());
        frame.Width = 2000;
        frame.Height = 2000;
        // Size -1 gives a frame that is not present, size 0 a present one without pixels. Both
        // have empty Pixels, so only the comparison of Present below tells them apart.
        frame.Present = size >= 0;
        // Each stretch of 97 bytes is 40 zeros and then 57 random values from 0 to 7, a mix of
        // long runs and noise.
        for (int i = 0; i < size; ++i)
            frame.Pixels.push_back(static_cast<uint8_t>(i % 97 < 40 ? 0 : random() % 8));
        all.push_back(static_cast<int>(frames.size()));
        frames.push_back(std::move(frame));
    }
    const TPackedFrames packed(frames, all);
    QCOMPARE(packed.Count(), frames.size());
    const std::vector<TSHPFrame> back = packed.Unpack();
    QCOMPARE(back.size(), frames.size());
    for (size_t f = 0; f < frames.size(); ++f) {
        QCOMPARE(back[f].Pixels, frames[f].Pixels);
        QCOMPARE(back[f].X, frames[f].X);
        QCOMPARE(back[f].Present, frames[f].Present);
    }
    // Put back at their indices, in reverse order of packing.
    std::vector<int> reversed(all.rbegin(), all.rend());
    // The target needs its full size beforehand, as frames are put at their stored indices. For
    // sizes 0, 5, 1 the packing order is 2, 1, 0; filling by position would give frame 0 the
    // single byte of frame 2.
    std::vector<TSHPFrame> into(frames.size());
    TPackedFrames(frames, reversed).UnpackInto(into);
    for (size_t f = 0; f < frames.size(); ++f)
        QCOMPARE(into[f].Pixels, frames[f].Pixels);
}

void DocumentTests::RecolourKeepsOnlyTheFramesItChanges()
{
    TDocument document;
    document.ReplaceSprite(MakeSprite(64, 64, 40)); // frame f: index 1 + f
    const TSHP before = *document.Sprite();
    // Index 3 is found only in frame 2, since 1 + 2 = 3.
    QCOMPARE(TRecolourCommand::ChangedFrames(before, Moving(3, 200)), std::vector<int>{2});
    document.Recolour(Moving(3, 200)); // frame 2 only
    QCOMPARE(document.Sprite()->GetPixelIndex(2, 5, 5), uint8_t(200));
    document.UndoStack().undo();
    QVERIFY(*document.Sprite() == before);

    // Sends indices 1 to 40 to 101 to 140, so each of the 40 frames changes; frame 39 goes from 40
    // to 140.
    TCScheme every;
    for (int i = 1; i <= 40; ++i)
        every.Data[static_cast<size_t>(i)] = static_cast<uint8_t>(100 + i);
    document.Recolour(every);
    QCOMPARE(TRecolourCommand::ChangedFrames(before, every).size(), size_t(40));
    // Read while the recolour is the last step done, before the undo below. The bound is 40 * 64 *
    // 64 / 4 = 40,960 bytes, and frames of a single index pack well under it.
    const uint64_t all = TopCommand(document).Bytes();
    // Packed: far less than the 40 frames' 160 KiB of pixels.
    QVERIFY2(all < 40 * 64 * 64 / 4, qPrintable(QString::number(all)));
    document.UndoStack().undo();
    QVERIFY(*document.Sprite() == before);
    document.UndoStack().redo();
    QCOMPARE(document.Sprite()->GetPixelIndex(39, 5, 5), uint8_t(140));
}

// A scheme that moves index 0 fills the unstored end of a box: undo gives
// the frame back as it was stored, short.
void DocumentTests::RecolourOfIndexZeroRestoresShortFrames()
{
    TDocument document;
    TSHP sprite = MakeSprite(4, 4, 2);
    // Keeps 5 of the 16 pixels of the 4 x 4 box; the other 11 count as index 0.
    sprite.GetFrame(1).Pixels.resize(5);
    document.ReplaceSprite(sprite);
    document.Recolour(Moving(0, 9));
    QCOMPARE(document.Sprite()->GetFrame(1).Pixels.size(), size_t(16));
    QCOMPARE(document.Sprite()->GetPixelIndex(1, 3, 3), uint8_t(9));
    document.UndoStack().undo();
    // The stored pixels are compared, not GetPixelIndex: a frame padded with zeros to 16 would
    // read the same pixel by pixel and hide a wrong undo.
    QCOMPARE(document.Sprite()->GetFrame(1).Pixels, sprite.GetFrame(1).Pixels);
    QCOMPARE(document.Sprite()->GetFrame(0).Pixels, sprite.GetFrame(0).Pixels);
}

void DocumentTests::EditCanChangeTheFrameCount()
{
    TDocument document;
    const TSHP sprite = MakeSprite(4, 4, 3);
    document.ReplaceSprite(sprite);
    // The callback changes the frame list and the game together, and one undo has to bring back
    // both.
    document.Edit(QStringLiteral("Drop Frame"), [](TSHP &s) {
        s.Frames.erase(s.Frames.begin());
        s.Game = RA2;
    });
    QCOMPARE(document.Sprite()->FrameCount(), 2);
    QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Drop Frame"));
    // A copy, because the document's sprite changes with the undo that follows.
    const TSHP after = *document.Sprite();
    document.UndoStack().undo();
    QVERIFY(*document.Sprite() == sprite);
    document.UndoStack().redo();
    QVERIFY(*document.Sprite() == after);
}

void DocumentTests::ReplacementOfNothingUndoesToNothing()
{
    TDocument document;
    QSignalSpy replaced(&document, &TDocument::spriteReplaced);
    TSpriteFile file;
    file.FileName = "map.shp";
    // QUndoStack runs a command's redo as it is pushed, so the replacement is on screen and
    // announced once before any undo.
    document.PushReplacement(MakeSprite(4, 4, 2), file, QStringLiteral("Import Sprite Map"));
    QCOMPARE(replaced.size(), 1);
    QVERIFY(document.Sprite());
    QCOMPARE(document.File().FileName, std::string("map.shp"));
    QVERIFY(document.IsModified());
    document.UndoStack().undo();
    QCOMPARE(replaced.size(), 2);
    QVERIFY(!document.Sprite());
    // The signal carries the new sprite, a null pointer when the undo leaves none; receivers must
    // expect that.
    QVERIFY(!replaced.last().at(0).value<const TSHP *>());
    QCOMPARE(document.File().FileName, std::string("unknown.shp"));
    QVERIFY(!document.IsModified());
    document.UndoStack().redo();
    QVERIFY(*document.Sprite() == MakeSprite(4, 4, 2));
}

// One announcement a step, of the kind of change it is.
void DocumentTests::SignalsOfUndoAndRedo()
{
    TDocument document;
    TSpriteFile file;
    file.FromFile = true;
    TSHP own = MakeSprite(4, 4, 2);
    // With an embedded palette a change of look is a step in the history. In ViewStateIsNoStep the
    // sprite has none, and the same call adds no step.
    own.EmbeddedPalette = true;
    document.ReplaceSprite(own, file);
    QVERIFY(!document.IsModified());
    QSignalSpy replaced(&document, &TDocument::spriteReplaced);
    QSignalSpy pixels(&document, &TDocument::pixelsChanged);
    QSignalSpy look(&document, &TDocument::lookChanged);
    QSignalSpy modified(&document, &TDocument::modifiedChanged);
    document.Recolour(Moving(1, 2));
    TSpriteLook other = document.Look();
    other.Game = RA1;
    document.SetLook(other, QStringLiteral("Change Game"));
    QCOMPARE(pixels.size(), 1);
    QCOMPARE(look.size(), 1);
    // Two steps, one signal: the second finds the document already modified.
    QCOMPARE(modified.size(), 1);
    QCOMPARE(modified.last().at(0).toBool(), true);
    // Undo runs backwards, first the look and then the pixels, so each of those signals comes a
    // second time. The document is then back at its start and no longer modified.
    document.UndoStack().undo();
    document.UndoStack().undo();
    QCOMPARE(pixels.size(), 2);
    QCOMPARE(look.size(), 2);
    QCOMPARE(modified.last().at(0).toBool(), false);
    QCOMPARE(replaced.size(), 0);
    QVERIFY(*document.Sprite() == own);
}

void DocumentTests::HistoryStopsAtTheUndoLimit()
{
    TDocument document;
    document.ReplaceSprite(MakeSprite(4, 4, 2));
    // Even turns move index 1 to 2 and odd turns 2 to 1, so each recolour finds pixels to change.
    // The 5 steps beyond the limit push out the oldest ones.
    for (int i = 0; i < TDocument::UndoLimit + 5; ++i)
        document.Recolour(Moving(1 + i % 2, 2 - i % 2));
    QCOMPARE(document.UndoStack().count(), TDocument::UndoLimit);
    while (document.UndoStack().canUndo())
        document.UndoStack().undo();
    QVERIFY(document.IsModified()); // the first steps are gone
}

void DocumentTests::ViewStateIsNoStep()
{
    TDocument document;
    TSpriteFile file;
    // Starts the document unmodified; otherwise the last check could not tell whether one of the
    // calls below had modified it.
    file.FromFile = true;
    document.ReplaceSprite(MakeSprite(4, 4, 3), file);
    document.SetFrame(2);
    document.SetZoomLevel(3);
    TDisplayOptions display;
    display.DrawBackground = true;
    document.SetDisplay(display);
    TSpriteLook look = document.Look(); // the file does not keep it
    look.Game = RA2;
    document.SetLook(look, QStringLiteral("Change Game"));
    QCOMPARE(document.Sprite()->Game, RA2);
    QCOMPARE(document.UndoStack().count(), 0);
    QVERIFY(!document.IsModified());
}

// A sprite made in memory is modified from the start; the sprite read from a
// file after it is not, whatever the history held before.
void DocumentTests::FileSpriteAfterUnsavedOneStartsUnmodified()
{
    TDocument document;
    document.ReplaceSprite(MakeSprite(4, 4, 2));
    QVERIFY(document.IsModified());
    // Leaves a step in the history, so the count of 0 below shows that ReplaceSprite clears it,
    // unlike PushReplacement, which adds a step.
    document.Recolour(Moving(1, 2));
    TSpriteFile file;
    file.FromFile = true;
    document.ReplaceSprite(MakeSprite(4, 4, 2), file);
    QVERIFY(!document.IsModified());
    QCOMPARE(document.UndoStack().count(), 0);
    // Modified again although the history is empty: the state depends on where the sprite came
    // from as well as on the steps done.
    document.ReplaceSprite(MakeSprite(4, 4, 2));
    QVERIFY(document.IsModified());
}

QTEST_MAIN(DocumentTests)
#include "DocumentTests.moc"
