// SPDX-License-Identifier: MIT
// The window's data folders come from the library's lookup, and the user's
// data folder is the one Qt names for an application called "korvane".
#include "DataFolder.h"
#include "DataFolders.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvane::viewer;

// Checks that the viewer takes its program folder from the library's lookup, and that the library
// and Qt arrive at the same user data folder. The second test runs once with XDG_DATA_HOME unset
// and once with it set. It changes the environment and application names of the whole process,
// takes both answers, puts the old values back and only then compares.
class DataFoldersTests : public QObject {
    Q_OBJECT

private slots:
    void OfApplicationIsTheLibrarysDataFolder()
    {
        const TDataFolders folders = TDataFolders::OfApplication();
        QCOMPARE(folders.ProgramDir, FromLibraryPath(korvane::DataFolderOfProcess().Path));
        QCOMPARE(folders.PaletteDir, folders.ProgramDir + QStringLiteral("palette/"));
    }

    void UserFolderIsQtsAppDataLocation_data()
    {
        QTest::addColumn<bool>("xdgSet");
        QTest::newRow("home") << false;
        QTest::newRow("XDG_DATA_HOME") << true;
    }

    void UserFolderIsQtsAppDataLocation()
    {
        QFETCH(bool, xdgSet);
        QTemporaryDir home;
        const QByteArray savedHome = qgetenv("HOME"), savedXdg = qgetenv("XDG_DATA_HOME");
        const QString savedName = QCoreApplication::applicationName();
        const QString savedOrganisation = QCoreApplication::organizationName();
        qputenv("HOME", QFile::encodeName(home.path()));
        if (xdgSet)
            qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("xdg"))));
        else
            qunsetenv("XDG_DATA_HOME");
        QCoreApplication::setApplicationName(QStringLiteral("korvane"));
        // Qt puts the organisation between the base folder and the application name, so it must be
        // empty for the path to end in "korvane".
        QCoreApplication::setOrganizationName(QString());

        // Qt returns the folder without a closing slash, while the library's path ends in one.
        const QString qt = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/');
        const std::string ours = korvane::UserDataFolder(korvane::DataFolderPlacesOfProcess());

        // Restored before the comparison, because a failing QCOMPARE returns from the function at
        // once and would leave the changed values to later tests.
        QCoreApplication::setApplicationName(savedName);
        QCoreApplication::setOrganizationName(savedOrganisation);
        qputenv("HOME", savedHome);
        // A null array means the variable was unset, which differs from set but empty.
        if (savedXdg.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedXdg);
        QCOMPARE(FromLibraryPath(ours), qt);
    }
};

QTEST_GUILESS_MAIN(DataFoldersTests)
#include "DataFoldersTests.moc"
