// SPDX-License-Identifier: MIT
#include "FormConvertPalette.h"

#include "DataFolders.h"
#include "DisplaySettings.h"
#include "Errors.h"
#include "FrameImage.h"
#include "GamePalettes.h"
#include "ImageView.h"
#include "Palette.h"
#include "Render.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::viewer {

namespace {

// The picture of frame f of sprite as the window draws it (without shadow,
// side colour or luminosity); null for a frame out of range.
QImage FrameImageOf(const TSHP &sprite, int f, const QString &paletteFolder)
{
    if (f < 0 || f >= sprite.FrameCount())
        return {};
    TRenderer renderer(&sprite);
    // Set before the drawing, which is where an iso palette is read and where the catch below
    // applies.
    renderer.SetIsoPaletteSource(IsoPalettesIn(ToLibraryPath(paletteFolder)));
    try {
        return MakeFrameImage(renderer, f, false);
    } catch (const ESpriteError &) {
        return {}; // an iso palette that can't be read: no preview
    }
}

QString IndexList(const std::vector<uint8_t> &indices)
{
    return QString::fromStdString(IndexRunsText(indices));
}

} // namespace

TFrmConvertPalette::TFrmConvertPalette(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmConvertPalette"));
    setWindowTitle(QStringLiteral("Convert to Palette"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_game = new QComboBox(this);
    // The items go in by GameNames order and their index is used as the TGame value: Prepare and
    // SetTarget cast a game to an index, TargetGame casts it back. A different order here would
    // select the wrong game.
    for (const char *name : GameNames)
        m_game->addItem(QString::fromLatin1(name));
    m_palette = new QComboBox(this);
    form->addRow(QStringLiteral("Target game:"), m_game);
    form->addRow(QStringLiteral("Target palette:"), m_palette);
    layout->addLayout(form);

    auto *pictures = new QHBoxLayout;
    // label is a pointer to the member, so the assignment in the loop sets m_before on the first
    // pass and m_after on the second.
    for (auto [label, caption] : {std::pair{&m_before, "Before"}, std::pair{&m_after, "After"}}) {
        auto *box = new QGroupBox(QString::fromLatin1(caption), this);
        auto *inner = new QVBoxLayout(box);
        // A sprite is drawn as large as the box allows (a 64 x 56 tank is no
        // speck), centred, sharp.
        *label = new TImageView(TImageView::TMode::Fit, box);
        (*label)->setMinimumSize(160, 160);
        inner->addWidget(*label);
        pictures->addWidget(box);
    }
    layout->addLayout(pictures);
    m_report = new QPlainTextEdit(this);
    m_report->setReadOnly(true);
    layout->addWidget(m_report);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("Convert"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // activated is sent for a user's choice but not for setCurrentIndex, so Prepare and SetTarget
    // can change both boxes and then call Refresh once themselves.
    connect(m_game, &QComboBox::activated, this, [this] { Refresh(); });
    connect(m_palette, &QComboBox::activated, this, [this] { Refresh(); });
}

void TFrmConvertPalette::Prepare(const TSHP &sprite, int frame, const QString &paletteFolder,
                                 const QStringList &palettes)
{
    m_sprite = &sprite;
    m_frame = frame;
    m_paletteFolder = paletteFolder;
    m_game->setCurrentIndex(static_cast<int>(sprite.Game));
    m_palette->clear();
    m_palette->addItems(palettes);
    // Filling an empty combo box selects its first item. The -1 takes that back, so Refresh asks
    // for a palette instead of converting to whichever comes first.
    m_palette->setCurrentIndex(-1);
    Refresh();
}

void TFrmConvertPalette::SetTarget(TGame game, const QString &paletteName)
{
    m_game->setCurrentIndex(static_cast<int>(game));
    // findText gives -1 for a name that isn't in the list. TargetPaletteName is then empty and
    // Refresh leaves the Convert button disabled.
    m_palette->setCurrentIndex(m_palette->findText(paletteName));
    Refresh();
}

TGame TFrmConvertPalette::TargetGame() const
{
    // A box without a selection has index -1, which is no TGame; it is raised to 0, the first
    // game.
    return static_cast<TGame>(std::max(m_game->currentIndex(), 0));
}

QString TFrmConvertPalette::TargetPaletteName() const
{
    return m_palette->currentIndex() < 0 ? QString() : m_palette->currentText();
}

TPalette TFrmConvertPalette::TargetPalette() const
{
    if (TargetPaletteName().isEmpty())
        throw ESpriteError("No target palette chosen.");
    TPalette palette{};
    ReadListedPalette(ToLibraryPath(m_paletteFolder), ToLibraryPath(TargetPaletteName()), palette);
    return palette;
}

// Prepare must have run, since m_sprite is dereferenced here. ESpriteError from TargetPalette, for
// instance when no palette is chosen, passes through to the caller.
TSHP TFrmConvertPalette::Converted(TRepaletteReport *report) const
{
    // RepaletteSprite changes the sprite it is given, so it works on a copy; the window's sprite
    // stays as it is if the user cancels.
    TSHP sprite = *m_sprite;
    TRepaletteReport result = RepaletteSprite(sprite, TargetPalette(), TargetGame());
    if (report)
        *report = std::move(result);
    return sprite;
}

QString TFrmConvertPalette::ReportText(const TRepaletteReport &report)
{
    QStringList lines;
    int used = 0, changed = 0;
    // Map[i] is the new index of old index i. Only used indices count: with 0, 5 and 9 used and
    // only Map[5] = 12 differing from its own index, the line reads "1 of 3 used", whatever the
    // map holds for unused ones.
    for (size_t i = 0; i < report.Map.size(); ++i) {
        used += report.Used[i] ? 1 : 0;
        changed += report.Used[i] && report.Map[i] != static_cast<uint8_t>(i) ? 1 : 0;
    }
    lines << QStringLiteral("Changed indices: %1 of %2 used").arg(changed).arg(used);
    if (report.Merged.empty()) {
        lines << QStringLiteral("Merged indices: none");
    } else {
        lines << QStringLiteral("Merged indices:");
        for (const TRepaletteReport::TMerge &merge : report.Merged)
            lines << QStringLiteral("  %1 -> %2").arg(IndexList(merge.Sources)).arg(merge.Target);
    }
    // A negative index means that no colour had an error, so there is no index to name.
    if (report.LargestErrorIndex < 0)
        lines << QStringLiteral("Largest colour error: 0 (every colour matched exactly)");
    else
        lines << QStringLiteral("Largest colour error: %1 (index %2)")
                     .arg(report.LargestError, 0, 'f', 4)
                     .arg(report.LargestErrorIndex);
    lines << QStringLiteral("Poor matches (OKLab distance over %1): %2")
                 .arg(PoorMatchDistance)
                 .arg(report.PoorMatches.empty() ? QStringLiteral("none") : IndexList(report.PoorMatches));
    return lines.join(QLatin1Char('\n'));
}

QString TFrmConvertPalette::ShownReport() const
{
    return m_report->toPlainText();
}

QImage TFrmConvertPalette::BeforeImage() const
{
    return m_before->Image();
}

QImage TFrmConvertPalette::AfterImage() const
{
    return m_after->Image();
}

void TFrmConvertPalette::Refresh()
{
    // The button comes back on only after the conversion and the report have both succeeded; each
    // early return and the catch leave it off. Clearing the views keeps an old After picture from
    // standing beside a new error.
    m_ok->setEnabled(false);
    m_before->ClearImage();
    m_after->ClearImage();
    if (!m_sprite)
        return;
    // Drawn before the palette is checked, so the Before picture appears as soon as a sprite is
    // set.
    m_before->SetImage(FrameImageOf(*m_sprite, m_frame, m_paletteFolder));
    if (TargetPaletteName().isEmpty()) {
        m_report->setPlainText(QStringLiteral("Choose the target palette."));
        return;
    }
    try {
        TRepaletteReport report;
        // The whole sprite is converted although one frame is shown, because the report covers the
        // sprite. The result is dropped afterwards; a caller gets its own by calling Converted
        // again.
        const TSHP converted = Converted(&report);
        m_after->SetImage(FrameImageOf(converted, m_frame, m_paletteFolder));
        m_report->setPlainText(ReportText(report));
        m_ok->setEnabled(true);
    } catch (const ESpriteError &e) {
        // The error text takes the place of the report, and the After view stays empty.
        m_report->setPlainText(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace korvane::viewer
