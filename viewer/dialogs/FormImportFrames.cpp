// SPDX-License-Identifier: MIT
#include "FormImportFrames.h"

#include "AsepriteSprite.h"
#include "DataFolders.h"
#include "Errors.h"
#include "FrameImage.h"
#include "ImportPNG.h"
#include "Palette.h"
#include "Render.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvane::viewer {

namespace {

// Turns a folder of PNG renders or an Aseprite file into a sprite, with a before and after preview
// of one frame. LoadSource fills m_pictures, Options gathers the settings, and both Preview and
// Import hand these to SpriteFromRenders. m_counts caches the pixel counts of the loaded pictures:
// a change of source or settings clears it, and Preview fills it again when it finds it empty.
// m_updating silences the boxes' signals while a method sets several values, after which that
// method calls Preview once itself.
QSpinBox *MakeLimit(const QString &name, int value, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    // The range comes before the value: a new QSpinBox ends at 99 and would cut a larger value
    // down to that.
    box->setRange(0, 255);
    box->setValue(value);
    return box;
}

QLabel *MakePicture(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setMinimumSize(160, 160);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

// image scaled up by a whole factor to fit 160 pixels (never down below 1).
QPixmap Shown(const QImage &image)
{
    // A null image has width and height 0, and the division below would be by zero.
    if (image.isNull())
        return {};
    // Whole division: a 64 x 56 picture gets factor 2 and is shown at 128 x 112. For a picture 200
    // wide the division gives 0, which is raised to 1, so it is shown at its own size.
    const int factor = std::max(1, 160 / std::max(image.width(), image.height()));
    return QPixmap::fromImage(image.scaled(image.width() * factor, image.height() * factor));
}

} // namespace

TFrmImportFrames::TFrmImportFrames(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmImportFrames"));
    setWindowTitle(QStringLiteral("Import Frames"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    auto *source = new QHBoxLayout;
    m_source = new QLineEdit(this);
    m_source->setObjectName(QStringLiteral("Source"));
    m_source->setReadOnly(true);
    m_source->setPlaceholderText(QStringLiteral("A folder of PNG renders, or an RGB Aseprite file"));
    auto *folder = new QPushButton(QStringLiteral("Folder..."), this);
    auto *aseprite = new QPushButton(QStringLiteral("Aseprite File..."), this);
    source->addWidget(m_source, 1);
    source->addWidget(folder);
    source->addWidget(aseprite);
    layout->addLayout(source);

    auto *form = new QFormLayout;
    m_game = new QComboBox(this);
    m_game->setObjectName(QStringLiteral("Game"));
    // The item's index is the game number, which Options passes to GameFromInt; the types below
    // work the same way.
    for (int g = 0; g < GameCount; ++g)
        m_game->addItem(QString::fromLatin1(GameNames[g]), g);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("SpriteType"));
    for (int t = 0; t < SpriteTypeCount; ++t)
        m_type->addItem(QString::fromLatin1(SpriteTypeNames[t]), t);
    auto *palette = new QHBoxLayout;
    m_palette = new QLineEdit(this);
    m_palette->setObjectName(QStringLiteral("PaletteFile"));
    m_palette->setPlaceholderText(QStringLiteral("the automatic choice"));
    auto *browsePalette = new QPushButton(QStringLiteral("..."), this);
    palette->addWidget(m_palette, 1);
    palette->addWidget(browsePalette);
    m_threshold = MakeLimit(QStringLiteral("AlphaThreshold"), DefaultShadowSplit.AlphaThreshold, this);
    m_floor = MakeLimit(QStringLiteral("ShadowFloor"), DefaultShadowSplit.ShadowFloor, this);
    m_darkness = MakeLimit(QStringLiteral("ShadowDarkness"), DefaultShadowSplit.DarknessLimit, this);
    m_frame = new QSpinBox(this);
    m_frame->setObjectName(QStringLiteral("PreviewFrame"));
    form->addRow(QStringLiteral("Game:"), m_game);
    form->addRow(QStringLiteral("Type:"), m_type);
    form->addRow(QStringLiteral("Palette:"), palette);
    form->addRow(QStringLiteral("Body from alpha:"), m_threshold);
    form->addRow(QStringLiteral("Transparent up to alpha:"), m_floor);
    form->addRow(QStringLiteral("Shadow darker than:"), m_darkness);
    form->addRow(QStringLiteral("Preview frame:"), m_frame);
    layout->addLayout(form);

    auto *pictures = new QHBoxLayout;
    auto *before = new QGroupBox(QStringLiteral("Before"), this);
    auto *after = new QGroupBox(QStringLiteral("After"), this);
    m_beforeLabel = MakePicture(QStringLiteral("BeforeImage"), before);
    m_afterLabel = MakePicture(QStringLiteral("AfterImage"), after);
    (new QVBoxLayout(before))->addWidget(m_beforeLabel);
    (new QVBoxLayout(after))->addWidget(m_afterLabel);
    pictures->addWidget(before);
    pictures->addWidget(after);
    layout->addLayout(pictures);
    m_countsLabel = new QLabel(this);
    m_countsLabel->setObjectName(QStringLiteral("Counts"));
    m_problemLabel = new QLabel(this);
    m_problemLabel->setObjectName(QStringLiteral("Problem"));
    m_problemLabel->setWordWrap(true);
    layout->addWidget(m_countsLabel);
    layout->addWidget(m_problemLabel);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Import"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(folder, &QPushButton::clicked, this, &TFrmImportFrames::BrowseFolder);
    connect(aseprite, &QPushButton::clicked, this, &TFrmImportFrames::BrowseAseprite);
    connect(browsePalette, &QPushButton::clicked, this, &TFrmImportFrames::BrowsePalette);
    // Shared by the game, the type, the palette and the three limits. The counts are dropped
    // first, or Preview would keep showing those made with the old limits.
    const auto changed = [this] {
        if (!m_updating) {
            m_counts.clear();
            Preview();
        }
    };
    connect(m_game, &QComboBox::currentIndexChanged, this, changed);
    connect(m_type, &QComboBox::currentIndexChanged, this, changed);
    // Sent on Return or when the edit loses focus, not for each key, so a half-typed path isn't
    // read as a palette.
    connect(m_palette, &QLineEdit::editingFinished, this, changed);
    for (QSpinBox *box : {m_threshold, m_floor, m_darkness})
        connect(box, &QSpinBox::valueChanged, this, changed);
    // Keeps m_counts: they cover all loaded pictures and don't depend on the one previewed.
    connect(m_frame, &QSpinBox::valueChanged, this, [this] {
        if (!m_updating)
            Preview();
    });
}

void TFrmImportFrames::Prepare(TGame game, TSpriteType type, const QString &paletteFolder)
{
    // Without the flag, setting the game would run a preview with the old type, and setting the
    // type a second one.
    m_updating = true;
    m_paletteFolder = paletteFolder;
    m_game->setCurrentIndex(ToIndex(game));
    m_type->setCurrentIndex(ToIndex(type));
    m_updating = false;
    m_counts.clear();
    Preview();
}

// Loads all pictures or none: if the third PNG turns out to be a palette picture, the two already
// read are dropped as well. Returns the loading problem if there is one, otherwise the preview's,
// and an empty string when both went well.
QString TFrmImportFrames::LoadSource(const QString &path)
{
    m_pictures.clear();
    m_counts.clear();
    m_source->setText(path);
    QString problem;
    try {
        const std::string file = ToLibraryPath(path);
        // The extension alone decides: an Aseprite name is read as one document, any other path
        // goes to PNGFilesOf.
        if (IsAsepriteExtension(file)) {
            const TAseDocument document = LoadAsepriteFile(file);
            if (document.Mode == TAseColourMode::Indexed)
                throw ESpriteError("It is an indexed Aseprite file: its pixels have no alpha to find shadows in "
                                   "(File > Import > Aseprite File... imports it with its indices).");
            m_pictures = AsepriteFramePictures(document);
        } else {
            for (const std::string &png : PNGFilesOf({file})) {
                TImportPicture picture = LoadImportPicture(png);
                if (picture.Indexed)
                    throw ESpriteError(png + " is a palette picture: its pixels have no alpha to find shadows in.");
                m_pictures.push_back(std::move(picture.RGBA));
            }
        }
    } catch (const ESpriteError &e) {
        m_pictures.clear();
        problem = QString::fromLocal8Bit(e.what());
    }
    // Changing the range or the value can send valueChanged, which would start a preview before
    // the box is set up.
    m_updating = true;
    // Five pictures give 0 to 4. Without pictures the upper end would be -1, so it is held at 0.
    m_frame->setRange(0, std::max(0, PictureCount() - 1));
    m_frame->setValue(0);
    m_updating = false;
    // Preview writes its own text into m_problemLabel, empty when there are no pictures, so the
    // loading problem has to be set after it or it would be wiped out.
    const QString previewProblem = Preview();
    if (!problem.isEmpty())
        m_problemLabel->setText(problem);
    return problem.isEmpty() ? previewProblem : problem;
}

// The preview follows through currentIndexChanged, which is sent only when the index really
// changes; setting the same game again does nothing. SetSpriteType behaves alike.
void TFrmImportFrames::SetGame(TGame game)
{
    m_game->setCurrentIndex(ToIndex(game));
}

void TFrmImportFrames::SetSpriteType(TSpriteType type)
{
    m_type->setCurrentIndex(ToIndex(type));
}

// setText doesn't send editingFinished, so the counts are cleared and the preview is run by hand.
void TFrmImportFrames::SetPaletteFile(const QString &path)
{
    m_palette->setText(path);
    m_counts.clear();
    Preview();
}

// Sets the three limits as one change, with a single preview at the end. The boxes hold values to
// 0 to 255.
void TFrmImportFrames::SetSplit(const TShadowSplitOptions &split)
{
    m_updating = true;
    m_threshold->setValue(split.AlphaThreshold);
    m_floor->setValue(split.ShadowFloor);
    m_darkness->setValue(split.DarknessLimit);
    m_updating = false;
    m_counts.clear();
    Preview();
}

// The box limits the number to the loaded frames: with five of them, 9 becomes 4. A changed value
// redraws the preview through valueChanged.
void TFrmImportFrames::SetPreviewFrame(int frame)
{
    m_frame->setValue(frame);
}

TRenderImportOptions TFrmImportFrames::Options() const
{
    TRenderImportOptions options;
    // An index that stands for no game, such as -1 for an empty selection, falls back to TS, and
    // the type below to stUnit.
    options.Game = GameFromInt(m_game->currentIndex()).value_or(TS);
    options.SpriteType = SpriteTypeFromInt(m_type->currentIndex()).value_or(stUnit);
    options.PaletteFolder = ToLibraryPath(m_paletteFolder);
    options.Split = {m_threshold->value(), m_floor->value(), m_darkness->value()};
    // With no file named, options.Palette is left unset, which leaves the choice to the import. A
    // named file is read again on each call, for the preview and for the import.
    if (!m_palette->text().isEmpty()) {
        TPalette palette{};
        ReadPaletteFile(ToLibraryPath(m_palette->text()), palette);
        options.Palette = palette;
    }
    return options;
}

QString TFrmImportFrames::CountsText() const
{
    QStringList lines;
    for (size_t f = 0; f < m_counts.size(); ++f)
        lines << QStringLiteral("frame %1: body %2, shadow %3, transparent %4")
                     .arg(f)
                     .arg(m_counts[f].Body)
                     .arg(m_counts[f].Shadow)
                     .arg(m_counts[f].Transparent);
    return lines.join(QLatin1Char('\n'));
}

QString TFrmImportFrames::Preview()
{
    // Cleared first, so a failed conversion shows an empty After view instead of the previous
    // result.
    m_before = m_after = QImage();
    QString problem;
    const int f = m_frame->value();
    if (f >= 0 && f < PictureCount()) {
        // Outside the try block, so the source picture is shown even when the settings can't be
        // used.
        m_before = ToQImage(m_pictures[size_t(f)]);
        try {
            const TRenderImportOptions options = Options();
            // Only the chosen picture is converted, to keep the preview quick. The sprite made has
            // that one picture, so it is drawn as frame 0 whatever f is.
            TRenderImport one = SpriteFromRenders({m_pictures[size_t(f)]}, options);
            TRenderer renderer(&one.Sprite);
            m_after = MakeFrameImage(renderer, 0, true);
            // The counts of every frame: the split alone, without the colours.
            if (m_counts.empty())
                for (const TPNGImage &picture : m_pictures) {
                    TShadowSplitCounts counts;
                    // Four bytes a pixel. The test on at + 3 stops before an incomplete last
                    // pixel: 10 bytes give pixels at 0 and 4 and nothing at 8.
                    for (size_t at = 0; at + 3 < picture.Pixels.size(); at += 4)
                        switch (ClassifyRenderPixel(picture.Pixels.data() + at, options.Split)) {
                        case TRenderPixel::Body:
                            ++counts.Body;
                            break;
                        case TRenderPixel::Shadow:
                            ++counts.Shadow;
                            break;
                        case TRenderPixel::Transparent:
                            ++counts.Transparent;
                            break;
                        }
                    // Added in the order of m_pictures, so m_counts[f] belongs to picture f, as
                    // CountsText numbers them.
                    m_counts.push_back(counts);
                }
        } catch (const ESpriteError &e) {
            // The counting comes after the conversion, so an error there leaves cleared counts
            // empty and their label blank.
            problem = QString::fromLocal8Bit(e.what());
        }
    }
    m_beforeLabel->setPixmap(Shown(m_before));
    m_afterLabel->setPixmap(Shown(m_after));
    m_countsLabel->setText(CountsText());
    m_problemLabel->setText(problem);
    return problem;
}

// Converts all the pictures afresh with the settings as they are now; nothing of the preview is
// reused. Errors of Options and SpriteFromRenders reach the caller, unlike in Preview, which turns
// them into text.
TRenderImport TFrmImportFrames::Import() const
{
    if (m_pictures.empty())
        throw ESpriteError("There are no pictures to import: choose a folder of PNG renders or an RGB Aseprite file.");
    return SpriteFromRenders(m_pictures, Options());
}

void TFrmImportFrames::BrowseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Folder of PNG Renders"));
    // Cancelling gives an empty path and keeps the current source. The text LoadSource returns can
    // be ignored, as it is already in m_problemLabel.
    if (!folder.isEmpty())
        LoadSource(folder);
}

void TFrmImportFrames::BrowseAseprite()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("RGB Aseprite File"), QString(),
                                                      QStringLiteral("Aseprite Files (*.aseprite *.ase)"));
    if (!file.isEmpty())
        LoadSource(file);
}

void TFrmImportFrames::BrowsePalette()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Palette"), m_paletteFolder,
                                     QStringLiteral("Palette Files (*.pal *.gpl *.act *.png);;All Files (*)"));
    // Goes through SetPaletteFile, which also refreshes the preview; setting the edit's text alone
    // would not.
    if (!file.isEmpty())
        SetPaletteFile(file);
}

} // namespace korvane::viewer
