// SPDX-License-Identifier: MIT
// The Frames menu and Palette > Convert to Palette: each operation one step
// of the document's history named after it, undone exactly; a refusal
// changes nothing and shows the library's message; the conversion the
// dialog shows is RepaletteSprite's.
#include "Document.h"
#include "FormConvertPalette.h"
#include "FormFrameRange.h"
#include "FramesActionHandler.h"
#include "ImageView.h"
#include "LeftPanel.h"
#include "SpriteCommand.h"
#include "ViewerTestSupport.h"

#include "Errors.h"
#include "FrameOps.h"
#include "Load.h"
#include "Palette.h"
#include "Repalette.h"

#include <QAction>
#include <QFileInfo>
#include <QLayout>
#include <QMenuBar>
#include <QSlider>
#include <QSpinBox>
#include <QUndoStack>
#include <QtTest>

using namespace korvane;
using namespace korvane::viewer;

// An operation of the handler, as a column of a table.
using TOp = std::function<bool(TFramesActionHandler &)>;
Q_DECLARE_METATYPE(TOp)

namespace {

const QString PaletteFolder = QStringLiteral(KORVANE_BIN_DIR "/palette/");
constexpr TFrameAddressing Stored = TFrameAddressing::Stored;

// The fake dialogs, made before the handler that asks through them.
struct TFakeDialogsHolder {
    TFakeDialogs Dialogs;
};

// Collects refusals instead of showing them (Dialogs.Errors), and answers
// the range dialog with "OK" as it was set.
class TTestFramesHandler : private TFakeDialogsHolder, public TFramesActionHandler {
public:
    TTestFramesHandler(TDocument &document, QWidget *window)
        : TFramesActionHandler(document, TFakeDialogsHolder::Dialogs, window, PaletteFolder, {})
    {
    }
    QStringList &Errors = TFakeDialogsHolder::Dialogs.Errors;
    std::function<void(TFrmFrameRange &)> OnRange; // sets the dialog's fields
    QString FileToAppend;

protected:
    bool ExecRangeDialog() override
    {
        if (OnRange)
            OnRange(RangeDialog());
        return true;
    }
    QString AskAppendFileName() override { return FileToAppend; }
    QString AskShadowsSaveName() override { return ShadowFile; }
    QString AskShadowsOpenName() override { return ShadowFile; }

public:
    QString ShadowFile; // the answer of both shadow dialogs; empty cancels
};

// A TS unit of count frames on a 5 x 4 canvas: frame f a 2 x 2 box of index
// 10 + f at (f % 3, f % 2), so that every frame differs and flips show.
TSHP MakeUnit(int count)
{
    TSHP sprite;
    sprite.Width = 5;
    sprite.Height = 4;
    sprite.Game = TS;
    sprite.SpriteType = stUnit;
    sprite.Frames.resize(static_cast<size_t>(count));
    for (int f = 0; f < count; ++f)
        SetFrameBox(sprite, f, f % 3, f % 2, 2, 2, static_cast<uint8_t>(10 + f));
    return sprite;
}

} // namespace

