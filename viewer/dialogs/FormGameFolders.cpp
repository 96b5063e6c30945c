// SPDX-License-Identifier: MIT
#include "FormGameFolders.h"

#include "DataFolders.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::viewer {

namespace {

// Lets the user name a folder for each game and shows which folder is in use for it. The edits,
// the status labels, TGameFolders and the array of choices share one index, the game number from 0
// to GameCount - 1. The dialog itself only edits and shows text; the free functions at the end
// choose the folders, put them in use and save them, and the choice they return is what ShowChoice
// takes. This constant is the source name handed to ChooseGameFolders with the named folders.
constexpr const char *SettingSource = "Game Folders setting";

} // namespace

TFrmGameFolders::TFrmGameFolders(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmGameFolders"));
    setWindowTitle(QStringLiteral("Game Folders"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("The folders of the games' own files (their archives, e.g. "
                                            "~/.config/openra/Content/ts). Palettes are looked up there first, "
                                            "then in the data folder. Leave a game empty to look in the usual "
                                            "places. Nothing is ever written into a game folder."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *grid = new QGridLayout;
    // Each game takes two grid rows: the name, edit and button in row g * 2, the status below them
    // across the last two columns. Game 2 has rows 4 and 5.
    for (int g = 0; g < GameCount; ++g) {
        grid->addWidget(new QLabel(QString::fromLatin1(GameShortNames[g]), this), g * 2, 0);
        Edits[g] = new QLineEdit(this);
        Edits[g]->setObjectName(QStringLiteral("GameFolder%1").arg(QString::fromLatin1(GameShortNames[g])));
        Edits[g]->setMinimumWidth(360);
        grid->addWidget(Edits[g], g * 2, 1);
        auto *browse = new QPushButton(QStringLiteral("Browse..."), this);
        // g is captured by value, because the loop is long over when the button is clicked.
        connect(browse, &QPushButton::clicked, this, [this, g] { Browse(g); });
        grid->addWidget(browse, g * 2, 2);
        m_status[g] = new QLabel(this);
        m_status[g]->setWordWrap(true);
        m_status[g]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(m_status[g], g * 2 + 1, 1, 1, 2);
    }
    layout->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Fills the edits only; the status lines keep their text until ShowChoice is called.
void TFrmGameFolders::SetFolders(const TGameFolders &folders)
{
    for (int g = 0; g < GameCount; ++g)
        Edits[g]->setText(FromLibraryPath(folders.Folder[g]));
}

TGameFolders TFrmGameFolders::Folders() const
{
    TGameFolders folders;
    // Trimmed, so an edit holding only spaces counts as a game left empty.
    for (int g = 0; g < GameCount; ++g)
        folders.Folder[g] = ToLibraryPath(Edits[g]->text().trimmed());
    return folders;
}

void TFrmGameFolders::ShowChoice(const std::array<TGameFolderChoice, GameCount> &choice)
{
    for (int g = 0; g < GameCount; ++g) {
        // Both values go into one arg call, so a folder name that contains "%2" isn't mistaken for
        // the place of the source. The messages follow on lines of their own, whether or not a
        // folder was found.
        QString text = choice[g].Folder.empty()
                           ? QStringLiteral("In use: none")
                           : QStringLiteral("In use: %1 (%2)")
                                 .arg(FromLibraryPath(choice[g].Folder), QString::fromStdString(choice[g].Source));
        for (const std::string &message : choice[g].Messages)
            text += QStringLiteral("\n") + QString::fromStdString(message);
        m_status[g]->setText(text);
    }
}

QString TFrmGameFolders::StatusText(int game) const
{
    // at() throws std::out_of_range for a bad number; a negative one becomes a huge size_t and is
    // caught the same way.
    return m_status.at(static_cast<size_t>(game))->text();
}

void TFrmGameFolders::Browse(int game)
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("%1 Game Folder").arg(QString::fromLatin1(GameShortNames[game])), Edits[game]->text());
    // A cancelled dialog returns an empty string, and the edit then keeps its text.
    if (!folder.isEmpty())
        Edits[game]->setText(folder);
}

std::array<TGameFolderChoice, GameCount> UseGameFolders(const TGameFolders &named)
{
    std::array<TGameFolderChoice, GameCount> choice =
        ChooseGameFolders(named, SettingSource, GameFolderPlacesOfProcess());
    SetGameFoldersInUse(FoldersOf(choice));
    return choice;
}

// Uses the same path expression as SaveAndUseGameFolders, so it reads what that function writes.
TGameFolders SavedGameFolders()
{
    return ReadGameFoldersSetting(GameFoldersSettingPath(GameFolderPlacesOfProcess()));
}

std::array<TGameFolderChoice, GameCount> SaveAndUseGameFolders(const TGameFolders &folders)
{
    std::array<TGameFolderChoice, GameCount> choice = UseGameFolders(folders);
    // Writes the folders as named, not the ones found, so an empty entry stays empty and is
    // searched for again next time. If this throws, the choice is in use but isn't returned.
    WriteGameFoldersSetting(GameFoldersSettingPath(GameFolderPlacesOfProcess()), folders);
    return choice;
}

} // namespace korvane::viewer
