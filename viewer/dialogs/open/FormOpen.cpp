// SPDX-License-Identifier: MIT
#include "FormOpen.h"

#include "ArchivePath.h"
#include "Errors.h"
#include "Icons.h"
#include "Mix.h"
#include "NaturalOrder.h"
#include "SHP.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QShortcut>

#include <utility>

namespace korvane::viewer {

namespace {

// Browses folders and game archives alike as lists of items and previews the sprite selected in
// them. A change of place passes through OpenFolder, which normalises and checks the path, to
// FillFileList, which reads the entries before it touches the view. m_currentFolder says where the
// dialog is and m_listedFolder what the rows show; while they are equal nothing is read again, and
// clearing the second forces a new read. A selected row gives m_selectedPath, which stays set only
// if the preview could load the file and which double-click and TakeSelectedSprite rely on.
// Handlers that may throw run inside Guarded, so an error ends in a message and not in Qt's event
// loop.
const QString Parent = QStringLiteral("..");
const QString Root = QStringLiteral("/");

QImage FolderPicture(const char *name)
{
    return Icons::Named(QString::fromLatin1(name)).pixmap(64, 64).toImage();
}

// How an archive entry without a name is listed: its ID and its type.
QString TypeCaption(TMixEntryType type)
{
    switch (type) {
    case TMixEntryType::ShpTD:
        return QStringLiteral("TD sprite");
    case TMixEntryType::ShpTS:
        return QStringLiteral("TS sprite");
    case TMixEntryType::Archive:
        return QStringLiteral("archive");
    case TMixEntryType::NameList:
        return QStringLiteral("name list");
    default:
        return QString::fromLatin1(MixEntryTypeName(type));
    }
}

} // namespace

// Tests the end of the name only, in any letter case: "RULES.MIX" passes, "rules.mix.bak" does
// not. Whether such a file exists or really holds an archive is not looked at.
bool TFrmOpen::IsArchiveFileName(const QString &name)
{
    for (const char *extension : {".mix", ".mmx", ".yro"})
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    return false;
}

// What exists on disk decides first, so a folder named "x.mix" is no archive location. A path such
// as "/a/tibsun.mix/cache.mix" doesn't exist for the file system, because tibsun.mix is a file
// there, and is left to IsArchivePath.
bool TFrmOpen::IsArchiveLocation(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.isFile() && IsArchiveFileName(info.fileName());
    return IsArchivePath(ToLibraryPath(path));
}

TFrmOpen::TFrmOpen(TDataFolders folders, QWidget *parent) : QDialog(parent), m_folders(std::move(folders))
{
    setObjectName(QStringLiteral("FrmOpen"));
    setWindowTitle(QStringLiteral("Open Dialog"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(InitialSize);

    // The order of the set-up matters: the preview is constructed with the checker, the palette
    // folder and the thumbnail size need the widgets of BuildLayout, and OpenFolder below uses all
    // of them.
    m_checkerBackground = MakeCheckerBackground();
    m_folderPictures = {FolderPicture("folder"), FolderPicture("folder-up"), FolderPicture("archive")};
    BuildLayout();
    Preview->SetPaletteDir(ToLibraryPath(m_folders.PaletteDir));
    m_thumbnails.SetPaletteDir(ToLibraryPath(m_folders.PaletteDir));
    // Thumbnails are kept at the size of the picture in a cell.
    m_thumbnails.SetMaxSize(
        TThumbnailDelegate::ImageRect(QRect(QPoint(0, 0), TThumbnailDelegate::ItemSize), SHPList->fontMetrics())
            .size());
    ConnectHandlers();

    try {
        OpenFolder(m_folders.SHPs);
    } catch (const std::exception &e) {
        // Reported by the caller; the first showing lists the working folder.
        m_startError = QString::fromLocal8Bit(e.what());
        // Only the name is set here and nothing is listed; FormShow does that later inside
        // Guarded, where a second failure is shown to the user.
        m_currentFolder = QDir::currentPath();
    }
}

TFrmOpen::~TFrmOpen() = default;

// The thumbnails and the preview load files separately, so both must be given the same bound.
void TFrmOpen::SetPixelMemoryLimit(uint64_t bytes)
{
    m_thumbnails.SetPixelMemoryLimit(bytes);
    Preview->SetPixelMemoryLimit(bytes);
}

// Gives nothing in two cases: no loadable sprite is selected, or the preview has no sprite to hand
// over for this path. The path must be converted as it was for ShowSprite, since the preview is
// asked by that name. m_selectedPath is left set, so SelectedPath() still works afterwards.
std::optional<TLoadedSprite> TFrmOpen::TakeSelectedSprite()
{
    if (m_selectedPath.isEmpty())
        return std::nullopt;
    std::optional<TLoadResult> loaded = Preview->TakeSprite(ToLibraryPath(m_selectedPath));
    if (!loaded)
        return std::nullopt;
    return TLoadedSprite{m_selectedPath, std::move(*loaded)};
}

// The grid has three columns: the folder bar spans row 0, the preview takes column 0 of rows 1 to
// 3, and the list fills columns 1 and 2 of row 1. Column 1 and row 1 get the stretch, so the list
// grows with the dialog while the preview keeps to the top left.
void TFrmOpen::BuildLayout()
{
    auto *grid = new QGridLayout(this);
    auto *top = new QHBoxLayout;
    UpFolderButton = new QToolButton(this);
    UpFolderButton->setObjectName(QStringLiteral("UpFolderButton"));
    UpFolderButton->setToolTip(QStringLiteral("Up Directory"));
    UpFolderButton->setIcon(Icons::Named(QStringLiteral("folder-up")));
    UpFolderButton->setAutoRaise(true);
    // Stays off until FillFileList finds a ".." item.
    UpFolderButton->setEnabled(false);
    top->addWidget(UpFolderButton);
    ShellComboBox = new TFolderBox(this);
    ShellComboBox->setObjectName(QStringLiteral("ShellComboBox"));
    top->addWidget(ShellComboBox, 1);
    grid->addLayout(top, 0, 0, 1, 3);

    Preview = new TOpenPreviewPanel(m_checkerBackground, this);
    grid->addWidget(Preview, 1, 0, 3, 1, Qt::AlignTop);

    SHPList = new QListView(this);
    SHPList->setObjectName(QStringLiteral("SHPList"));
    // setModel gives the view a new selection model. ConnectHandlers connects to that one, so it
    // has to run after this line, and setting another model later would lose the connection.
    SHPList->setModel(&m_items);
    // The delegate calls back into the dialog for each picture. The list is its parent, so it is
    // deleted with the list.
    SHPList->setItemDelegate(new TThumbnailDelegate(
        [this](QPainter &painter, int row, const QRect &rect) { SHPListItemImageDraw(painter, row, rect); }, SHPList));
    SHPList->setViewMode(QListView::IconMode);
    SHPList->setFlow(QListView::LeftToRight);
    SHPList->setWrapping(true);
    SHPList->setResizeMode(QListView::Adjust);
    SHPList->setMovement(QListView::Static);
    SHPList->setUniformItemSizes(true);
    SHPList->setGridSize(TThumbnailDelegate::CellSize);
    SHPList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Scrolling per pixel makes the scroll bar count in pixels, so the single step below is 20
    // pixels and not 20 rows.
    SHPList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    SHPList->verticalScrollBar()->setSingleStep(20);
    SHPList->setFrameShape(QFrame::NoFrame);
    SHPList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette colours = SHPList->palette();
    // Base and text are set together, so a dark desktop theme can't put light text on this light
    // grey.
    colours.setColor(QPalette::Base, QColor(0xE9, 0xE9, 0xE9));
    colours.setColor(QPalette::Text, Qt::black);
    SHPList->setPalette(colours);
    // Without tracking, move events come only while a button is held, and eventFilter could not
    // give the list the focus as the mouse passes over it.
    SHPList->viewport()->setMouseTracking(true);
    grid->addWidget(SHPList, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    FileNameEdit = new QLineEdit(this);
    FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    // The text is set by code only, from the selection, and its textChanged signal switches Ok.
    FileNameEdit->setReadOnly(true);
    FileNameEdit->setFrame(false);
    grid->addWidget(FileNameEdit, 2, 1);
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setEnabled(false);
    grid->addWidget(OkButton, 2, 2);
    CloseButton = new QPushButton(QStringLiteral("Cancel"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    grid->addWidget(CloseButton, 3, 2);
    // Enter belongs to the list and the folder box, never to a default button.
    for (QPushButton *button : {OkButton, CloseButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void TFrmOpen::ConnectHandlers()
{
    // activated is sent for the user's choice only, so the change ShowFolder makes to the box
    // while a folder is being listed doesn't come back here as a request to open it.
    connect(ShellComboBox, &QComboBox::activated, this,
            [this](int index) { Guarded([&] { ShellComboBoxChange(index); }); });
    connect(ShellComboBox, &TFolderBox::EnterPressed, this, [this] { Guarded([&] { ShellComboBoxKeyPress(); }); });
    connect(UpFolderButton, &QToolButton::clicked, this, [this] { Guarded([&] { UpFolderButtonClick(); }); });
    connect(SHPList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Guarded([&] { SHPListItemSelectionsChanged(); }); });
    connect(SHPList, &QListView::doubleClicked, this, [this] { Guarded([&] { SHPListDblClick(); }); });
    connect(FileNameEdit, &QLineEdit::textChanged, this, [this] { FileNameEditChange(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
    // With the dialog as context the handler runs in the dialog's thread, even when the signal is
    // sent from another one.
    connect(&m_thumbnails, &TThumbnailWorker::Made, this,
            [this](int slot, const TThumbnailResult &result) { ThumbnailMade(slot, result); });
    // A file found not to be a sprite leaves the view once its paint is over.
    connect(
        &m_items, &TOpenListModel::ItemHidden, this,
        [this](int row) {
            // The call is queued, so the list may have been replaced in the meantime. The row is
            // checked again, or a visible item of the new folder could be hidden, or a row past
            // its end read.
            if (row < m_items.Count() && !m_items.Item(row).Visible)
                SHPList->setRowHidden(row, true);
        },
        Qt::QueuedConnection);
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The shortcut is independent of the button, so the button's state is asked here to
            // keep the keys from going up where Up is disabled.
            if (UpFolderButton->isEnabled())
                Guarded([&] { UpFolderButtonClick(); });
        });
    }
    // Key presses arrive at the list itself but mouse moves at its viewport, so eventFilter has to
    // watch both.
    SHPList->installEventFilter(this);
    SHPList->viewport()->installEventFilter(this);
    SHPList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SHPList, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A scroll area reports this position in its viewport's coordinates, which is what indexAt
        // expects and why the viewport maps it to the screen below.
        const QModelIndex index = SHPList->indexAt(at);
        if (QMenu *menu = index.isValid() ? ContextMenuFor(index.row()) : nullptr) {
            menu->exec(SHPList->viewport()->mapToGlobal(at));
            // The menu is a child of the dialog, which outlives many showings; without this each
            // right-click on an archive would leave one more menu behind.
            menu->deleteLater();
        }
    });
}

// Makes a new menu on each call, and the caller has to delete it. A row out of range gives null,
// just as an item that is not an archive does.
QMenu *TFrmOpen::ContextMenuFor(int row)
{
    if (row < 0 || row >= m_items.Count() || m_items.Item(row).Kind != TOpenItemKind::Archive)
        return nullptr;
    const QString path = QDir::cleanPath(PathInFolder(m_items.Item(row).NameInPath()));
    auto *menu = new QMenu(this);
    // The action holds its own copy of the path, so it doesn't depend on the row or the current
    // folder staying as they are while the menu is open.
    menu->addAction(QStringLiteral("Open Archive..."), this, [this, path] { emit OpenArchiveRequested(path); });
    return menu;
}

bool TFrmOpen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SHPList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Guarded([&] { SHPListDblClick(); });
            // The key is used up here, so neither the list nor the dialog acts on Enter a second
            // time.
            return true;
        }
    }
    // The list takes the focus under the mouse, so the wheel and keys act on it.
    if (watched == SHPList->viewport() && event->type() == QEvent::MouseMove && !SHPList->hasFocus())
        SHPList->setFocus(Qt::MouseFocusReason);
    return QDialog::eventFilter(watched, event);
}

// Catches what derives from std::exception and lets anything else through. The template's body
// stands in this file, so only code here can instantiate it.
template <class F> void TFrmOpen::Guarded(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromLocal8Bit(e.what()));
    }
}

void TFrmOpen::ShowErrorMessage(const QString &text)
{
    QMessageBox::critical(this, QStringLiteral("Korvane"), text);
}

// --- showing and closing ---------------------------------------------------------

void TFrmOpen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Going on would rebuild the list and drop the user's selection.
    if (event->spontaneous())
        return;
    FormShow();
    SHPList->setFocus(Qt::OtherFocusReason); // the keys move through the list at once
}

