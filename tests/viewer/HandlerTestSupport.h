// SPDX-License-Identifier: MIT
// What a command handler runs on without a main window: a document, fake
// dialogs that answer without a screen, the menu actions on a bare window
// and the renderer and player a view would hand over. A test makes the
// handler it tests over these.
#pragma once

#include "Document.h"
#include "FramePlayer.h"
#include "MainActions.h"
#include "ViewerTestSupport.h"

#include "DisplaySettings.h"
#include "Load.h"
#include "Render.h"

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

    TDataFolders Folders;
    D Dialogs;
    TDocument Document;
    QMainWindow Window; // the parent of the actions and of the handler's dialogs
    TMainActions Actions{&Window};
    TRenderer Renderer;
    TFramePlayer Player;
};
using THandlerFixture = THandlerFixtureOf<TFakeDialogs>;
