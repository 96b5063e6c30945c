// SPDX-License-Identifier: MIT
// The library's BMP reader against Qt's: bitmaps written by QImage, and the
// hand-made header, row-order, table and RLE8 variants read by both.
#include "BMPFixtures.h"

#include "BMP.h"
#include "IndexedPNG.h"
#include "SpriteMap.h"
#include "SpriteMapFiles.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace korvane;

namespace {

QByteArray Bytes(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

std::vector<uint8_t> Bytes(const QByteArray &bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The indices and colour table of an 8-bit QImage equal the bitmap's; table
// entries Qt does not have must be black in the bitmap.
void CompareWithQt(const QImage &image, const TBitmap8 &bitmap)
{
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QCOMPARE(bitmap.Width, image.width());
    QCOMPARE(bitmap.Height, image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(bitmap.Row(y)[x] == image.pixelIndex(x, y),
                     qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
    const QList<QRgb> table = image.colorTable();
    for (int i = 0; i < 256; ++i) {
        const uint32_t expected = i < table.size() ? (table[i] & 0xFFFFFFu) : 0u;
        QVERIFY2(bitmap.Colours[size_t(i)] == expected, qPrintable(QStringLiteral("colour %1").arg(i)));
    }
}

} // namespace

class BMPQtCrossCheckTests : public QObject {
    Q_OBJECT
private slots:
    void WrittenByQt_data();
    void WrittenByQt();
    void HandMadeVariants_data();
    void HandMadeVariants();
    void WrittenByTheLibraryReadsInQt();
    void PalettePNGWrittenByQt_data();
    void PalettePNGWrittenByQt();
    void SheetEditedInQtImportsAsASprite();
};

void BMPQtCrossCheckTests::WrittenByQt_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colours");
    QTest::newRow("1x1, 2 colours (1 bit)") << 1 << 1 << 2;
    QTest::newRow("5x3, 16 colours (4 bits)") << 5 << 3 << 16;
    QTest::newRow("9x4, 17 colours") << 9 << 4 << 17;
    QTest::newRow("17x9, 200 colours") << 17 << 9 << 200;
    QTest::newRow("64x33, 256 colours") << 64 << 33 << 256;
    QTest::newRow("3x40, 1 colour (1 bit)") << 3 << 40 << 1;
    QTest::newRow("255x2, 100 colours") << 255 << 2 << 100;
}

void BMPQtCrossCheckTests::WrittenByQt()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colours);
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i)
        table.append(qRgb((i * 7 + 3) & 0xFF, 255 - i, (i * 13 + 1) & 0xFF));
    image.setColorTable(table);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, uint((x * 7 + y * 3) % colours));
    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "BMP"));

    TBitmap8 bitmap;
    // Qt writes pictures of few colours with fewer bits a pixel: those are
    // refused as not 8-bit.
    const int depth = uint8_t(written[28]);
    QCOMPARE(ReadBMP(Bytes(written), bitmap), depth == 8);
    if (depth != 8) {
        QCOMPARE(bitmap.Width, 0);
        return;
    }
    CompareWithQt(image, bitmap);
    // Qt's own reader agrees about the file.
    CompareWithQt(QImage::fromData(written, "BMP"), bitmap);
}

void BMPQtCrossCheckTests::HandMadeVariants_data()
{
    QTest::addColumn<QByteArray>("file");
    const auto add = [](const char *name, void (*change)(TBMPFixture &)) {
        TBMPFixture f;
        f.Width = 7;
        f.Height = 5;
        f.Table = PatternTable(256);
        for (int i = 0; i < 35; ++i)
            f.Pixels.push_back(uint8_t(i * 11 % 256));
        change(f);
        QTest::newRow(name) << Bytes(MakeBMP(f));
    };
    add("info header", [](TBMPFixture &) {});
    add("top-down", [](TBMPFixture &f) { f.Height = -f.Height; });
    add("core header", [](TBMPFixture &f) { f.HeaderSize = 12; });
    add("V4 header", [](TBMPFixture &f) { f.HeaderSize = 108; });
    add("V5 header", [](TBMPFixture &f) { f.HeaderSize = 124; });
    add("16-entry table", [](TBMPFixture &f) {
        f.Table.resize(16);
        f.ColoursUsed = 16;
        for (uint8_t &p : f.Pixels)
            p %= 16;
    });
    add("RLE8", [](TBMPFixture &f) {
        f.Compression = 1;
        // Runs and literals (odd ones padded) that cover every pixel, bottom
        // row first. Qt leaves the pixels no code reaches undefined, so the
        // moves and the early end are checked against fixed pixels in the
        // library's own tests only.
        f.Data = {4, 3,   0, 3, 9, 8, 7, 0, 0, 0,       //
                  7, 200, 0, 0,                         //
                  0, 5,   1, 2, 3, 4, 5, 0, 2, 6, 0, 0, //
                  1, 10,  0, 6, 1, 2, 3, 4, 5, 6, 0, 0, //
                  7, 0,   0, 1};
    });
}