// Forgetting the listed folder makes FillFileList read the disk again, so files added since the
// last showing appear. Guarded keeps a failed read from skipping the lines after it, which clear
// the old selection and turn Ok off in either case.
void TFrmOpen::FormShow()
{
    m_accepted = false;
    m_listedFolder.clear();
    Guarded([&] { FillFileList(); });
    m_selectedPath.clear();
    FileNameEdit->clear();
    OkButton->setEnabled(false);
}

// QDialog's accept and reject both end here, as do Escape and the window's close button, so this
// one place stops the preview's timer however the dialog is closed.
void TFrmOpen::done(int result)
{
    Preview->PreviewTimer().stop();
    QDialog::done(result);
}

void TFrmOpen::OkButtonClick()
{
    // Set before accept(), because handlers of the signals sent during closing may already ask
    // Accepted(). The other ways out leave the false set by FormShow.
    m_accepted = true;
    accept();
}

void TFrmOpen::CloseButtonClick()
{
    reject();
}

// --- browsing ------------------------------------------------------------------------

QString TFrmOpen::PathInFolder(const QString &name) const
{
    // The root already ends in a slash: "/" and "maps" give "/maps", while "/a" and "maps" need
    // one put between them.
    return m_currentFolder.endsWith(QLatin1Char('/')) ? m_currentFolder + name
                                                      : m_currentFolder + QLatin1Char('/') + name;
}

