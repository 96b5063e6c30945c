// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace korvane {
class TRenderer;
}

namespace korvane::viewer {

class TDocument;
class TFramePlayer;
class TMainActions;
class TMainDialogs;

// File > Export: Sprite Map, Animated GIF… and PNG Frames…. The work is the
// library's (SpriteMap.h, Animation.h, FrameFiles.h); the handler asks for
// the name through TMainDialogs (in the folder dialogFolder gives) and hands
// over what the view shows: the sprite as the renderer draws it now, the
// document's "Draw Shadows" toggle and the player's animation speed. The
// sprite and the window stay as they are. Each action runs behind the error
// boundary.
class TExportActionHandler : public QObject {
    Q_OBJECT
public:
    TExportActionHandler(TDocument &document, TMainDialogs &dialogs, TRenderer &renderer, const TFramePlayer &player,
                         std::function<QString()> dialogFolder, TMainActions &actions, QObject *parent = nullptr);

    // File > Export > Sprite Map: the sprite's frames as one 8-bit picture.
    // A sprite without frames or canvas area is refused (ESpriteError) before
    // the save dialog shows; otherwise the picture is written under the name
    // chosen with its extension replaced by SpriteMapSuffix.
    void ExportSpriteMap();
    // File > Export > Animated GIF…: asks for a ".gif" name (preset: the
    // sprite's name) and writes the animation the window plays
    // (SaveAnimatedGIF with the view's renderer): the frames as drawn now,
    // over their shadows while "Draw Shadows" is down, at the animation speed
    // chosen, unscaled. A sprite without frames or area is refused before the
    // question.
    void ExportAnimatedGIF();
    // File > Export > PNG Frames…: asks for a name and a kind and writes every
    // frame as <name>_00000.png, ... (SaveFramePNGs with the view's
    // renderer): as drawn now (over its shadow while "Draw Shadows" is down)
    // or as palette PNGs.
    void ExportPNGFrames();

signals:
    // A name was chosen in one of the save dialogs (the next file dialog
    // may start in its folder).
    void fileChosen(const QString &path);

private:
    // The name the save dialogs are preset with: the sprite file's base name.
    QString PresetName() const;

    TDocument &m_document;
    TMainDialogs &m_dialogs;
    TRenderer &m_renderer;
    const TFramePlayer &m_player;
    std::function<QString()> m_dialogFolder;
};

} // namespace korvane::viewer
