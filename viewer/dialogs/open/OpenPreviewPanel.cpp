// SPDX-License-Identifier: MIT
#include "OpenPreviewPanel.h"

#include "ArchivePath.h"
#include "DisplaySettings.h"
#include "Errors.h"
#include "FrameImage.h"
#include "GamePalettes.h"
#include "Icons.h"
#include "ImageView.h"
#include "Load.h"
#include "PNGHelpers.h"
#include "Palette.h"
#include "SHP.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cstring>

namespace korvane::viewer {

// Copies the tile one row at a time, three bytes a pixel. The tile's width must divide 192, or the
// last copy in a row would run past its end; with 16 pixels there are 12 copies across.
QImage MakeCheckerBackground()
{
    constexpr int Size = 192;
    const TBitmap24 tile = MakeChecker16();
    TBitmap24 background;
    background.SetSize(Size, Size);
    const size_t tileRow = static_cast<size_t>(tile.Width) * 3;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; x += tile.Width)
            std::memcpy(background.Row(y) + static_cast<size_t>(x) * 3, tile.Row(y % tile.Height), tileRow);
    return ToQImage(background);
}

// --- preview image -------------------------------------------------------------

void TPreviewImage::SetImage(const QImage &image)
{
    m_image = image;
    update();
}

// Scales up as well as down. A 320 x 100 picture in a 158 x 158 control becomes 158 x 49 at (0,
// 54). Without a picture the rectangle is empty.
QRect TPreviewImage::PictureRect() const
{
    if (m_image.isNull())
        return {};
    const QSize shown = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void TPreviewImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    // No smooth transform hint is set, so scaling repeats or skips pixels instead of blending
    // them.
    QPainter painter(this);
    painter.drawImage(PictureRect(), m_image);
}

// --- panel -------------------------------------------------------------------------