// Compares whole captions, including an added type such as " (archive)". The first match wins, and
// hidden rows are found too.
int TFrmOpen::RowOf(const QString &caption) const
{
    for (int row = 0; row < m_items.Count(); ++row)
        if (m_items.Item(row).Caption == caption)
            return row;
    return -1;
}

void TFrmOpen::OpenFolder(const QString &path)
{
    if (!QDir::isAbsolutePath(path)) {
        // A virtual location has no folder to list.
        ReplaceItems({});
        UpFolderButton->setEnabled(false);
        // m_currentFolder is kept here, so with the old name left in place a return to that folder
        // would count as already listed and the view would stay empty.
        m_listedFolder.clear();
        // Called directly, so that the old name, path and preview go whether or not replacing the
        // items signalled a change of selection.
        SHPListItemSelectionsChanged();
        return;
    }
    // ".." and "." are resolved by name, so a folder reached through a
    // symbolic link keeps the path it was reached by.
    QString normal = QDir::cleanPath(path);
    // Each round cuts one leading "/..": "/../../a" becomes "/../a" and then "/a". From "/.."
    // alone nothing is left, and the root takes its place.
    while (normal.startsWith(QLatin1String("/.."))) // the root is its own parent
        normal = QDir::cleanPath(normal.mid(3).isEmpty() ? Root : normal.mid(3));
    if (!QFileInfo(normal).isDir() && !IsArchiveLocation(normal))
        throw EFileError("Cannot open folder " + ToLibraryPath(QDir::toNativeSeparators(normal)) + ": No such folder");
    const QString previous = m_currentFolder;
    // Set before the listing because ReadFolderEntries and the folder box take the folder from
    // this member; the old value is kept for the handler below.
    m_currentFolder = normal;
    // File names are case-sensitive here, so is the comparison.
    if (m_currentFolder == m_listedFolder)
        return;
    try {
        FillFileList();
    } catch (...) {
        // Entries are read before any row is replaced, so after a failed read the old name matches
        // the old rows again. The rethrown error reaches Guarded or the constructor.
        m_currentFolder = previous; // the folder can't be entered
        throw;
    }
}

