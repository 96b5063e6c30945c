// SPDX-License-Identifier: MIT
#include "ViewerTestSupport.h"

#include "FormOpen.h"
#include "Palette.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

using namespace korvane;

// Builds the inputs viewer tests run on and answers the dialogs they open. The fixture lays out
// data folders in a temporary directory, and its Add methods write files there for a window to
// load. The fake dialogs drive the real forms through their own handlers and buttons, so the
// forms' logic still runs. The remaining helpers make sprites or raw file bytes in memory and read
// back palette markers and pixels.
TDataFixture::TDataFixture()
{
    QDir root(Root());
    for (const char *folder : {"palette", "Backgrounds", "SHPs", "cscheme"})
        root.mkpath(QString::fromLatin1(folder));
}

TDataFixture::~TDataFixture() = default;

QString TDataFixture::Root() const
{
    return FromLibraryPath(m_dir.Path());
}

void TDataFixture::AddPalette(const QString &relative, int marker)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256; ++i) {
        // Stays in 6-bit range as long as marker does: i / 4 runs from 0 to 63, four entries to a
        // step.
        const auto value = static_cast<uint8_t>(i == 1 ? marker : i / 4);
        bytes.insert(bytes.end(), {value, static_cast<uint8_t>(63 - i / 4), value});
    }
    AddFile(QStringLiteral("palette/") + relative, bytes);
}

void TDataFixture::AddBackground(const QString &fileName, const QImage &picture)
{
    picture.save(Path(QStringLiteral("Backgrounds/") + fileName), "PNG");
}

QString TDataFixture::AddFile(const QString &relative, const std::vector<uint8_t> &bytes)
{
    const QString path = Path(relative);
    // Creates missing subfolders first, since opening a file for writing does not:
    // "palette/TS/unittem.pal" needs palette/TS.
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteBytes(ToLibraryPath(path), bytes);
    return path;
}

bool TFakeDialogs::ExecOpenDialog(TFrmOpen &dialog)
{
    dialog.FormShow();
    if (PathToOpen.isEmpty()) {
        dialog.CloseButtonClick();
        return dialog.Accepted();
    }
    const QFileInfo file(PathToOpen);
    // The folder has to be opened before RowOf looks the file name up in its rows.
    dialog.OpenFolder(file.absolutePath());
    dialog.SelectRow(dialog.RowOf(file.fileName()));
    dialog.OkButtonClick();
    return dialog.Accepted();
}

bool TFakeDialogs::ExecSaveOptions(TFrmSaveOptions &dialog)
{
    // Answers the dialog from inside its modal loop. The timer goes with this
    // frame, so a dialog that fails before it shows leaves nothing pending.
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, &dialog, [this, &dialog] {
        // OnSaveOptions runs before the click, so the controls it sets are in place when the
        // dialog closes.
        ++SaveOptionsShown;
        if (OnSaveOptions)
            OnSaveOptions(dialog);
        (AcceptSaveOptions ? dialog.SaveButton : dialog.CancelButton)->click();
    });
    // Started before exec(), which blocks until a button ends it; the zero timeout fires once that
    // loop runs.
    answer.start(0);
    return dialog.exec() == QDialog::Accepted;
}

int PaletteMarker(const TSHP &sprite)
{
    return sprite.Palette[1].R / 4;
}

TSHP MakeSprite(int width, int height, int count, TGame game, TSpriteType type)
{
    TSHP sprite;
    sprite.AddFrames(count, width, height);
    for (int f = 0; f < count; ++f) {
        TSHPFrame &frame = sprite.GetFrame(f);
        frame.Expand();
        // The modulo keeps the fill off transparent index 0: frame 254 gets 255 and frame 255
        // starts again at 1.
        std::fill(frame.Pixels.begin(), frame.Pixels.end(), static_cast<uint8_t>(1 + f % 255));
        // Needs a canvas of at least one pixel.
        frame.Pixels[0] = 0;
    }
    sprite.Game = game;
    sprite.SpriteType = type;
    return sprite;
}

std::vector<uint8_t> MakeSpriteFile(int width, int height, int count)
{
    std::vector<TTSFrameSpec> frames;
    for (int f = 0; f < count; ++f) {
        TTSFrameSpec frame;
        frame.Width = static_cast<uint16_t>(width);
        frame.Height = static_cast<uint16_t>(height);
        // Counts up to 255 keep every index nonzero; the cast would wrap frame 255 to 0.
        frame.Data.assign(static_cast<size_t>(width) * height, static_cast<uint8_t>(1 + f));
        frames.push_back(frame);
    }
    return MakeTSFile(static_cast<uint16_t>(width), static_cast<uint16_t>(height), frames);
}

std::vector<uint8_t> HugeSpriteFile()
{
    TBytes b;
    // Compressed frames sharing one run of empty rows (a line length of 2
    // each): the file holds every row its boxes claim.
    b.U16(0).U16(65535).U16(65535).U16(2);
    // Both frames point at offset 56, just past the 8-byte file header and two 24-byte frame
    // headers.
    for (int i = 0; i < 2; ++i)
        b.U16(0).U16(0).U16(65535).U16(65535).U16(2).U16(0).U32(0).U32(0).U32(8 + 2 * 24);
    for (int r = 0; r < 65535; ++r)
        b.U16(2);
    return b.Data();
}

std::vector<uint8_t> HugeCanvasFile()
{
    TBytes b;
    b.U16(0).U16(65535).U16(65535).U16(1);
    // Offset 32 is the end of the headers (8 + 24), where the single pixel byte follows.
    b.U16(0).U16(0).U16(1).U16(1).U32(0).U32(0).U32(0).U32(32);
    b.U8(7);
    return b.Data();
}

QColor PixelAt(const QImage &image, int x, int y)
{
    // Converting first undoes premultiplied alpha, but copies the whole image if its format
    // differs.
    return image.convertToFormat(QImage::Format_ARGB32).pixelColor(x, y);
}