TOpenPreviewPanel::TOpenPreviewPanel(const QImage &checkerBackground, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewSide"));
    // As wide whether or not the details show, so the list beside it keeps
    // its place.
    setFixedWidth(SideWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    PreviewPanel = new QFrame(this);
    PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    PreviewPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PreviewPanel->setFixedSize(PreviewSize, PreviewSize);
    // One pixel is left free on each side for the panel's frame, which makes both images 158 x
    // 158.
    const QRect inside(1, 1, PreviewSize - 2, PreviewSize - 2);
    CheckBGImage = new TImageView(TImageView::TMode::Unscaled, PreviewPanel);
    CheckBGImage->setObjectName(QStringLiteral("CheckBGImage"));
    CheckBGImage->setGeometry(inside);
    CheckBGImage->SetImage(checkerBackground);
    // Created after CheckBGImage with the same parent and place, so it lies above it and the
    // checker shows wherever no picture is drawn.
    PreviewImage = new TPreviewImage(PreviewPanel);
    PreviewImage->setObjectName(QStringLiteral("PreviewImage"));
    PreviewImage->setGeometry(inside);
    column->addWidget(PreviewPanel, 0, Qt::AlignHCenter);

    PreviewDetailsPanel = new QWidget(this);
    PreviewDetailsPanel->setObjectName(QStringLiteral("PreviewDetailsPanel"));
    auto *details = new QVBoxLayout(PreviewDetailsPanel);
    details->setContentsMargins(0, 2, 0, 0);
    PreviewLabel = new QLabel(PreviewDetailsPanel);
    PreviewLabel->setObjectName(QStringLiteral("PreviewLabel"));
    PreviewLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    PreviewLabel->setWordWrap(true);
    // Room for three lines is kept even when the text is shorter, so the controls below don't move
    // up.
    PreviewLabel->setMinimumHeight(3 * PreviewLabel->fontMetrics().lineSpacing());
    PreviewLabel->setFixedWidth(SideWidth);
    details->addWidget(PreviewLabel);

    auto *games = new QHBoxLayout;
    PreviewGameGroup = new QButtonGroup(this);
    PreviewGameGroup->setExclusive(true);
    const std::array<const char *, 4> names = {"PrevGameTD", "PrevGameRA1", "PrevGameTS", "PrevGameRA2"};
    for (int game = 0; game < GameCount; ++game) {
        auto *button = new QToolButton(PreviewDetailsPanel);
        button->setObjectName(QString::fromLatin1(names[static_cast<size_t>(game)]));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIcon(Icons::Game(game));
        button->setToolTip(QString::fromLatin1(GameName(game)));
        button->setFixedSize(26, 26);
        // The id is the game's number, and m_gameButtons uses the same number as its index. The
        // order of names must follow it too.
        PreviewGameGroup->addButton(button, game);
        games->addWidget(button);
        m_gameButtons[static_cast<size_t>(game)] = button;
    }
    PrevGameTD = m_gameButtons[ToIndex(TD)];
    PrevGameRA1 = m_gameButtons[ToIndex(RA1)];
    PrevGameTS = m_gameButtons[ToIndex(TS)];
    PrevGameRA2 = m_gameButtons[ToIndex(RA2)];
    PrevGameTD->setChecked(true);
    details->addLayout(games);

    PreviewTypeBox = new QComboBox(PreviewDetailsPanel);
    PreviewTypeBox->setObjectName(QStringLiteral("PreviewTypeBox"));
    PreviewTypeBox->setMaxVisibleItems(8);
    // Types are added in number order, so an item's index is its sprite type; ShowSprite and
    // PreviewTypeBoxChange convert between them without a table.
    for (int type = 0; type < SpriteTypeCount; ++type)
        PreviewTypeBox->addItem(Icons::SpriteType(type), QString::fromLatin1(SpriteTypeName(type)));
    details->addWidget(PreviewTypeBox);
    PreviewDetailsPanel->hide();
    column->addWidget(PreviewDetailsPanel);
    column->addStretch(1);

    // Connected last: filling the type box already changes its current index, which would
    // otherwise run the handler during construction.
    connect(&m_previewPlayer, &TFramePlayer::Tick, this, [this] { PreviewTimerTimer(); });
    for (QToolButton *button : m_gameButtons)
        connect(button, &QToolButton::clicked, this, [this] { PrevGameTDClick(); });
    connect(PreviewTypeBox, &QComboBox::currentIndexChanged, this, [this] { PreviewTypeBoxChange(); });
}

TOpenPreviewPanel::~TOpenPreviewPanel() = default;

// --- selection ---------------------------------------------------------------------

bool TOpenPreviewPanel::ShowSprite(const std::string &path, QString *error)
{
    // Sets the flag for the load and clears it on every way out, including the early return and an
    // exception.
    struct TUpdatingScope {
        bool &Flag;
        explicit TUpdatingScope(bool &flag) : Flag(flag) { Flag = true; }
        ~TUpdatingScope() { Flag = false; }
    } updating(m_previewUpdating);
    // The order matters: the timer stops first, then the renderer lets go of the sprite it points
    // to, and only then is the sprite destroyed.
    m_previewPlayer.Stop();
    m_previewRenderer.SetSprite(nullptr);
    m_previewSprite.reset();
    m_previewLoad = TLoadResult();
    m_previewPath.clear();
    m_paletteName.clear();
    QString failure;
    try {
        TLoadOptions options;
        options.PixelMemoryLimit = m_pixelLimit;
        TLoadResult loaded = LoadSpriteFromPath(path, options);
        // Thrown so that a format no reader accepts takes the same way out as a failed load.
        if (loaded.Format == ffNone)
            throw ESpriteError("Not an SHP file that Korvane can read.");
        m_previewSprite = std::move(loaded.Sprite);
        // The sprite now lives in m_previewSprite, and the kept load gets an empty one in place of
        // what the move left behind. TakeSprite joins the two again.
        loaded.Sprite = TSHP();
        m_previewLoad = std::move(loaded);
        m_previewPath = path;
        // Noted before the buttons or the type box can change them, so TakeSprite can put the
        // file's own values back.
        m_fileGame = m_previewSprite->Game;
        m_fileType = m_previewSprite->SpriteType;
        // The renderer gets a pointer to the sprite inside the optional, so the sprite must be in
        // its final place by now and must not be moved or reset while the renderer uses it.
        m_previewRenderer = TRenderer(&*m_previewSprite, m_pixelLimit);
        m_previewRenderer.SetIsoPaletteSource(IsoPalettesIn(m_paletteDir)); // the iso palettes come from there too
        m_previewRenderer.SetTransparentShadows(true);
        // A sprite with its own palette skips the choice, and m_paletteName stays empty, which
        // leaves the label's last line blank.
        if (!m_previewSprite->EmbeddedPalette)
            m_paletteName = ChoosePreviewPalette();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
        // An exception may come after the sprite and renderer were set up, so whatever was reached
        // is undone here. Below, an empty m_previewSprite is the sign of failure.
        m_previewRenderer.SetSprite(nullptr);
        m_previewSprite.reset();
        m_previewLoad = TLoadResult();
        m_previewPath.clear();
    }
    if (!m_previewSprite) {
        // The file passed the sniffing but didn't load: no picture, the
        // reason where the size and frame count would be.
        PreviewImage->ClearImage();
        PreviewLabel->setText(failure);
        PreviewLabel->setToolTip(failure);
        SetDetailsEnabled(false);
        PreviewDetailsPanel->show();
        if (error)
            *error = failure;
        return false;
    }
    PressGameButton(ToIndex(m_previewSprite->Game));
    // This emits currentIndexChanged when the index differs. Without the flag PreviewTypeBoxChange
    // would choose an automatic palette and replace the one an embedded palette calls for.
    PreviewTypeBox->setCurrentIndex(ToIndex(m_previewSprite->SpriteType));
    UpdatePreviewLabel();
    SetDetailsEnabled(true);
    // The controls match the sprite now, so the flag drops before the first frame is drawn rather
    // than at the end of the method.
    m_previewUpdating = false;
    PreviewDetailsPanel->show();
    m_previewFrame = 0;
    // The new renderer holds no picture yet. An index left from the previous sprite would make
    // ShowPreviewFrame release a frame that was never drawn.
    m_drawnFrame = -1;
    // A sprite that loads but whose frames can't be drawn (a canvas past the
    // pixel memory limit): no picture and no animation, the reason under its
    // size, whole (the label's tooltip holds it too); it can still be opened.
    const QString tooLarge = CanvasTooLargeText(*m_previewSprite, m_pixelLimit, QStringLiteral("a preview"));
    if (!tooLarge.isEmpty()) {
        PreviewImage->ClearImage();
        AddPreviewProblem(QStringLiteral("Too large to preview: ") + tooLarge + QLatin1Char('.'));
        return true;
    }
    try {
        ShowPreviewFrame();
    } catch (const std::exception &e) {
        // Any other failure to draw (an iso palette that can't be read).
        PreviewImage->ClearImage();
        AddPreviewProblem(QString::fromLocal8Bit(e.what()));
        return true;
    }
    // Started last, so a tick can't come before frame 0 was drawn. A sprite without frames stays
    // still.
    if (m_previewSprite->FrameCount() > 0)
        m_previewPlayer.Play();
    return true;
}

void TOpenPreviewPanel::AddPreviewProblem(const QString &text)
{
    PreviewLabel->setText(PreviewLabel->text() + QLatin1Char('\n') + text);
    PreviewLabel->setToolTip(text);
}

// Keeps the sprite, its path and the load, so TakeSprite can still hand them over afterwards. They
// are released by the next ShowSprite or TakeSprite.
void TOpenPreviewPanel::ClearPreview()
{
    m_previewPlayer.Stop();
    PreviewImage->ClearImage();
    PreviewDetailsPanel->hide();
}

std::optional<TLoadResult> TOpenPreviewPanel::TakeSprite(const std::string &path)
{
    // Paths are compared as plain text, so the caller must pass the same spelling it gave
    // ShowSprite. After a failed load there is no sprite and the result is none.
    if (!m_previewSprite || path != m_previewPath)
        return std::nullopt;
    ClearPreview();
    // Replaces the renderer while the sprite is still in place, since it points to the sprite
    // moved out below.
    m_previewRenderer = TRenderer();
    TLoadResult loaded = std::move(m_previewLoad);
    loaded.Sprite = std::move(*m_previewSprite);
    // The buttons and the type box changed only the preview.
    loaded.Sprite.Game = m_fileGame;
    loaded.Sprite.SpriteType = m_fileType;
    // Moving from an optional's value leaves the optional filled, so it must be reset, or later
    // calls would take the emptied sprite for a loaded one.
    m_previewSprite.reset();
    m_previewLoad = TLoadResult();
    m_previewPath.clear();
    m_paletteName.clear();
    return loaded;
}

const TPalette &TOpenPreviewPanel::PreviewPalette() const
{
    static const TPalette none{};
    // The renderer's override wins over the sprite's palette. The reference may point into the
    // preview sprite, so don't keep it past the next ShowSprite or TakeSprite.
    if (m_previewRenderer.PaletteOverride())
        return *m_previewRenderer.PaletteOverride();
    return m_previewSprite ? m_previewSprite->Palette : none;
}

std::string TOpenPreviewPanel::ChoosePreviewPalette()
{
    // The choice reads only the game, type and theater, and keeps the
    // palette where it finds no file: a sprite without frames stands in.
    TSHP header;
    header.Game = m_previewSprite->Game;
    header.SpriteType = m_previewSprite->SpriteType;
    header.Theater = m_previewSprite->Theater;
    // Starts from the sprite's own palette, so when no file is found the override equals it. The
    // choice writes to header, which leaves m_previewSprite->Palette as loaded for TakeSprite.
    header.Palette = m_previewSprite->Palette;
    std::string name = ChooseGamePalette(header, m_paletteDir);
    m_previewRenderer.SetPaletteOverride(header.Palette);
    return name;
}

void TOpenPreviewPanel::SetDetailsEnabled(bool enabled)
{
    for (QToolButton *button : m_gameButtons)
        button->setEnabled(enabled);
    PreviewTypeBox->setEnabled(enabled);
}

// --- picture and label ---------------------------------------------------------------

void TOpenPreviewPanel::ShowPreviewFrame()
{
    if (m_previewSprite && m_previewSprite->FrameCount() > 0) {
        // Drawing the same frame again keeps its cached picture. After a load m_drawnFrame is -1,
        // and FreePreviewCaches returns at once.
        if (m_drawnFrame != m_previewFrame)
            FreePreviewCaches(m_drawnFrame, m_previewFrame);
        // Set before the picture is made, so if drawing throws, the next change of frame still
        // releases what was cached for this one.
        m_drawnFrame = m_previewFrame;
        PreviewImage->SetImage(MakeFrameImage(m_previewRenderer, m_previewFrame, true));
    } else {
        PreviewImage->ClearImage();
    }
    PreviewImage->repaint();
}

// The preview keeps the picture of the frame it shows (and of the shadow
// frame under it) and gives the one it leaves back, as the main window does,
// so playing a long sprite holds one frame's worth.
void TOpenPreviewPanel::FreePreviewCaches(int frame, int next)
{
    const int count = m_previewSprite ? m_previewSprite->FrameCount() : 0;
    if (frame < 0 || frame >= count)
        return;
    // Shadows fill the second half in the same order as the frames: of 20 frames, frame 3 has its
    // shadow at 13. The shadow is released only when the sprite has shadow frames, the frame lies
    // in the first half and the next frame needs another shadow.
    const int shadow = frame + count / 2;
    const int nextShadow = next + count / 2;
    m_previewRenderer.FreeFrameCaches(frame);
    if (m_previewSprite->HasShadowFrames() && frame < count / 2 && shadow != nextShadow)
        m_previewRenderer.FreeFrameCaches(shadow);
}

QString TOpenPreviewPanel::PreviewLabelText(const TSHP &sprite, const std::string &paletteName)
{
    // One entry a line; the label breaks lines at "\n".
    return QStringLiteral("%1x%2\n%3 Frame(s)\n%4")
        .arg(sprite.Width)
        .arg(sprite.Height)
        .arg(sprite.FrameCount())
        .arg(QString::fromLocal8Bit(paletteName.c_str()));
}

void TOpenPreviewPanel::UpdatePreviewLabel()
{
    if (m_previewSprite) {
        // Replaces the whole text, so a line added by AddPreviewProblem has to come after this
        // call, as it does in ShowSprite.
        PreviewLabel->setText(PreviewLabelText(*m_previewSprite, m_paletteName));
        PreviewLabel->setToolTip(QString());
    }
}

void TOpenPreviewPanel::PreviewTimerTimer()
{
    if (!m_previewSprite)
        return;
    const int count = m_previewSprite->FrameCount();
    const int shown = m_previewSprite->HasShadowFrames() ? count / 2 : count; // the second half holds the shadows
    // Only the first half is played when shadows are present: 20 frames give a range of 10, and
    // their shadows are drawn along with them.
    m_previewFrame = TFramePlayer::NextFrame(m_previewFrame, shown);
    ShowPreviewFrame();
}

// --- game and type -----------------------------------------------------------------------

int TOpenPreviewPanel::PressedGame() const
{
    for (int game = 0; game < GameCount; ++game)
        if (m_gameButtons[static_cast<size_t>(game)]->isChecked())
            return game;
    return 0;
}

// setChecked doesn't emit clicked, so pressing a button from code never runs PrevGameTDClick. The
// exclusive group releases the button pressed before. A number out of range changes nothing.
void TOpenPreviewPanel::PressGameButton(int game)
{
    if (game >= 0 && game < GameCount)
        m_gameButtons[static_cast<size_t>(game)]->setChecked(true);
}

// Serves all four buttons and reads the pressed one from the group's state, which Qt has already
// updated when clicked arrives.
void TOpenPreviewPanel::PrevGameTDClick()
{
    if (m_previewUpdating || !m_previewSprite)
        return;
    m_previewSprite->Game = GameFromInt(PressedGame()).value_or(TD);
    ReloadPreviewPalette();
}

void TOpenPreviewPanel::PreviewTypeBoxChange()
{
    // Index -1 means that nothing is selected, and the flag marks changes made by ShowSprite
    // rather than the user.
    if (m_previewUpdating || !m_previewSprite || PreviewTypeBox->currentIndex() < 0)
        return;
    if (const std::optional<TSpriteType> type = SpriteTypeFromInt(PreviewTypeBox->currentIndex()))
        m_previewSprite->SpriteType = *type;
    ReloadPreviewPalette();
    // A focused combo box would go on taking the arrow keys and change the type again.
    if (PreviewTypeBox->hasFocus())
        PreviewTypeBox->clearFocus();
}

// Sets the palette and label but draws nothing itself; the new colours appear with the next
// ShowPreviewFrame, normally at the next tick of the timer.
void TOpenPreviewPanel::ReloadPreviewPalette()
{
    if (!m_previewSprite)
        return;
    // The renderer follows the new palette, game and type by itself.
    m_paletteName = ChoosePreviewPalette();
    UpdatePreviewLabel();
}

} // namespace korvane::viewer