void TFrmOpen::FillFileList()
{
    if (m_currentFolder == m_listedFolder)
        return;
    // Read first: a folder that can't be listed leaves the list as it was.
    std::vector<TOpenListItem> entries = ReadFolderEntries();
    m_listedFolder = m_currentFolder;
    ShellComboBox->ShowFolder(m_currentFolder);
    UpFolderButton->setEnabled(false);
    // Painting a cell may request its thumbnail, so no cell is painted until the items and the Up
    // button are settled.
    SHPList->setUpdatesEnabled(false);
    ReplaceItems(std::move(entries)); // releases every thumbnail
    // Up follows from the list itself: ReadFolderEntries leaves ".." out at the root and nowhere
    // else. The kind is compared as well, so only a real parent item counts.
    for (int row = 0; row < m_items.Count(); ++row)
        if (m_items.Item(row).Caption == Parent && m_items.Item(row).Kind == TOpenItemKind::Folder)
            UpFolderButton->setEnabled(true);
    SHPList->setUpdatesEnabled(true);
    // The selection went with the old items.
    SHPListItemSelectionsChanged();
}

void TFrmOpen::ReplaceItems(std::vector<TOpenListItem> items)
{
    // Cancelled before the items change, because thumbnail slots count from 0 in every list: a
    // late result for slot 3 of the old folder would otherwise land on slot 3 of the new one.
    m_thumbnails.Cancel();
    m_items.SetItems(std::move(items));
    // A new folder starts at its top, whatever the last one was scrolled to.
    SHPList->scrollToTop();
    SHPList->verticalScrollBar()->setValue(0);
}

