// SPDX-License-Identifier: MIT
// The Debug menu's folder reports: the file beside the program and the
// closing message.
#include "DebugFolderReport.h"
#include "Errors.h"
#include "ViewerTestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace korvane;
using namespace korvane::viewer;

namespace {

// One TS/RA2 frame of w x 8 with flags 4, so that it is listed in both kinds,
// and its data.
std::vector<uint8_t> TSFile(uint16_t w)
{
    TBytes b;
    b.U16(0).U16(w).U16(8).U16(1);
    // The four words above take 8 bytes and this frame header 24 (six words, three double words),
    // so the rows start at 8 + 24 = 32, the 0x20 in the last field. A field added to either must
    // move that offset.
    b.U16(0).U16(0).U16(w).U16(8).U16(4).U16(0).U32(0).U32(0).U32(0x20);
    b.Zeros(size_t(w) * 8); // the frame's rows, at 0x20
    return b.Data();
}

// A file that cannot be opened reads as a marker text, so a report that was never written does not
// pass for an empty one.
QByteArray FileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The widths 3 and 2 tell the two sprites apart; the subfolder's file is listed first. FileText
// reads without text translation, so the CR LF ends are compared byte for byte. An ignored file
// leaves no line here.
const QByteArray Lines = "deep/b.shp 3x8 Count: 1\r\n"
                         "Frame 0000:    0,   0    3 x    8 0004 0000 000,000,000,000 00000000 00000020\r\n"
                         "\r\n"
                         "a.shp 2x8 Count: 1\r\n"
                         "Frame 0000:    0,   0    2 x    8 0004 0000 000,000,000,000 00000000 00000020\r\n"
                         "\r\n";

} // namespace

class DebugReportsTests : public QObject {
    Q_OBJECT
private slots:
    void WritesTheReportBesideTheProgram_data()
    {
        // The kind goes through the table as an int, so the enum needs no metatype declaration;
        // the test casts it back.
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("every frame") << int(TReportFrames::All) << QStringLiteral("SHPs_debug.txt");
        QTest::newRow("interesting frames")
            << int(TReportFrames::Interesting) << QStringLiteral("SHPs_debug_notboring.txt");
    }
    void WritesTheReportBesideTheProgram()
    {
        QFETCH(int, frames);
        QFETCH(QString, fileName);
        TDataFixture data;
        data.AddFile(QStringLiteral("SHPs/a.shp"), TSFile(2));
        data.AddFile(QStringLiteral("SHPs/deep/b.shp"), TSFile(3));
        // Counted but ignored, as its three bytes are no sprite: a.shp, b.shp and junk.tem make 3
        // processed, 1 ignored. The readme.txt below is not counted at all.
        data.AddFile(QStringLiteral("SHPs/junk.tem"), {1, 2, 3});
        data.AddFile(QStringLiteral("SHPs/readme.txt"), {1, 2, 3});

        const TDebugReportOutcome outcome = RunDebugFolderReport(data.Folders(), TReportFrames(frames));
        QVERIFY(outcome.Saved);
        // The same text in both kinds.
        QCOMPARE(outcome.Message,
                 QStringLiteral("SHPs_debug.txt saved. 3 SHP(s) Processed. 1 SHP(s) ignored (Not TD/TS SHP)"));
        QCOMPARE(FileText(data.Path(fileName)), Lines);
    }

    void NoSHPsFolderGivesAnEmptyReport()
    {
        TDataFixture data;
        // With the folder gone the run still succeeds: it writes a file of 0 bytes and both counts
        // are 0.
        QVERIFY(QDir(data.Path(QStringLiteral("SHPs"))).removeRecursively());
        const TDebugReportOutcome outcome = RunDebugFolderReport(data.Folders(), TReportFrames::All);
        QVERIFY(outcome.Saved);
        QCOMPARE(outcome.Message,
                 QStringLiteral("SHPs_debug.txt saved. 0 SHP(s) Processed. 0 SHP(s) ignored (Not TD/TS SHP)"));
        QCOMPARE(FileText(data.Path(QStringLiteral("SHPs_debug.txt"))), QByteArray());
    }

    // A folder in the report's place cannot be replaced, whoever runs the test.
    void AnUnwritableProgramFolderIsNamed()
    {
        TDataFixture data;
        data.AddFile(QStringLiteral("SHPs/a.shp"), TSFile(2));
        QVERIFY(QDir(data.Root()).mkpath(QStringLiteral("SHPs_debug.txt/in the way")));
        const TDebugReportOutcome outcome = RunDebugFolderReport(data.Folders(), TReportFrames::All);
        // A failed save comes back as an outcome with the reason in Message, while a load error
        // (ALoadErrorWritesNoReport) is thrown to the caller.
        QVERIFY(!outcome.Saved);
        QVERIFY2(outcome.Message.startsWith(QStringLiteral("The report could not be saved: the program folder \"") +
                                            QDir::toNativeSeparators(data.Folders().ProgramDir) +
                                            QStringLiteral("\" cannot be written.\n")),
                 qPrintable(outcome.Message));
        QVERIFY2(outcome.Message.contains(QStringLiteral("SHPs_debug.txt")), qPrintable(outcome.Message));
    }

    void ALoadErrorWritesNoReport()
    {
        TDataFixture data;
        data.AddFile(QStringLiteral("SHPs/a.shp"), HugeSpriteFile());
        // An earlier report is put in place first, so the last check shows that a failed run
        // neither empties nor replaces it.
        data.AddFile(QStringLiteral("SHPs_debug.txt"), {'o', 'l', 'd'});
        bool failed = false;
        try {
            RunDebugFolderReport(data.Folders(), TReportFrames::All);
        } catch (const EMemoryLimit &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(FileText(data.Path(QStringLiteral("SHPs_debug.txt"))), QByteArray("old"));
    }
};

QTEST_MAIN(DebugReportsTests)
#include "DebugReportsTests.moc"
