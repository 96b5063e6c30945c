// SPDX-License-Identifier: MIT
#include "FolderBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QStorageInfo>
#include <QStyledItemDelegate>

#include "GameData.h"
#include "SHP.h"

#include <algorithm>

namespace korvane::viewer {

// Fills an editable combo box with a flattened folder tree and completes the paths typed into it.
// ShowFolder gathers the mounted volumes, has EntriesFor put the rows in order, and stores each
// row's path and level under PathRole and LevelRole. The delegate reads the level back to indent
// the row, while EntryPath reads the path. Typing takes another route: UpdateCompletions refills
// the completer's model from those stored paths and from folders read from the disk, so the
// entries offered are those of the last ShowFolder call.
const QString TFolderBox::ComputerCaption = QStringLiteral("Computer");

namespace {

constexpr int IndentStep = 12;

// Draws the drop-down rows indented by their level, as a tree.
class TIndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shifted = option;
        // Only the left edge moves, so the row still ends at the right border; a level 2 row
        // starts 24 pixels in.
        shifted.rect.adjust(index.data(TFolderBox::LevelRole).toInt() * IndentStep, 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
};

// folder lies on (or is) the volume whose root is root.
bool OnVolume(const QString &folder, const QString &root)
{
    // This root is itself the separator: the general test below would look for "//" and miss
    // "/usr".
    if (root == QLatin1String("/"))
        return folder.startsWith(QLatin1Char('/'));
    // The added slash keeps "/mnt/data2" from counting as a folder on "/mnt/data".
    return folder == root || folder.startsWith(root + QLatin1Char('/'));
}

} // namespace

TFolderBox::TFolderBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // Otherwise Enter would add the typed text as a row that has no path or level stored.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The view doesn't take ownership of a delegate set on it, so the view is also made its
    // parent.
    view()->setItemDelegate(new TIndentDelegate(view()));
    // The entries and the folders of the path typed are offered in a list
    // below the field as the user types, never written into it: an inline
    // completion would make Enter go to the longer path instead of the
    // folder typed. Folder names are case-sensitive, and so is the match.
    // The list is filled as the text is edited, before the completer
    // filters it (QLineEdit tells textEdited first).
    m_completions = new QStringListModel(this);
    auto *paths = new QCompleter(m_completions, this);
    paths->setCompletionMode(QCompleter::PopupCompletion);
    paths->setCaseSensitivity(Qt::CaseSensitive);
    paths->setMaxVisibleItems(8);
    setCompleter(paths);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TFolderBox::UpdateCompletions);
    connect(lineEdit(), &QLineEdit::returnPressed, this, &TFolderBox::EnterPressed);
}

QStringList TFolderBox::FolderCompletions(const QString &typed)
{
    const qsizetype slash = typed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    // "/usr/lo" splits into "/usr/" and "lo". After a trailing slash the rest is empty, which each
    // name starts with, so all the folders listed are offered.
    const QString parent = typed.left(slash + 1); // "/" or "/usr/" ...
    const QString rest = typed.mid(slash + 1);
    QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot;
    if (rest.startsWith(QLatin1Char('.')))
        filters |= QDir::Hidden;
    QStringList folders;
    for (const QString &name : QDir(parent).entryList(filters, QDir::Name))
        if (name.startsWith(rest, Qt::CaseSensitive))
            folders << parent + name;
    return folders;
}

QStringList TFolderBox::Completions(const QString &text) const
{
    QStringList offered;
    for (int i = 0; i < count(); ++i) {
        const QString path = EntryPath(i);
        // One folder can have several rows, such as the home folder and its place below a volume,
        // but is offered once. "Computer" has no path to complete to.
        if (!path.isEmpty() && path.startsWith(text, Qt::CaseSensitive) && !offered.contains(path))
            offered << path;
    }
    for (const QString &folder : FolderCompletions(text))
        if (!offered.contains(folder))
            offered << folder;
    return offered;
}

void TFolderBox::UpdateCompletions(const QString &text)
{
    m_completions->setStringList(Completions(text));
}