// Lists an archive in the shape of a folder. The path is resolved to a file on disk and, for a
// nested archive, the range inside it; the entries found there are sorted and turned into items.
std::vector<TOpenListItem> TFrmOpen::ReadArchiveEntries() const
{
    const std::string path = ToLibraryPath(m_currentFolder);
    const TArchivePath where = ResolveArchivePath(path);
    const TFileSource source(where.File);
    TMixReadOptions options;
    options.ReadNested = false;     // a nested archive is read when it is entered
    options.VerifyChecksum = false; // the body is not read to list the entries
    TMixArchive archive;
    try {
        // A nested archive is read from its own start and size within the outer file, one that is
        // a file itself up to the end of that file. Only EMixError gets the path added to it;
        // errors from resolving the path or opening the file pass through unchanged.
        archive = ReadMix(source, where.Start, where.InArchive ? where.Size : source.Size(), options);
    } catch (const EMixError &e) {
        throw EFileError("Cannot open the archive " + path + ": " + e.what());
    }
    std::vector<TOpenListItem> items;
    items.reserve(archive.Entries.size() + 1);
    // Present even for an archive lying in the root folder, since an archive has at least the
    // folder around it to go back to.
    items.push_back({TOpenItemKind::Folder, Parent, -1, true});
    // Archives first, as folders come first in a folder; then the sprites,
    // then the rest, each group in natural name order (unnamed entries by ID).
    std::vector<const TMixEntry *> order;
    // The pointers refer to archive.Entries, which must not change size until the items are built.
    order.reserve(archive.Entries.size());
    for (const TMixEntry &e : archive.Entries)
        order.push_back(&e);
    const auto group = [](const TMixEntry *e) {
        return e->Type == TMixEntryType::Archive                                    ? 0
               : e->Type == TMixEntryType::ShpTD || e->Type == TMixEntryType::ShpTS ? 1
                                                                                    : 2;
    };
    // Within a group the named entries come before the unnamed. Names compare naturally, so
    // "unit2.shp" precedes "unit10.shp", and IDs compare by value. Being stable, the sort leaves
    // equal entries in archive order.
    std::stable_sort(order.begin(), order.end(), [&](const TMixEntry *a, const TMixEntry *b) {
        if (group(a) != group(b))
            return group(a) < group(b);
        if (a->Name.empty() != b->Name.empty())
            return !a->Name.empty();
        return a->Name.empty() ? a->Id < b->Id : NaturalLess(a->Name, b->Name);
    });
    // Only sprites take a thumbnail slot, numbered 0, 1, 2 in list order; the others carry -1, for
    // which no thumbnail is requested.
    int imageIndex = 0;
    for (const TMixEntry *e : order) {
        // A name that can't be a path part is listed by it, reached by ID.
        const bool named = !e->Name.empty() && SafeEntryFileName(e->Name) == e->Name;
        const QString id = QString::fromStdString(FormatMixId(e->Id));
        const QString name = named ? QString::fromStdString(e->Name) : id;
        // Needed because an unnamed entry's caption carries a suffix such as " (archive)" and so
        // can't serve as part of a path.
        const QString pathName = named ? QString() : id;
        switch (group(e)) {
        case 0:
            items.push_back(
                {TOpenItemKind::Archive, named ? name : id + QStringLiteral(" (archive)"), -1, true, pathName});
            break;
        case 1:
            items.push_back({TOpenItemKind::SpriteFile,
                             named ? name : id + QStringLiteral(" (") + TypeCaption(e->Type) + QLatin1Char(')'),
                             imageIndex++, true, pathName});
            break;
        default:
            items.push_back({TOpenItemKind::Entry,
                             name + QStringLiteral(" (") + TypeCaption(e->Type) + QLatin1Char(')'), -1, true, id});
            break;
        }
    }
    return items;
}

