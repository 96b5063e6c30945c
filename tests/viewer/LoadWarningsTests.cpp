// SPDX-License-Identifier: MIT
// The status bar's report of a damaged file, and Save keeping an embedded
// palette: the label and File's handler on a document with fake dialogs; the
// label's place in the window with it.
#include "HandlerTestSupport.h"
#include "Load.h"
#include "LoadWarningsLabel.h"
#include "MainActions.h"
#include "ViewerTestSupport.h"

#include <QtTest>

namespace {

// A TS file with two problems: frame 0's rows are cut short, frame 1's box
// reaches outside the canvas.
std::vector<uint8_t> DamagedTS()
{
    // Frame 0 declares a 4 x 2 box, so 8 pixels, but brings only 3. Frame 1 starts at x 3 and is 2
    // wide, so it ends at 5 on a canvas 4 wide.
    return MakeTSFile(4, 2,
                      {TTSFrameSpec{0, 0, 4, 2, 0, {1, 2, 3}, false}, TTSFrameSpec{3, 0, 2, 1, 0, {3, 4}, false}});
}

std::vector<uint8_t> SoundTS()
{
    return MakeTSFile(4, 2, {TTSFrameSpec{0, 0, 2, 1, 0, {1, 2}, false}, TTSFrameSpec{1, 1, 2, 1, 0, {3, 4}, false}});
}

} // namespace

// Qt Test runs the private slots in order, except that Caption_data only supplies the rows for
// Caption. The other slots build their own fixtures, so none relies on what an earlier one left
// behind.
class LoadWarningsTests : public QObject {
    Q_OBJECT
private slots:
    void Caption_data();
    void Caption();
    void ProblemsOfTheOpenedFileAreShownAndListed();
    void TheWindowHoldsTheReportHidden();
    void SaveKeepsTheEmbeddedPalette();
};

void LoadWarningsTests::Caption_data()
{
    QTest::addColumn<int>("problems");
    QTest::addColumn<QString>("caption");
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("one") << 1 << QStringLiteral("1 problem in this file");
    QTest::newRow("several") << 12 << QStringLiteral("12 problems in this file");
}

void LoadWarningsTests::Caption()
{
    QFETCH(int, problems);
    QFETCH(QString, caption);
    QCOMPARE(TLoadWarningsLabel::Caption(problems), caption);
}

void LoadWarningsTests::ProblemsOfTheOpenedFileAreShownAndListed()
{
    TDataFixture data;
    TFileHandlerFixture window(data.Folders());
    auto *label = new TLoadWarningsLabel(window.Document, &window.Window);
    // isHidden reads the label's own state, so the check works without showing the window;
    // isVisible would be false for any child of a window that is not shown.
    QVERIFY(label->isHidden());

    QVERIFY(window.Files.OpenFile(data.AddFile(QStringLiteral("SHPs/bad.shp"), DamagedTS())));
    QVERIFY(!label->isHidden());
    QVERIFY(label->text().contains(QStringLiteral("2 problems in this file")));
    QCOMPARE(label->Lines().size(), 2);
    // The offsets tell the two problems apart: 56 is where pixel data begins after an 8-byte file
    // header and two 24-byte frame headers, and 32 is frame 1's own header, 8 + 24.
    QVERIFY(label->Lines()[0].startsWith(QStringLiteral("frame 0, byte 56: ")));
    QVERIFY(label->Lines()[1].startsWith(QStringLiteral("frame 1, byte 32: ")));
    QVERIFY(window.Dialogs.Errors.isEmpty());

    // The next file is sound: the report goes.
    QVERIFY(window.Files.OpenFile(data.AddFile(QStringLiteral("SHPs/good.shp"), SoundTS())));
    QVERIFY(label->isHidden());
    QVERIFY(label->Lines().isEmpty());
}

void LoadWarningsTests::TheWindowHoldsTheReportHidden()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    // findChild searches the whole tree below the window and yields null if the label was never
    // put there, hence the check before it is used.
    auto *label = window.findChild<TLoadWarningsLabel *>();
    QVERIFY(label);
    QVERIFY(label->isHidden());
    QVERIFY(window.Files().OpenFile(data.AddFile(QStringLiteral("SHPs/bad.shp"), DamagedTS())));
    QVERIFY(!label->isHidden());
}

void LoadWarningsTests::SaveKeepsTheEmbeddedPalette()
{
    TDataFixture data;
    TFileHandlerFixture window(data.Folders());
    TPalette palette{};
    // Entry i is built from i and 255 - i, for example (10, 9, 245), so no two entries are equal
    // and a shifted or reordered palette fails the comparison at the end.
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = RGBTriple(static_cast<uint8_t>(i), 9, static_cast<uint8_t>(255 - i));
    std::vector<uint8_t> bytes = SoundTS();
    const std::vector<uint8_t> extra = MakeExtraBlock(palette, RA2, stCameo);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    const QString file = data.AddFile(QStringLiteral("SHPs/cameo.shp"), bytes);
    QVERIFY(window.Files.OpenFile(file));
    const TSHP &sprite = *window.Document.Sprite();
    QVERIFY(sprite.EmbeddedPalette);
    window.Document.Edit(QStringLiteral("Edit"),
                         [](TSHP &s) { SetCanvasPixel(s, 0, 0, 0, 7); }); // so that Save is offered
    window.Document.MarkModified();
    window.Actions.Save->trigger();
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));

    const TSHP back = LoadFromFile(ToLibraryPath(file)).Sprite;
    QVERIFY(back.EmbeddedPalette);
    QVERIFY(back.Palette == palette);
    QCOMPARE(back.Game, RA2);
    QCOMPARE(back.SpriteType, stCameo);
    // SoundTS puts a 1 here. Palette, game and type would match in the untouched file too; the 7
    // is what proves that Save wrote the edited sprite.
    QCOMPARE(back.GetPixelIndex(0, 0, 0), uint8_t(7));
}

QTEST_MAIN(LoadWarningsTests)
#include "LoadWarningsTests.moc"
