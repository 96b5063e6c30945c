// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class QPoint;

namespace korvane::viewer {

class TDocument;
class TFrameView;
class TLeftPanel;
class TMainActions;
class TMainDialogs;

// The commands of the frame view: Original Size, Zoom In and Out, the
// display toggles (Draw Background, Draw Shadows, Transparent Shadows,
// Palette Overlay), Play, Stop and the frame steps, the animation speed menu
// of the frame slider, the side colour menu of the swatch and the level
// background menu. The toggles are copied into the document (view state,
// never on the undo stack) before their commands run; everything else is a
// call of the TFrameView. The actions follow the view: Zoom In and Out its
// zoom limits, Play and Stop its running state, the speed menu its
// interval. Every command runs behind the error boundary of dialogs.
class TViewActionHandler : public QObject {
    Q_OBJECT
public:
    // backgrounds: the folder of the level background pictures (*.png),
    // listed once into the background menu.
    TViewActionHandler(TDocument &document, TMainDialogs &dialogs, TFrameView &view, TMainActions &actions,
                       TLeftPanel &panel, const QString &backgrounds, QObject *parent = nullptr);

    // The background menu: one item per picture of the folder, by name, with
    // the icon of its game (BackgroundIconIndex).
    void BuildBackgroundMenu(const QString &folder);
    // The image-list entry of a background menu item's caption.
    static int BackgroundIconIndex(const QString &caption);
    // Side colour menu: 0 "None", 1 to 8 the presets, 9 "Custom" (asks for a
    // colour starting from the renderer's RemapColour; a cancel, or the
    // colour the renderer already has, changes nothing).
    void SideColourMenuItemClick(int value);
    // Mouse down on the side colour swatch: the left and the right button
    // open the side colour menu at globalPos.
    void SideColPanelMouseDown(Qt::MouseButton button, const QPoint &globalPos);
    // Copies the View toggles into the document.
    void SyncDisplayOptions();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ConnectActions();
    void FollowView();
    template <class F> void Guarded(F &&f);

    TDocument &m_document;
    TMainDialogs &m_dialogs;
    TFrameView &m_view;
    TMainActions &m_actions;
    TLeftPanel &m_panel;
    QObject *m_sideColPanel = nullptr; // the side colour swatch, whose clicks are watched
};

} // namespace korvane::viewer