// Archives go to ReadArchiveEntries. A real folder is gone through twice, first for subfolders and
// sprite files, then for archives, and each group keeps the order ListFolder gave it.
std::vector<TOpenListItem> TFrmOpen::ReadFolderEntries() const
{
    if (IsArchiveLocation(m_currentFolder))
        return ReadArchiveEntries();
    const std::vector<TFolderEntry> entries = ListFolder(ToLibraryPath(m_currentFolder));
    std::vector<TOpenListItem> items;
    items.reserve(entries.size() + 1);
    // The root has no parent, hence no "..".
    if (m_currentFolder != Root)
        items.push_back({TOpenItemKind::Folder, Parent, -1, true});
    int imageIndex = 0;
    for (const TFolderEntry &entry : entries) {
        if (entry.IsFolder) {
            items.push_back({TOpenItemKind::Folder, FromLibraryPath(entry.Name), -1, true});
            continue;
        }
        // The extension runs from the last dot, so "a.b.shp" is tested as ".shp"; a file without a
        // dot is left out.
        const size_t dot = entry.Name.rfind('.');
        if (dot != std::string::npos && IsSHPExtension(entry.Name.substr(dot)))
            items.push_back({TOpenItemKind::SpriteFile, FromLibraryPath(entry.Name), imageIndex++, true});
    }
    // Archives are listed with the folders, after them: they are entered as
    // folders are.
    auto archivesAt = std::find_if(items.begin(), items.end(),
                                   [](const TOpenListItem &item) { return item.Kind != TOpenItemKind::Folder; });
    // Collected apart, since inserting into items one at a time would invalidate archivesAt. With
    // "..", "maps" and "x.shp" listed, the archives go in before "x.shp"; without sprites they go
    // at the end. Slots are stored in the items, so moving rows doesn't disturb them.
    std::vector<TOpenListItem> archives;
    for (const TFolderEntry &entry : entries)
        if (!entry.IsFolder && entry.IsRegularFile && IsArchiveFileName(FromLibraryPath(entry.Name)))
            archives.push_back({TOpenItemKind::Archive, FromLibraryPath(entry.Name), -1, true});
    items.insert(archivesAt, archives.begin(), archives.end());
    return items;
}

