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
    if (!RunColourSwitcher(*m_colourSwitcher, *m_document, m_renderer,
                           [this](TFrmColourSwitcher &) { ExecColourSwitcher(); }))
        return; // the sprite is as it was
    // New pixel indices, the same palette: the frame, the palette grid and
    // its overlay show them.
    m_document->NotifyColoursChanged();
    ShowFrame(CurrentFrame());
    UpdateTitle();
}

void TFrmMain::ExecColourSwitcher()
{
    m_colourSwitcher->exec();
}

} // namespace korvane::viewer
