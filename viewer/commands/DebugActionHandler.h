// SPDX-License-Identifier: MIT
#pragma once

#include "DataFolders.h"
#include "Report.h"

#include <QObject>

namespace korvane::viewer {

class TFileActionHandler;
class TMainActions;
class TMainDialogs;

// The Debug menu: the header reports of the SHPs folder and the two palette
// chart test sprites. A test sprite enters the document through the file
// handler (the save question first, then a step of the history). Each
// action runs behind the error boundary.
class TDebugActionHandler : public QObject {
    Q_OBJECT
public:
    TDebugActionHandler(TMainDialogs &dialogs, TDataFolders folders, TFileActionHandler &files, TMainActions &actions,
                        QObject *parent = nullptr);

    // Writes the header report of the SHPs folder beside the program
    // (RunDebugFolderReport) under a wait cursor and shows its closing
    // message, or the message naming a program folder that can't be written.
    // A sprite that can't be loaded raises its error: no report is written.
    void ReportSHPsFolder(TReportFrames frames);
    // Puts the palette chart of frameCount frames (MakePaletteTestSprite) on
    // screen as an unsaved TS unit, under a wait cursor, as the step "Make
    // Test Sprite". Asks the save question first.
    void ShowTestSprite(int frameCount);

private:
    TMainDialogs &m_dialogs;
    TDataFolders m_folders;
    TFileActionHandler &m_files;
};

} // namespace korvane::viewer
