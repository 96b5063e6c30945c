// SPDX-License-Identifier: MIT
#include "RecolourActionHandler.h"

#include "Document.h"
#include "Errors.h"
#include "FormColourSwitcher.h"
#include "MainActions.h"
#include "MainDialogs.h"

namespace korvane::viewer {

// Runs the Colour Switcher command: the action's trigger passes through Guarded to the click
// method, which hands the shared dialog, document and renderer to RunColourSwitcher. The handler
// keeps references only, so these objects must outlive it.
TRecolourActionHandler::TRecolourActionHandler(TDocument &document, TMainDialogs &dialogs, TRenderer &renderer,
                                               TFrmColourSwitcher &colourSwitcher, TMainActions &actions,
                                               QObject *parent)
    : QObject(parent), m_document(document), m_dialogs(dialogs), m_renderer(renderer), m_colourSwitcher(colourSwitcher)
{
    connect(actions.ColourSwitcher, &QAction::triggered, this,
            [this] { Guarded(m_dialogs, [this] { ColourSwitchButtonClick(); }); });
}

void TRecolourActionHandler::ColourSwitchButtonClick()
{
    if (!m_document.Sprite())
        throw EAssertionFailed("No SHP Exists.... try again once you have loaded one...", "FormMain");
    // The callback leaves showing the dialog to m_dialogs, so a replacement there can answer
    // without a window.
    RunColourSwitcher(m_colourSwitcher, m_document, m_renderer,
                      [this](TFrmColourSwitcher &dialog) { m_dialogs.ExecColourSwitcher(dialog); });
}

} // namespace korvane::viewer
