// SPDX-License-Identifier: MIT
// The main window's display options: the palette panel's entry points, the
// side colour with its menu, the luminosity slider and the shadow toggles.
#include "FormMain.h"

#include "LeftPanel.h"
#include "MainActions.h"
#include "PalettePanel.h"

namespace korvane::viewer {

const std::array<TRGB, 9> TFrmMain::SideColourPresets = {
    TRGB{},                   // 0: "None" has no colour
    RGBTriple(245, 214, 120), // Gold
    RGBTriple(255, 0, 0),     // Red
    RGBTriple(12, 56, 233),   // Blue
    RGBTriple(0, 200, 0),     // Green
    RGBTriple(255, 128, 0),   // Orange
    RGBTriple(166, 202, 240), // Sky Blue
    RGBTriple(255, 0, 255),   // Pink
    RGBTriple(128, 0, 128),   // Purple
};

namespace {

constexpr int SideColourNone = 0;
constexpr int SideColourRed = 2;
constexpr int SideColourCustom = 9;

} // namespace

// --- palette panel ---------------------------------------------------------------

int TFrmMain::OverlayMode() const
{
    return m_palettePanel->OverlayMode();
}

int TFrmMain::PrimaryIndex() const
{
    return m_palettePanel->PrimaryIndex();
}

int TFrmMain::SecondaryIndex() const
{
    return m_palettePanel->SecondaryIndex();
}

void TFrmMain::DrawPaletteImage()
{
    m_palettePanel->DrawPaletteImage();
}

void TFrmMain::UpdateColourPanels()
{
    m_palettePanel->UpdateColourPanels();
}

void TFrmMain::DrawPaletteOverlay()
{
    m_palettePanel->DrawPaletteOverlay();
}

void TFrmMain::OverlayMenuItemClick(int mode)
{
    m_palettePanel->SetOverlayMode(mode);
}

// --- side colour ---------------------------------------------------------------------

void TFrmMain::ApplySideColour(bool on, uint32_t colour)
{
    if (!CurrentSprite())
        return;
    m_renderer.SetRemapEnabled(on);
    if (on) {
        m_renderer.SetRemapColour(colour);
        TLeftPanel::SetSwatchColour(m_leftPanel->SideColPanel, QColor::fromRgb(OpaqueColour(colour)));
    } else {
        // The renderer's RemapColour keeps its value for the next "Custom".
        TLeftPanel::SetSwatchColour(m_leftPanel->SideColPanel, QColor());
    }
    if (m_updating)
        return;
    // Also while the animation runs: the change shows at once.
    ShowFrame(CurrentFrame());
    m_document->NotifyColoursChanged();
}

void TFrmMain::SideColourMenuItemClick(int value)
{
    if (!CurrentSprite())
        return;
    if (value == SideColourNone) {
        ApplySideColour(false, RGBToColour(SideColourPresets[SideColourRed]));
    } else if (value >= 1 && value < static_cast<int>(SideColourPresets.size())) {
        ApplySideColour(true, RGBToColour(SideColourPresets[static_cast<size_t>(value)]));
    } else if (value == SideColourCustom) {
        const uint32_t current = RGBToColour(m_renderer.RemapColour());
        const std::optional<uint32_t> chosen = m_dialogs->AskColour(current);
        // The colour the sprite already has changes nothing, not even a side
        // colour that is off.
        if (!chosen || (*chosen & 0xFFFFFFu) == current)
            return;
        ApplySideColour(true, *chosen & 0xFFFFFFu);
    }
}

void TFrmMain::SideColPanelMouseDown(Qt::MouseButton button, const QPoint &globalPos)
{
    if (button == Qt::LeftButton || button == Qt::RightButton)
        m_actions->SideColourMenu->popup(globalPos);
}

// --- luminosity ------------------------------------------------------------------------

void TFrmMain::AmbientBarChange()
{
    if (m_updating || !CurrentSprite())
        return;
    m_renderer.SetAmbient(static_cast<int16_t>(m_leftPanel->AmbientBar->value()));
    m_document->NotifyColoursChanged();
    ShowFrame(CurrentFrame());
}

void TFrmMain::AmbientResetButtonClick()
{
    // The slider's change handler does the rest (nothing when already at 0).
    m_leftPanel->AmbientBar->setValue(0);
}

// --- shadows ---------------------------------------------------------------------------

void TFrmMain::TransparentShadowsClick()
{
    if (!CurrentSprite())
        return;
    m_renderer.SetTransparentShadows(m_document->Display().TransparentShadows);
    if (!Playing())
        ShowFrame(CurrentFrame());
}

void TFrmMain::DrawShadowsClick()
{
    // ShowFrame and the animation read the toggle.
    if (!Playing())
        ShowFrame(CurrentFrame());
}

} // namespace korvane::viewer
