// SPDX-License-Identifier: MIT
// What a command handler runs on without a main window: a document, fake
// dialogs that answer without a screen, the menu actions on a bare window
// and the renderer and player a view would hand over. A test makes the
// handler it tests over these.
#pragma once

#include "Document.h"
#include "FileActionHandler.h"
#include "FormImport_SpriteMap.h"
#include "FormOpen.h"
#include "FormSaveOptions.h"
#include "FramePlayer.h"
#include "MainActions.h"
#include "ViewerTestSupport.h"

#include "DisplaySettings.h"
#include "Load.h"
#include "Render.h"

#include <QAction>
#include <QMainWindow>
#include <QString>

// Dialogs (D) first, so that a handler made after the fixture can ask
// through them; the renderer follows the document's sprite, which keeps its
// address from one change to the next.
template <class D> class THandlerFixtureOf {
public:
    explicit THandlerFixtureOf(const TDataFolders &folders) : Folders(folders)
    {
        Renderer.SetIsoPaletteSource(IsoPalettesIn(ToLibraryPath(folders.PaletteDir)));
        QObject::connect(&Document, &TDocument::spriteReplaced, &Window,
                         [this] { Renderer.SetSprite(Document.Sprite()); });
    }

    // Reads the file at path into the document as an opened file: its name,
    // layout and warnings recorded, unmodified.
    void Open(const QString &path)
    {
        const std::string file = ToLibraryPath(path);
        TLoadResult loaded = LoadFromFile(file);
        TSpriteFile record;
        record.FileName = file;
        record.Format = loaded.Format;
        record.FromFile = true;
        record.Warnings = std::move(loaded.Warnings);
        Document.ReplaceSprite(std::move(loaded.Sprite), std::move(record));
    }

    // Runs an action as its menu item would: the window enables the actions
    // that need a sprite, so the fixture does that here; the handler's
    // connection runs the command behind the error boundary.
    static void Trigger(QAction *action)
    {
        action->setEnabled(true);
        action->trigger();
    }

    TDataFolders Folders;
    D Dialogs;
    TDocument Document;
    QMainWindow Window; // the parent of the actions and of the handler's dialogs
    TMainActions Actions{&Window};
    TRenderer Renderer;
    TFramePlayer Player;
};
using THandlerFixture = THandlerFixtureOf<TFakeDialogs>;

// The same with File's handler over the dialogs it is made with (the open
// dialog, Save Options and the sprite map import, children of the bare
// window, unshown), for the commands that open, save or import.
template <class D> class TFileHandlerFixtureOf : public THandlerFixtureOf<D> {
public:
    explicit TFileHandlerFixtureOf(const TDataFolders &folders)
        : THandlerFixtureOf<D>(folders), OpenDialog(*new TFrmOpen(folders, &this->Window)),
          SaveOptions(*new TFrmSaveOptions(&this->Window)), ImportSpriteMap(*new TFrmImport_SpriteMap(&this->Window)),
          Files(this->Document, this->Dialogs, folders, OpenDialog, SaveOptions, ImportSpriteMap, this->Actions)
    {
        SaveOptions.OpenFolder = folders.ProgramDir;
    }

    TFrmOpen &OpenDialog;
    TFrmSaveOptions &SaveOptions;
    TFrmImport_SpriteMap &ImportSpriteMap;
    TFileActionHandler Files;
};
using TFileHandlerFixture = TFileHandlerFixtureOf<TFakeDialogs>;
