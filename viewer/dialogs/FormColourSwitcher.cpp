// SPDX-License-Identifier: MIT
// The Colour Switcher: its controls, the showing, the list and its selection,
// and the closing buttons. Previews, thumbnails and the animation are in
// FormColourSwitcherPreview.cpp.
#include "FormColourSwitcher.h"

#include "CSchemeFiles.h"
#include "ComboRows.h"
#include "Document.h"
#include "Errors.h"
#include "FramePlayer.h"
#include "Icons.h"
#include "ImageView.h"
#include "QtHelpers.h"
#include "STrackBar.h"
#include "SchemeListView.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace korvane::viewer {

namespace {

// Builds the dialog's fixed layout, prepares it for a showing, and turns the selected list row
// into two palettes, previews and a chosen scheme. A showing runs SetSprite, then FormShow, then
// the modal loop, the order RunColourSwitcher keeps, because FormShow reads the used colours,
// palette and frame count from the borrowed sprite. Row k of the list is entry k of m_schemes and
// of m_thumbnails, so filtering hides rows instead of removing them. A new selection, by the user
// or by FormShow, recomputes the palettes, copies the scheme and redraws through TrackBarChange.
TImageView *Image(const char *name, TImageView::TMode mode, const QRect &geometry, QWidget *parent)
{
    auto *image = new TImageView(mode, parent);
    image->setObjectName(QLatin1String(name));
    image->setGeometry(geometry);
    return image;
}

QPushButton *Button(const char *name, const QString &icon, const QString &caption, const QRect &geometry,
                    QWidget *parent)
{
    auto *button = new QPushButton(Icons::Named(icon), caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

} // namespace

TFrmColourSwitcher::TFrmColourSwitcher(std::string schemeFolder, QWidget *parent)
    : QDialog(parent), m_schemeFolder(std::move(schemeFolder))
{
    setObjectName(QStringLiteral("FrmColourSwitcher"));
    setWindowTitle(QStringLiteral("Colour Switcher"));
    setModal(true);
    setFixedSize(656, 510);
    CreateControls();
    CreateAnimationControls();

    // FormCreate: the categories, "All" selected.
    for (const char *caption : SchemeCategories)
        CategoryCombo->addItem(QString::fromLatin1(caption));
    // The index goes to SchemeVisible as the category, so the order of SchemeCategories matters.
    // The handler is connected only afterwards, so filling the combo box does not filter the list.
    CategoryCombo->setCurrentIndex(0);
    connect(CategoryCombo, &QComboBox::currentIndexChanged, this, [this] { CategoryComboChange(); });
}

TFrmColourSwitcher::~TFrmColourSwitcher() = default;

void TFrmColourSwitcher::SetSprite(const TSHP *sprite, const TRenderer *drawnLike)
{
    m_sprite = sprite;
    const TRenderer defaults;
    const TRenderer &like = drawnLike ? *drawnLike : defaults;
    // Each renderer is replaced whole, so nothing set for an earlier sprite, such as its palette
    // override, carries over; ImageThroughPalette sets the override again at each draw. A null
    // sprite takes the same path, which is how RunColourSwitcher ends the borrowing.
    for (TRenderer *renderer : {&m_beforeRenderer, &m_afterRenderer, &m_thumbnailRenderer}) {
        *renderer = TRenderer(sprite, like.PixelMemoryLimit());
        renderer->SetAmbient(like.Ambient());
        renderer->SetTransparentShadows(like.TransparentShadows());
        renderer->SetIsoPaletteSource(like.IsoPaletteSource());
    }
}

void TFrmColourSwitcher::CreateControls()
{
    CategoryCombo = new QComboBox(this);
    CategoryCombo->setObjectName(QStringLiteral("CategoryCombo"));
    CategoryCombo->setEditable(false);
    ShowScrollingRows(*CategoryCombo, 8);
    // The height follows the widget style. The list starts at y 40, so a hint of up to 24 pixels
    // (16 + 24 = 40) stays clear of it.
    CategoryCombo->setGeometry(8, 16, 233, CategoryCombo->sizeHint().height());

    m_model = new TSchemeListModel(m_schemes, this);
    SchemeSHPList = new TSchemeListView(this);
    SchemeSHPList->setObjectName(QStringLiteral("SchemeSHPList"));
    SchemeSHPList->setGeometry(8, 40, 233, 425);
    SchemeSHPList->setViewMode(QListView::IconMode);
    SchemeSHPList->setMovement(QListView::Static);
    SchemeSHPList->setResizeMode(QListView::Adjust);
    SchemeSHPList->setWrapping(true);
    SchemeSHPList->setUniformItemSizes(true);
    SchemeSHPList->setSpacing(0);
    SchemeSHPList->setGridSize(QSize(TSchemeThumbnailDelegate::CellWidth, TSchemeThumbnailDelegate::CellHeight));
    SchemeSHPList->setSelectionMode(QAbstractItemView::SingleSelection);
    SchemeSHPList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SchemeSHPList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Background and text are set as a pair: under a dark theme, changing the background alone
    // could leave light text on light grey.
    QPalette listPalette = SchemeSHPList->palette();
    listPalette.setColor(QPalette::Base, QColor(233, 233, 233));
    listPalette.setColor(QPalette::Text, Qt::black);
    SchemeSHPList->setPalette(listPalette);
    // The delegate gets a callback instead of pictures, so a thumbnail is rendered when it is
    // first asked for. The captured dialog outlives the delegate, which belongs to the list, a
    // child of the dialog.
    SchemeSHPList->setItemDelegate(
        new TSchemeThumbnailDelegate([this](int k) { return SchemeSHPListItemImage(k); }, SchemeSHPList));
    // Must come before the connection below: setModel gives the view a new selection model, and a
    // connection to the earlier one would miss its changes.
    SchemeSHPList->setModel(m_model);
    connect(SchemeSHPList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { SchemeSHPListItemSelectionsChanged(); });

    // Each 192-pixel image sits at (1, 1) in a 194-pixel panel, which leaves one pixel on every
    // side for the border.
    PalettePanel = SunkenPanel(this, QStringLiteral("PalettePanel"), QRect(249, 16, 194, 194));
    PaletteImg = Image("PaletteImg", TImageView::TMode::Unscaled, QRect(1, 1, 192, 192), PalettePanel);
    PalettePanel2 = SunkenPanel(this, QStringLiteral("PalettePanel2"), QRect(249, 216, 194, 194));
    PaletteImgNew = Image("PaletteImgNew", TImageView::TMode::Unscaled, QRect(1, 1, 192, 192), PalettePanel2);

    // Qt paints every widget double-buffered, so the animated previews never flicker.
    PrevPanel = new QFrame(this);
    PrevPanel->setObjectName(QStringLiteral("PrevPanel"));
    PrevPanel->setGeometry(456, 16, 190, 394);
    PreviewImage = Image("PreviewImage", TImageView::TMode::Fit, QRect(0, 0, 190, 190), PrevPanel);
    PreviewImageNew = Image("PreviewImageNew", TImageView::TMode::Fit, QRect(0, 200, 190, 190), PrevPanel);

    FrameLabel = new QLabel(QStringLiteral("0/0"), this);
    FrameLabel->setObjectName(QStringLiteral("FrameLabel"));
    FrameLabel->setAlignment(Qt::AlignCenter);
    FrameLabel->setGeometry(456, 416, 193, 17);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 472, 641, 2);

    OkButton = Button("OkButton", QStringLiteral("ok"), QStringLiteral("Ok"), QRect(496, 480, 73, 25), this);
    OkButton->setEnabled(false); // QIcon draws its disabled (greyed) form by itself
    CancelButton =
        Button("CancelButton", QStringLiteral("cancel"), QStringLiteral("Cancel"), QRect(576, 480, 73, 25), this);
    connect(OkButton, &QPushButton::clicked, this, &TFrmColourSwitcher::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TFrmColourSwitcher::CancelButtonClick);
}

// --- showing ---------------------------------------------------------------------

void TFrmColourSwitcher::FormShow()
{
    m_accepted = false;
    OkButton->setEnabled(false);
    // Needed before RefreshListVisibility, which tests the schemes against these colours.
    m_usedColours = m_sprite ? m_sprite->UsedColours(-1) : std::array<uint8_t, 256>{};
    if (m_sprite)
        m_oldPalette = m_newPalette = m_sprite->Palette;

    const int frames = m_sprite ? m_sprite->AnimationFrameCount(true) : 0;
    // Changing the range or the value can emit valueChanged. The guard keeps TrackBarChange from
    // drawing previews before a scheme is selected. With 12 frames the range is 0 to 11; with
    // none, max(0, -1) keeps it at 0 to 0.
    m_frameGuard = true;
    TrackBar->setMinimum(0);
    TrackBar->setMaximum(std::max(0, frames - 1));
    TrackBar->setValue(0);
    m_frameGuard = false;

    if (m_schemes.empty())
        LoadSchemeList();
    // Sized to match m_schemes after any loading, so that one index serves both. Emptying every
    // slot also drops the pictures of the sprite shown before.
    m_thumbnails.assign(m_schemes.size(), std::nullopt);

    SchemeSHPList->setUpdatesEnabled(false);
    m_model->Reset();
    RefreshListVisibility();
    SchemeSHPList->setUpdatesEnabled(true);

    // Takes the lowest row that is not hidden: with rows 0 and 1 hidden, row 2 is selected. If
    // every row is hidden, nothing is selected here and Ok stays disabled.
    for (int k = 0; k < static_cast<int>(m_schemes.size()); ++k)
        if (SchemeListed(k)) {
            SelectScheme(k);
            break;
        }
    // Closing stops the player but leaves the buttons alone, so a checked Play button resumes the
    // animation here, even when no scheme could be selected.
    if (PlayButton->isChecked())
        AnimatePlayer->Play();
}

void TFrmColourSwitcher::LoadSchemeList()
{
    m_loadWarning.clear();
    try {
        // Damage that LoadSchemes only counts gives a warning and keeps what it loaded; an
        // exception leads to the folder scan below. Both end in the same warning text.
        const TSchemeBankCount bank = LoadSchemes(m_schemeFolder, m_schemes);
        if (bank.Damaged())
            m_loadWarning = QString::fromStdString(
                SchemeBankWarning(WithTrailingSeparator(m_schemeFolder) + SchemeBankFileName, bank));
    } catch (const ESpriteError &e) {
        // An unreadable bank: the scheme files may still be there.
        m_loadWarning = ErrorText(e);
        ScanSchemeFolder(m_schemeFolder, m_schemes);
    }
    if (!m_loadWarning.isEmpty()) {
        emit SchemeWarning(m_loadWarning);
        m_warningPending = true; // shown over the dialog when it appears
    }
}

void TFrmColourSwitcher::ShowSchemeWarning(const QString &text)
{
    QMessageBox::warning(this, windowTitle(), text);
}

void TFrmColourSwitcher::RefreshListVisibility()
{
    const int category = CategoryCombo->currentIndex();
    // Hiding keeps row numbers equal to scheme indices, which SelectedScheme, SelectScheme and the
    // thumbnail cache rely on.
    for (int k = 0; k < static_cast<int>(m_schemes.size()); ++k)
        SchemeSHPList->setRowHidden(k, !SchemeVisible(m_schemes[static_cast<size_t>(k)], category, m_usedColours));
}

void TFrmColourSwitcher::showEvent(QShowEvent *event)
{
    // Moved before the base handler, which positions a dialog itself only when it has not been
    // moved yet.
    CentreOverParent();
    QDialog::showEvent(event);
    if (m_warningPending) {
        // The text is captured by value, and with the dialog as context the call is dropped if the
        // dialog is destroyed first.
        m_warningPending = false;
        // Once the dialog is on the screen, so that the box comes over it.
        QTimer::singleShot(0, this, [this, text = m_loadWarning] { ShowSchemeWarning(text); });
    }
}

void TFrmColourSwitcher::CentreOverParent()
{
    // The parent may be a nested widget, so its top-level window is used. For a window at (100,
    // 100) of 1000 x 800 the centre is (599, 499), and a 656 x 510 frame goes to (271, 244).
    if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->frameGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

// --- the list ----------------------------------------------------------------------

void TFrmColourSwitcher::CategoryComboChange()
{
    // Updates are held back so that hiding many rows ends in one repaint.
    SchemeSHPList->setUpdatesEnabled(false);
    RefreshListVisibility();
    SchemeSHPList->setUpdatesEnabled(true);
}

bool TFrmColourSwitcher::SchemeListed(int k) const
{
    return k >= 0 && k < m_model->rowCount() && !SchemeSHPList->isRowHidden(k);
}

int TFrmColourSwitcher::SelectedScheme() const
{
    // The list allows a single selection, so the first index is the only one, and its row is the
    // scheme index.
    const QModelIndexList selected = SchemeSHPList->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TFrmColourSwitcher::SelectScheme(int k)
{
    // Sets the current item along with the selection, so arrow keys continue from this row. The
    // selection change then runs SchemeSHPListItemSelectionsChanged; a row already selected emits
    // none.
    SchemeSHPList->selectionModel()->setCurrentIndex(m_model->index(k), QItemSelectionModel::ClearAndSelect);
}

void TFrmColourSwitcher::SchemeSHPListItemSelectionsChanged()
{
    const int k = SelectedScheme();
    // Also reached when the selection is cleared. Ok is enabled only while there is both a scheme
    // and a sprite to apply it to.
    if (k < 0 || !m_sprite) {
        OkButton->setEnabled(false);
        return;
    }
    const TCScheme &scheme = m_schemes[static_cast<size_t>(k)];
    m_oldPalette = m_sprite->Palette;
    m_newPalette = SchemePalette(m_oldPalette, scheme);
    DrawSchemePalette(PaletteImg, m_oldPalette, scheme);
    DrawSchemePalette(PaletteImgNew, m_newPalette, scheme);
    if (PlayButton->isChecked())
        AnimatePlayer->Play();
    OkButton->setEnabled(true);
    // A copy, so the choice does not depend on the list or the selection after the dialog has
    // closed.
    m_chosenScheme = scheme;
    // Comes last because it draws both previews through the palettes set above, at the frame the
    // track bar already shows.
    TrackBarChange();
}

// --- closing -------------------------------------------------------------------------

void TFrmColourSwitcher::OkButtonClick()
{
    m_accepted = true;
    accept();
}

void TFrmColourSwitcher::CancelButtonClick()
{
    reject();
}

void TFrmColourSwitcher::done(int result)
{
    // Ok, Cancel, Escape and the window's close button all arrive here, so the player cannot tick
    // on behind a closed dialog.
    AnimatePlayer->Stop();
    QDialog::done(result);
}

bool RunColourSwitcher(TFrmColourSwitcher &dialog, TDocument &document, TRenderer &view,
                       const std::function<void(TFrmColourSwitcher &)> &exec)
{
    const TSHP *sprite = document.Sprite();
    if (!sprite)
        return false;
    dialog.SetSprite(sprite, &view);
    // The sprite is only borrowed for the showing, whatever way it ends.
    struct TBorrow {
        TFrmColourSwitcher &Dialog;
        // Runs on every return and also when FormShow or exec throws, so the dialog, which is kept
        // between showings, holds no pointer to a sprite that may be gone later.
        ~TBorrow() { Dialog.SetSprite(nullptr); }
    } borrow{dialog};
    dialog.FormShow();
    if (exec)
        exec(dialog);
    else
        dialog.exec();
    if (!dialog.Accepted())
        return false;
    document.Recolour(dialog.ChosenScheme());
    // Comes after the recolouring, since pictures drawn earlier show the old pixels.
    view.InvalidateFrames();
    return true;
}

} // namespace korvane::viewer
