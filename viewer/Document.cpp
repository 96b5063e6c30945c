// SPDX-License-Identifier: MIT
#include "Document.h"

namespace korvane::viewer {

TDocument::TDocument(QObject *parent) : QObject(parent) {}

TDocument::~TDocument() = default;

void TDocument::ReplaceSprite(TSHP sprite, TSpriteFile file)
{
    // All the state is in place before the signal goes out, so a handler that reads the document
    // back never sees the new sprite with the old file record or frame.
    m_sprite = std::move(sprite);
    m_file = std::move(file);
    m_frame = 0;
    m_zoomLevel = 0;
    emit spriteReplaced(Sprite());
}

void TDocument::SetFrame(int frame)
{
    // This also ends the loop when a handler sets the same frame again.
    if (frame == m_frame)
        return;
    const int previous = m_frame;
    // Stored before the signal: going from 2 to 5 emits (5, 2) while Frame() already returns 5.
    m_frame = frame;
    emit frameChanged(frame, previous);
}

void TDocument::SetZoomLevel(int level)
{
    if (level == m_zoomLevel)
        return;
    m_zoomLevel = level;
    emit zoomChanged(level);
}

void TDocument::SetDisplay(const TDisplayOptions &display)
{
    if (display == m_display)
        return;
    m_display = display;
    emit displayChanged();
}

bool DrawnWithIsoPalette(const TSHP &sprite, int frame)
{
    const TSpriteType type = sprite.SpriteType;
    return frame == 3 && (type == stBuildingIsoSnow || type == stBuildingIsoTemperate || type == stBuildingIsoUrban);
}

void TDocument::NotifyColoursChanged()
{
    emit coloursChanged();
}

} // namespace korvane::viewer
