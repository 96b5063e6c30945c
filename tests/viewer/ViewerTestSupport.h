// SPDX-License-Identifier: MIT
#pragma once

#include "FormMain.h"
#include "SHP.h"
#include "TestSupport.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

// A data folder tree (palette/, Backgrounds/, SHPs/, cscheme/) in a fresh
// temporary folder, made empty; the library's palette folder points into it
// for as long as it lives.
class TDataFixture {
public:
    TDataFixture();
    ~TDataFixture();

    TDataFolders Folders() const { return TDataFolders::Below(Root()); }
    QString Root() const;
    QString Path(const QString &relative) const { return Root() + QLatin1Char('/') + relative; }

    // Writes a palette file below palette/ whose entry 1 is grey `marker`
    // (6-bit, 0 to 63) and whose other entries are a colour ramp.
    void AddPalette(const QString &relative, int marker);
    // Writes a picture below Backgrounds/.
    void AddBackground(const QString &fileName, const QImage &picture);
    // Writes bytes into a file below the root; returns its path.
    QString AddFile(const QString &relative, const std::vector<uint8_t> &bytes);

private:
    TTempDir m_dir;
};

// The marker of the palette file a sprite's palette came from: entry 1's red
// divided by 4 (see TDataFixture::AddPalette).
int PaletteMarker(const TSHP &sprite);

// A main window that collects its error messages instead of showing boxes
// and that answers the open question with a preset path.
class TTestWindow : public TFrmMain {
public:
    explicit TTestWindow(const TDataFolders &folders) : TFrmMain(folders) {}

    QStringList Errors;
    QString PathToOpen;

protected:
    void ShowErrorMessage(const QString &text) override { Errors << text; }
    QString AskSpriteFileName() override { return PathToOpen; }
};

// A sprite of count frames of width x height built in memory. Frame f is
// filled with palette index 1 + f in its whole box, except that pixel (0, 0)
// of each frame stays 0 (transparent).
std::unique_ptr<TSHP> MakeSprite(int width, int height, int count, uint8_t game = TS, uint8_t type = stUnit);

// A TS/RA2 file of count raw frames, every pixel of frame f index 1 + f.
std::vector<uint8_t> MakeSpriteFile(int width, int height, int count);

// The colour of image pixel (x, y) with straight alpha.
QColor PixelAt(const QImage &image, int x, int y);