// The entry's path may be a virtual location and not a folder, which OpenFolder answers with an
// empty list.
void TFrmOpen::ShellComboBoxChange(int index)
{
    OpenFolder(ShellComboBox->EntryPath(index));
}

void TFrmOpen::ShellComboBoxKeyPress()
{
    const QString text = ShellComboBox->currentText();
    // Half-typed or wrong text is ignored without a message. A relative path has to be stopped
    // here, because OpenFolder would take it for a virtual location and empty the list.
    if (QDir::isAbsolutePath(text) && (QFileInfo(text).isDir() || IsArchiveLocation(QDir::cleanPath(text))))
        OpenFolder(text);
}

void TFrmOpen::UpFolderButtonClick()
{
    // Going up is done on the name: "/a/x.mix/c.mix" gives "/a/x.mix", still an archive location,
    // and the next step gives "/a". A parent that no longer exists is ignored.
    const QString path = QDir::cleanPath(PathInFolder(Parent));
    if (QFileInfo(path).isDir() || IsArchiveLocation(path))
        OpenFolder(path);
}

// --- selection ---------------------------------------------------------------------

void TFrmOpen::SelectRow(int row)
{
    // Both branches go through the selection model, so a changed selection reaches
    // SHPListItemSelectionsChanged just as a click does.
    if (row < 0)
        SHPList->selectionModel()->clearSelection();
    else
        SHPList->selectionModel()->setCurrentIndex(m_items.index(row), QItemSelectionModel::ClearAndSelect);
}

// Keeps the name field, m_selectedPath, the preview and Ok in step with the selected row. Folders,
// archives and other entries count as no selection, since only a sprite can be opened.
void TFrmOpen::SHPListItemSelectionsChanged()
{
    const QModelIndexList selected = SHPList->selectionModel()->selectedIndexes();
    const int row = selected.isEmpty() ? -1 : selected.constFirst().row();
    if (row < 0 || m_items.Item(row).Kind != TOpenItemKind::SpriteFile) {
        FileNameEdit->clear();
        m_selectedPath.clear();
        Preview->ClearPreview();
        return;
    }
    const QString caption = m_items.Item(row).Caption;
    // The path is built from NameInPath and not from the caption, because the two differ for
    // unnamed archive entries.
    m_selectedPath = PathInFolder(m_items.Item(row).NameInPath());
    FileNameEdit->setText(caption);
    if (!Preview->ShowSprite(ToLibraryPath(m_selectedPath))) {
        // A file that can't be loaded can't be opened either: its error is in
        // the preview label.
        m_selectedPath.clear();
        // Setting the name above may have enabled Ok through textChanged, so it is turned off
        // again here. The name stays visible beside the error.
        OkButton->setEnabled(false);
        return;
    }
    // Setting a text that is already shown sends no textChanged, so after a good load Ok is
    // brought up to date by a direct call.
    FileNameEditChange();
}

void TFrmOpen::SHPListDblClick()
{
    const QModelIndexList selected = SHPList->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const TOpenListItem &item = m_items.Item(selected.constFirst().row());
    if (item.Kind == TOpenItemKind::SpriteFile) {
        // An empty path means the selected sprite could not be loaded, and the dialog then stays
        // open.
        if (!m_selectedPath.isEmpty())
            OkButtonClick();
        return;
    }
    if (item.Kind == TOpenItemKind::Entry)
        return;
    // For ".." this gives the parent: "/a/b/.." becomes "/a". The path is made first because
    // OpenFolder replaces the items, after which item must not be used.
    const QString path = QDir::cleanPath(PathInFolder(item.NameInPath()));
    if (QFileInfo(path).isDir() || IsArchiveLocation(path))
        OpenFolder(path);
}

// Looks at the text only; a name whose file failed to load is handled by
// SHPListItemSelectionsChanged, which turns Ok off after this has run.
void TFrmOpen::FileNameEditChange()
{
    OkButton->setEnabled(!FileNameEdit->text().isEmpty());
}

} // namespace korvane::viewer
