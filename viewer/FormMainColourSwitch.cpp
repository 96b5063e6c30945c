// SPDX-License-Identifier: MIT
// The main window's "Colour Switcher" command: the dialog chooses a scheme,
// the library recolours the sprite on screen.
#include "FormColourSwitcher.h"
#include "FormMain.h"

#include "Errors.h"

namespace korvane::viewer {

void TFrmMain::ColourSwitchButtonClick()
{
    if (!CurrentSprite())
        throw EAssertionFailed("No SHP Exists.... try again once you have loaded one...", "FormMain");
    // The recolour is a step of the document's history; the window redraws
    // when the document tells it of the new pixels.
    RunColourSwitcher(*m_colourSwitcher, *m_document, m_renderer,
                      [this](TFrmColourSwitcher &) { ExecColourSwitcher(); });
}

void TFrmMain::ExecColourSwitcher()
{
    m_colourSwitcher->exec();
}

} // namespace korvane::viewer