void BMPQtCrossCheckTests::HandMadeVariants()
{
    QFETCH(QByteArray, file);
    const QImage image = QImage::fromData(file, "BMP");
    QVERIFY(!image.isNull());
    TBitmap8 bitmap;
    QVERIFY(ReadBMP(Bytes(file), bitmap));
    CompareWithQt(image, bitmap);
}

void BMPQtCrossCheckTests::WrittenByTheLibraryReadsInQt()
{
    TBitmap8 bitmap;
    bitmap.SetSize(13, 6);
    for (size_t i = 0; i < bitmap.Data.size(); ++i)
        bitmap.Data[i] = uint8_t(i * 5 + 1);
    const std::vector<uint32_t> table = PatternTable(256);
    std::copy(table.begin(), table.end(), bitmap.Colours.begin());
    TMemoryStream stream;
    WriteBMP(bitmap, stream);
    CompareWithQt(QImage::fromData(Bytes(stream.Data()), "BMP"), bitmap);
}

void BMPQtCrossCheckTests::PalettePNGWrittenByQt_data()
{
    WrittenByQt_data();
}

// Qt writes 8-bit pictures of few colours as palette PNGs of fewer bits a
// pixel, with a PLTE of only the colours used: the indices and the colours
// come through all the same.
void BMPQtCrossCheckTests::PalettePNGWrittenByQt()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colours);
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i)
        table.append(qRgb((i * 7 + 3) & 0xFF, 255 - i, (i * 13 + 1) & 0xFF));
    image.setColorTable(table);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, uint((x * 7 + y * 3) % colours));
    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));
    TBitmap8 bitmap;
    QVERIFY(ReadIndexedPNG(Bytes(written), bitmap));
    CompareWithQt(image, bitmap);
}

// A sprite map as another program would save it after editing: Qt writes the
// 8 x 9 picture of 5 frames of 4 x 3 under the name the export gives it.
void BMPQtCrossCheckTests::SheetEditedInQtImportsAsASprite()
{
    QImage image(8, 9, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, (i * 5) & 0xFF, 255 - i));
    image.setColorTable(table);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, uint(y >= 6 && x >= 4 ? 0 : (x * 31 + y * 17) % 256));
    const TTempDir dir;
    const std::string path = dir.File("walk0004x0003-000005.bmp");
    QVERIFY(image.save(QString::fromStdString(path), "BMP"));

    TBitmap8 sheet;
    QVERIFY(LoadSpriteMapFile(path, sheet));
    const TSpriteMapFrames frames = SpriteMapPreset(sheet, path);
    QCOMPARE(frames, (TSpriteMapFrames{4, 3, 5}));
    QVERIFY(FramesFit(sheet.Width, sheet.Height, frames));
    const TSHP made = SpriteFromSpriteMap(sheet, frames);
    const TSHP *sprite = &made;
    QCOMPARE(sprite->FrameCount(), 5);
    QCOMPARE(QString::fromStdString(SpriteMapSpriteName(path)), QStringLiteral("walk0004x0003-000005.shp"));
    for (int i = 0; i < 5; ++i)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(int(sprite->GetPixelIndex(i, x, y)), image.pixelIndex((i % 2) * 4 + x, (i / 2) * 3 + y));
    for (int c = 0; c < 256; ++c)
        QCOMPARE(RGBToColour(sprite->Palette[size_t(c)]), uint32_t(table[c] & 0xFFFFFFu));
}

QTEST_MAIN(BMPQtCrossCheckTests)
#include "BMPQtCrossCheckTests.moc"