class FramesMenuTests : public QObject {
    Q_OBJECT
private slots:
    // Each operation: one step with its name; undo gives back the sprite
    // exactly, redo the result again.
    void OperationIsOneNamedStep_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("frames"); // frame count after
        QTest::addColumn<TOp>("op");
        // The unit has 6 frames: 3 body frames and their shadows.
        QTest::newRow("delete") << "Delete Frames" << 4 << TOp([](auto &h) { return h.DeleteFrames({1, 1}); });
        QTest::newRow("delete stored") << "Delete Frames" << 5 << TOp([](auto &h) {
            return h.DeleteFrames({4, 4}, TFrameAddressing::Stored);
        });
        QTest::newRow("keep") << "Keep Frames" << 4 << TOp([](auto &h) { return h.KeepFrames({1, 2}); });
        QTest::newRow("insert") << "Insert Blank Frames" << 10
                                << TOp([](auto &h) { return h.InsertBlankFrames(3, 2); });
        QTest::newRow("duplicate") << "Duplicate Frames" << 8 << TOp([](auto &h) { return h.DuplicateFrames({0, 0}); });
        QTest::newRow("move") << "Move Frames" << 6 << TOp([](auto &h) { return h.MoveFrames({0, 0}, 2); });
        QTest::newRow("reverse") << "Reverse Frames" << 6 << TOp([](auto &h) { return h.ReverseFrames({0, 2}); });
        QTest::newRow("resize") << "Resize Canvas" << 6 << TOp([](auto &h) { return h.ResizeCanvas(9, 7); });
        QTest::newRow("crop") << "Crop Frames" << 6 << TOp([](auto &h) { return h.CropFrames(); });
        QTest::newRow("flip") << "Flip Horizontally" << 6 << TOp([](auto &h) {
            return h.FlipFrames({1, 2}, TFlip::Horizontal);
        });
        QTest::newRow("flip v") << "Flip Vertically" << 6 << TOp([](auto &h) {
            return h.FlipFrames({0, 0}, TFlip::Vertical);
        });
        QTest::newRow("shift") << "Shift Frames" << 6 << TOp([](auto &h) { return h.ShiftFrames({0, 2}, 1, -1); });
    }
    void OperationIsOneNamedStep()
    {
        QFETCH(QString, name);
        QFETCH(int, frames);
        QFETCH(TOp, op);
        QWidget window;
        TDocument document;
        TTestFramesHandler handler(document, &window);
        // Crop leaves a full box alone: give frame 0 room to shrink.
        TSHP original = MakeUnit(6);
        SetFrameBox(original, 0, 0, 0, 5, 4, 0);
        SetCanvasPixel(original, 0, 2, 1, 7);
        document.ReplaceSprite(original);
        QList<int> shown;
        connect(&handler, &TFramesActionHandler::ShowFrame, this, [&shown](int f) { shown << f; });

        QVERIFY(op(handler));
        QVERIFY(handler.Errors.isEmpty());
        const TSHP after = *document.Sprite();
        QCOMPARE(after.FrameCount(), frames);
        QVERIFY(!(after == original));
        QCOMPARE(document.UndoStack().count(), 1);
        QCOMPARE(document.UndoStack().undoText(), name);
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0] >= 0 && shown[0] < frames);

        document.UndoStack().undo();
        QVERIFY(*document.Sprite() == original);
        document.UndoStack().redo();
        QVERIFY(*document.Sprite() == after);
    }

    // A flip, a shift or a reverse of one frame keeps that frame in its step,
    // whatever the length of the sprite: the step of a 2000-frame sprite
    // holds as many bytes as that of a 20-frame one, and undo and redo give
    // the whole sprite back.
    void OneFrameStepFollowsTheFrame_data()
    {
        QTest::addColumn<TOp>("op");
        QTest::newRow("flip") << TOp([](auto &h) { return h.FlipFrames({1, 1}, TFlip::Horizontal, Stored); });
        QTest::newRow("shift") << TOp([](auto &h) { return h.ShiftFrames({1, 1}, 1, 1, Stored); });
        QTest::newRow("flip pair") << TOp([](auto &h) { return h.FlipFrames({1, 1}, TFlip::Vertical); });
    }
    void OneFrameStepFollowsTheFrame()
    {
        QFETCH(TOp, op);
        uint64_t bytes[2] = {};
        const int counts[2] = {20, 2000};
        for (int i = 0; i < 2; ++i) {
            QWidget window;
            TDocument document;
            TTestFramesHandler handler(document, &window);
            // Frame 1 and its shadow are alike in both sprites.
            TSHP original = MakeUnit(counts[i]);
            SetFrameBox(original, counts[i] / 2 + 1, 0, 0, 2, 2, 1);
            document.ReplaceSprite(original);
            // The step works on the sprite itself: a frame it does not
            // touch keeps its pixels where they were, uncopied.
            const uint8_t *untouched = document.Sprite()->Frames[2].Pixels.data();
            QVERIFY(op(handler));
            QVERIFY(handler.Errors.isEmpty());
            QCOMPARE(document.Sprite()->Frames[2].Pixels.data(), untouched);
            const TSHP after = *document.Sprite();
            QVERIFY(!(after == original));
            bytes[i] = static_cast<const TSpriteCommand *>(document.UndoStack().command(0))->Bytes();
            document.UndoStack().undo();
            QVERIFY(*document.Sprite() == original);
            document.UndoStack().redo();
            QVERIFY(*document.Sprite() == after);
        }
        QCOMPARE(bytes[1], bytes[0]);
    }

    // Undo gives back every field of the sprite, not only the frames: a
    // conversion to another palette changes the palette and the game.
    void UndoRestoresEveryField()
    {
        QWidget window;
        TDocument document;
        TTestFramesHandler handler(document, &window);
        TSHP original = MakeUnit(4);
        original.Theater = 2;
        original.EmbeddedPalette = true;
        document.ReplaceSprite(original);
        TSHP changed = original;
        changed.Width = 7;
        changed.Game = RA2;
        changed.Palette[3] = RGBTriple(1, 2, 3);
        changed.Theater = 1;
        changed.EmbeddedPalette = false;
        changed.OneFrameLoad = true;
        changed.Frames.pop_back();
        document.EditTo(QStringLiteral("Everything"), changed);
        QVERIFY(*document.Sprite() == changed);
        document.UndoStack().undo();
        QVERIFY(*document.Sprite() == original);
        document.UndoStack().redo();
        QVERIFY(*document.Sprite() == changed);

        // The same for a step on listed frames.
        document.EditFrames(QStringLiteral("Fields"), {0}, [](TSHP &s) {
            s.Theater = 3;
            s.Palette[9] = RGBTriple(9, 9, 9);
            SetFrameBox(s, 0, 0, 0, 1, 1, 5);
        });
        const TSHP edited = *document.Sprite();
        document.UndoStack().undo();
        QVERIFY(*document.Sprite() == changed);
        document.UndoStack().redo();
        QVERIFY(*document.Sprite() == edited);
    }

    // A step on listed frames that changes the frame count is refused and
    // leaves no step behind.
    void StepOnListedFramesKeepsTheCount()
    {
        TDocument document;
        document.ReplaceSprite(MakeUnit(4));
        QVERIFY_THROWS_EXCEPTION(EAssertionFailed, document.EditFrames(QStringLiteral("Grow"), {0},
                                                                       [](TSHP &s) { s.Frames.emplace_back(); }));
        QCOMPARE(document.UndoStack().count(), 0);
    }

    // The undo step is named after the operation ("Undo Delete Frames").
    void UndoTextNamesTheOperation()
    {
        QWidget window;
        TDocument document;
        TTestFramesHandler handler(document, &window);
        const QAction &undo = *document.UndoStack().createUndoAction(&window);
        document.ReplaceSprite(MakeUnit(6));
        QVERIFY(handler.DeleteFrames({0, 0}));
        QCOMPARE(undo.text(), QStringLiteral("Undo Delete Frames"));
        QVERIFY(handler.ReverseFrames({0, 1}));
        QCOMPARE(undo.text(), QStringLiteral("Undo Reverse Frames"));
    }

    // Reversing a range of body frames reverses their shadows with them.
    void ReverseRangeCarriesShadows()
    {
        QWidget window;
        TDocument document;
        TTestFramesHandler handler(document, &window);
        const TSHP original = MakeUnit(8); // body 0-3, shadows 4-7
        document.ReplaceSprite(original);
        QVERIFY(handler.ReverseFrames({1, 3}));
        const TSHP &sprite = *document.Sprite();
        for (auto [at, from] : {std::pair{0, 0}, {1, 3}, {2, 2}, {3, 1}, {4, 4}, {5, 7}, {6, 6}, {7, 5}}) {
            QVERIFY2(sprite.Frames[static_cast<size_t>(at)] == original.Frames[static_cast<size_t>(from)],
                     qPrintable(QString::number(at)));
        }
    }

    // The menu's actions ask through the range dialog: the current frame is
    // preset, the values set in it are used.
    void MenuActionUsesTheRangeDialog()
    {
        QWidget window;
        TDocument document;
        TTestFramesHandler handler(document, &window);
        document.ReplaceSprite(MakeUnit(6));
        document.SetFrame(4); // the shadow of body frame 1
        int presetFirst = -1;
        handler.OnRange = [&presetFirst](TFrmFrameRange &dialog) {
            presetFirst = dialog.Range().First;
            dialog.LastBox()->setValue(2);
        };
        TSHP expected = MakeUnit(6);
        DeleteFrames(expected, std::vector<int>{1, 2});
        handler.FramesMenu()->actions().first()->trigger(); // Delete Frames...
        QCOMPARE(presetFirst, 1);
        QVERIFY(*document.Sprite() == expected);
    }

    // A refused operation changes nothing, enters no step and shows the
    // library's message.
    void RefusalChangesNothing_data()
    {
        QTest::addColumn<TOp>("op");
        QTest::addColumn<QString>("message"); // the message, or a part of it
        QTest::newRow("range past the end") << TOp([](auto &h) { return h.ReverseFrames({1, 3}); }) << "Frames 1 to 3";
        QTest::newRow("backwards range") << TOp([](auto &h) {
            return h.DeleteFrames({2, 1});
        }) << "No frame is named to delete.";
        QTest::newRow("every frame") << TOp([](auto &h) {
            return h.DeleteFrames({0, 2});
        }) << "Deleting every frame leaves no sprite: at least one frame must stay.";
        QTest::newRow("canvas") << TOp([](auto &h) { return h.ResizeCanvas(0, 4); }) << "outside 1 to 65535";
        QTest::newRow("missing file") << TOp([](auto &h) {
            return h.AppendFramesOfFile(QStringLiteral("/nonexistent.shp"));
        }) << "Could not open";
    }
    void RefusalChangesNothing()
    {
        QFETCH(TOp, op);
        QFETCH(QString, message);
        QWidget window;
        TDocument document;
        TTestFramesHandler handler(document, &window);
        const TSHP original = MakeUnit(6);
        document.ReplaceSprite(original);
        QVERIFY(!op(handler));
        QVERIFY(*document.Sprite() == original);
        QCOMPARE(document.UndoStack().count(), 0);
        QCOMPARE(handler.Errors.size(), 1);
        QVERIFY2(handler.Errors[0].contains(message), qPrintable(handler.Errors[0]));
    }

    // Append Frames of File asks for the file and appends its frames.
    void AppendFramesOfFile()
    {
        TTempDir dir;
        QWidget window;
        TDocument document;
        TTestFramesHandler handler(document, &window);
        const TSHP original = MakeUnit(4);
        const std::string path = dir.File("more.shp");
        WriteBytes(path, SaveBytes(MakeUnit(2)));
        document.ReplaceSprite(original);
        handler.FileToAppend = QString::fromStdString(path);
        for (QAction *action : handler.FramesMenu()->actions()) {
            if (action->text() == QStringLiteral("Append Frames of File..."))
                action->trigger();
        }
        QVERIFY(handler.Errors.isEmpty());
        TSHP expected = original;
        const std::vector<TSHP> others{LoadFromFile(path).Sprite};
        AppendFrames(expected, others);
        QVERIFY(*document.Sprite() == expected);
        QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Append Frames"));
    }

    // A TS unit converted to the RA2 unit palette through the dialog: the
    // dialog's conversion and the document's step are RepaletteSprite's, the
    // report text is the report's.
    void ConvertToPaletteIsRepaletteSprite()
    {
        TSHP unit = MakeUnit(4);
        ReadPaletteFile((PaletteFolder + QStringLiteral("TS/unittem.pal")).toStdString(), unit.Palette);
        TSHP expected = unit;
        TPalette ra2{};
        ReadPaletteFile((PaletteFolder + QStringLiteral("RA2/unittem.pal")).toStdString(), ra2);
        const TRepaletteReport expectedReport = RepaletteSprite(expected, ra2, RA2);

        QWidget window;
        TDocument document;
        TTestFramesHandler handler(document, &window);
        document.ReplaceSprite(unit);
        TFrmConvertPalette &dialog = handler.ConvertDialog();
        dialog.Prepare(*document.Sprite(), 0, PaletteFolder,
                       {QStringLiteral("TS/unittem.pal"), QStringLiteral("RA2/unittem.pal")});
        QVERIFY(dialog.AfterImage().isNull());
        dialog.SetTarget(RA2, QStringLiteral("RA2/unittem.pal"));
        TRepaletteReport report;
        QVERIFY(dialog.Converted(&report) == expected);
        QVERIFY(report.Map == expectedReport.Map);
        QCOMPARE(dialog.ShownReport(), TFrmConvertPalette::ReportText(expectedReport));
        QVERIFY(!dialog.BeforeImage().isNull());
        QVERIFY(!dialog.AfterImage().isNull());
        // Both pictures fill their views, proportions kept.
        dialog.layout()->activate();
        for (const TImageView *view : {&dialog.BeforeView(), &dialog.AfterView()}) {
            QCOMPARE(view->Mode(), TImageView::TMode::Fit);
            QVERIFY(view->width() >= 160);
            const QRect shown = view->PictureRect();
            QVERIFY(shown.width() == view->width() || shown.height() == view->height());
            QVERIFY(shown.width() > unit.Width);
        }

        QVERIFY(handler.ConvertToPalette(dialog));
        QVERIFY(*document.Sprite() == expected);
        QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Convert to Palette"));
        document.UndoStack().undo();
        QVERIFY(*document.Sprite() == unit);
    }

    // Split Shadows writes the shadow frames as the library splits them and
    // keeps the body frames; Merge Shadows puts them back: each one step.
    void ShadowSplitAndMergeAreSteps()
    {
        QWidget window;
        TDocument document;
        TTestFramesHandler handler(document, &window);
        const TSHP original = MakeUnit(6);
        const TShadowSplit expected = SplitShadowFrames(original);
        document.ReplaceSprite(original);
        TTempDir dir;
        handler.ShadowFile = QString::fromStdString(dir.File("tank_shadow.shp"));

        QAction *split = nullptr, *merge = nullptr;
        for (QAction *action : handler.FramesMenu()->actions()) {
            if (action->text() == QStringLiteral("Split Shadows..."))
                split = action;
            if (action->text() == QStringLiteral("Merge Shadows..."))
                merge = action;
        }
        QVERIFY(split && merge);
        split->trigger();
        QVERIFY2(handler.Errors.isEmpty(), qPrintable(handler.Errors.join(QLatin1Char('\n'))));
        QVERIFY(*document.Sprite() == expected.Body);
        QCOMPARE(document.UndoStack().count(), 1);
        QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Split Shadows"));
        const TLoadResult written = LoadFromFile(ToLibraryPath(handler.ShadowFile));
        QCOMPARE(written.Format, ffTS);
        QCOMPARE(written.Sprite.FrameCount(), 3);
        for (int f = 0; f < 3; ++f)
            QCOMPARE(written.Sprite.CanvasPixels(f), expected.Shadow.CanvasPixels(f));
        document.UndoStack().undo();
        QVERIFY(*document.Sprite() == original);
        document.UndoStack().redo();
        QVERIFY(*document.Sprite() == expected.Body);

        merge->trigger();
        QVERIFY2(handler.Errors.isEmpty(), qPrintable(handler.Errors.join(QLatin1Char('\n'))));
        QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Merge Shadows"));
        QVERIFY(*document.Sprite() == MergeShadowFrames(expected.Body, written.Sprite));
        for (int f = 0; f < 6; ++f)
            QCOMPARE(document.Sprite()->CanvasPixels(f), original.CanvasPixels(f));
        document.UndoStack().undo();
        QVERIFY(*document.Sprite() == expected.Body);
    }

    // What the library refuses changes nothing, writes nothing, and is said.
    void ShadowSplitAndMergeRefusals()
    {
        QWidget window;
        TDocument document;
        TTestFramesHandler handler(document, &window);
        TTempDir dir;
        TSHP animation = MakeUnit(6);
        animation.SpriteType = stAnimation; // no shadow frames
        document.ReplaceSprite(animation);
        const QString shadow = QString::fromStdString(dir.File("shadow.shp"));
        QVERIFY(!handler.SplitShadows(shadow));
        QCOMPARE(handler.Errors.size(), 1);
        QVERIFY(!QFileInfo::exists(shadow));

        WriteBytes(dir.File("four.shp"), SaveBytes(MakeUnit(4)));
        QVERIFY(!handler.MergeShadows(QString::fromStdString(dir.File("four.shp")))); // 4 frames onto 6
        QCOMPARE(handler.Errors.size(), 2);
        QVERIFY(!handler.MergeShadows(QString::fromStdString(dir.File("missing.shp"))));
        QCOMPARE(handler.Errors.size(), 3);
        QVERIFY(handler.Errors.last().startsWith(QStringLiteral("Could not open ")));
        QCOMPARE(document.UndoStack().count(), 0);
        QVERIFY(*document.Sprite() == animation);
    }

    // The window has the menus, and its frame slider follows the count.
    void WindowFollowsTheFrameCount()
    {
        const TDataFixture data;
        TTestWindow window(data.Folders());
        auto *handler = window.findChild<TFramesActionHandler *>();
        QVERIFY(handler);
        QVERIFY(window.menuBar()->actions().contains(handler->FramesMenu()->menuAction()));
        QVERIFY(window.menuBar()->actions().contains(handler->PaletteMenu()->menuAction()));
        QVERIFY(!handler->ConvertToPaletteAction()->isEnabled());
        window.Files().SetCurrentSprite(MakeUnit(6));
        QVERIFY(handler->ConvertToPaletteAction()->isEnabled());
        window.FrameView().ShowFrame(2);
        QVERIFY(handler->DeleteFrames({2, 2}));
        QCOMPARE(window.LeftPanel().FrameTrackBar->maximum(), 3);
        QCOMPARE(window.Document().Frame(), 1);
        window.Document().UndoStack().undo();
        QCOMPARE(window.LeftPanel().FrameTrackBar->maximum(), 5);
        QVERIFY(window.Dialogs.Errors.isEmpty());
    }
};

QTEST_MAIN(FramesMenuTests)
#include "FramesMenuTests.moc"