// Works on its arguments alone, without reading the disk. Rows come out in display order, a parent
// before its children, since the level is all that shows the nesting.
std::vector<TFolderBox::TEntry> TFolderBox::EntriesFor(const QString &folder, const QString &home, QStringList volumes,
                                                       const std::vector<TEntry> &games)
{
    std::vector<TEntry> entries;
    entries.push_back({home, home, 0, false});
    entries.insert(entries.end(), games.begin(), games.end());
    entries.push_back({ComputerCaption, QString(), 0, false});
    std::sort(volumes.begin(), volumes.end());
    // A root mounted over twice would otherwise get two rows, each with the whole branch below it.
    volumes.removeDuplicates();
    // The volume that holds the folder is the one with the longest root.
    QString holder;
    for (const QString &root : volumes)
        if (OnVolume(folder, root) && root.size() > holder.size())
            holder = root;
    for (const QString &root : volumes) {
        entries.push_back({root, root, 1, true});
        if (root != holder || folder == root)
            continue;
        // With root "/mnt/data" and folder "/mnt/data/maps/ts" the rest is "maps/ts", giving
        // "/mnt/data/maps" at level 2 and "/mnt/data/maps/ts" at level 3.
        const QString rest = folder.mid(root == QLatin1String("/") ? 1 : root.size() + 1);
        // Starts empty for "/" so that the first part becomes "/usr", not "//usr".
        QString path = root == QLatin1String("/") ? QString() : root;
        int level = 2;
        for (const QString &part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            path += QLatin1Char('/') + part;
            entries.push_back({path, path, level++, false});
        }
    }
    return entries;
}

std::vector<TFolderBox::TEntry> TFolderBox::GameEntries()
{
    std::vector<TEntry> entries;
    const TGameFolders folders = GameFoldersInUse();
    // The index is shared: GameShortNames must list the games in the same order as the folders.
    for (size_t game = 0; game < folders.Folder.size(); ++game) {
        const QString path = QDir::cleanPath(QString::fromStdString(folders.Folder[game]));
        if (folders.Folder[game].empty() || !QFileInfo(path).isDir())
            continue;
        entries.push_back({QStringLiteral("%1 game").arg(QLatin1String(GameShortNames[game])),
                           QFileInfo(path).absoluteFilePath(), 0, false});
    }
    return entries;
}

void TFolderBox::ShowFolder(const QString &folder)
{
    QStringList volumes;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            volumes << volume.rootPath();
    // Gives any absolute folder a volume to hang its branch on, even when the root isn't among
    // those reported ready.
    if (!volumes.contains(QStringLiteral("/")))
        volumes << QStringLiteral("/");

    // Clearing and refilling would otherwise signal index and text changes as if the user had
    // picked a row.
    const QSignalBlocker quiet(this);
    clear();
    const QFileIconProvider icons;
    int current = -1;
    for (const TEntry &entry : EntriesFor(folder, QDir::homePath(), volumes, GameEntries())) {
        QIcon icon = entry.Path.isEmpty() ? icons.icon(QFileIconProvider::Computer)
                     : entry.Volume       ? icons.icon(QFileIconProvider::Drive)
                                          : icons.icon(QFileInfo(entry.Path));
        if (icon.isNull())
            icon = icons.icon(QFileIconProvider::Folder);
        addItem(icon, entry.Caption);
        // The path is kept apart from the caption because the two differ for game entries and
        // "Computer".
        setItemData(count() - 1, entry.Path, PathRole);
        setItemData(count() - 1, entry.Level, LevelRole);
        if (entry.Path == folder)
            current = count() - 1; // the deepest entry of that path
    }
    setCurrentIndex(current);
    // Must come last: setting the index puts the row's caption, such as "TS game", into the field,
    // or empties it when no row matched.
    setEditText(folder);
}

QString TFolderBox::EntryPath(int index) const
{
    // The range check lets a caller pass the current index as it is, -1 included.
    return index < 0 || index >= count() ? QString() : itemData(index, PathRole).toString();
}

int TFolderBox::ComputerIndex() const
{
    for (int i = 0; i < count(); ++i)
        if (itemText(i) == ComputerCaption && EntryPath(i).isEmpty())
            return i;
    return -1;
}

} // namespace korvane::viewer
