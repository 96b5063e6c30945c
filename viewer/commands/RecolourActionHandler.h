// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

namespace korvane {
class TRenderer;
}

namespace korvane::viewer {

class TDocument;
class TFrmColourSwitcher;
class TMainActions;
class TMainDialogs;

// The "Colour Switcher" command: the dialog chooses a scheme, the document
// recolours its sprite as the step "Recolour" of the history, and every view
// redraws as the document announces the new pixels. The dialog (made once
// with the window) previews with the view's renderer. The action runs behind
// the error boundary.
class TRecolourActionHandler : public QObject {
    Q_OBJECT
public:
    TRecolourActionHandler(TDocument &document, TMainDialogs &dialogs, TRenderer &renderer,
                           TFrmColourSwitcher &colourSwitcher, TMainActions &actions, QObject *parent = nullptr);

    // Shows the Colour Switcher for the sprite on screen; after "Ok" every
    // frame is recoloured through the chosen scheme. "Cancel" leaves
    // everything as it was. EAssertionFailed "No SHP Exists.... try again
    // once you have loaded one..." (unit "FormMain") without a sprite (the
    // button is disabled until one is loaded).
    void ColourSwitchButtonClick();

private:
    TDocument &m_document;
    TMainDialogs &m_dialogs;
    TRenderer &m_renderer;
    TFrmColourSwitcher &m_colourSwitcher;
};

} // namespace korvane::viewer
