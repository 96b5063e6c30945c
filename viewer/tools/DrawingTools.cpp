// SPDX-License-Identifier: MIT
#include "DrawingTools.h"

#include "Document.h"
#include "DrawCommand.h"
#include "DrawingOverlay.h"
#include "FrameImage.h"
#include "ImageView.h"
#include "NearestColour.h"
#include "PalettePanel.h"
#include "Render.h"
#include "ViewArea.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUndoStack>

#include <cmath>
#include <cstring>
#include <functional>

namespace korvane::viewer {

namespace {

// The clipboard format that marks indices this program copied; its value
// names the copy, whose indices the tools keep.
const QString ClipFormat = QStringLiteral("application/x-korvane-clip");
// How faint the previous frame shows under the onion skin.
constexpr double OnionOpacity = 0.35;
// The smallest zoom factor the pixel grid shows at.
constexpr int GridZoomFactor = 4;

QString StepName(TTool tool)
{
    switch (tool) {
    case TTool::Pencil:
        return QStringLiteral("Pencil");
    case TTool::Eraser:
        return QStringLiteral("Eraser");
    case TTool::Line:
        return QStringLiteral("Line");
    case TTool::Rectangle:
        return QStringLiteral("Rectangle");
    case TTool::Fill:
        return QStringLiteral("Fill");
    case TTool::Eyedropper:
    case TTool::Selection:
        break;
    }
    return {};
}

// A picture of clip in the palette's colours, index 0 transparent: what
// other programs get from a copy.
QImage ClipImage(const TBitmap8 &clip, const TPalette &palette)
{
    QImage image(clip.Width, clip.Height, QImage::Format_ARGB32);
    for (int y = 0; y < clip.Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < clip.Width; ++x) {
            const uint8_t index = clip.Row(y)[x];
            const TRGB &c = palette[index];
            line[x] = index == 0 ? qRgba(0, 0, 0, 0) : qRgb(c.R, c.G, c.B);
        }
    }
    return image;
}

// A picture from the clipboard as palette indices.
TBitmap8 ClipFromImage(const QImage &picture, const TPalette &palette)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const auto rowBytes = static_cast<size_t>(rgba.width()) * 4;
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(pixels.data() + rowBytes * static_cast<size_t>(y), rgba.constScanLine(y), rowBytes);
    return IndicesFromRGBA(pixels, rgba.width(), rgba.height(), palette);
}

std::vector<TCanvasPoint> DabbedLine(TCanvasPoint a, TCanvasPoint b, int size)
{
    std::vector<TCanvasPoint> pixels;
    for (const TCanvasPoint p : LinePoints(a, b)) {
        const TCanvasRect dab = DabRect(p, size);
        for (int y = dab.Y; y < dab.Y + dab.Height; ++y)
            for (int x = dab.X; x < dab.X + dab.Width; ++x)
                pixels.push_back({x, y});
    }
    return pixels;
}

} // namespace

TDrawingTools::TDrawingTools(TDocument &document, TRenderer &renderer, TViewArea &view, TPalettePanel &palette,
                             QObject *parent)
    : QObject(parent), m_document(document), m_renderer(renderer), m_view(view), m_palette(palette),
      m_actions(new TDrawingActions(this))
{
    TImageView *image = view.SHPImage();
    m_overlay = new TDrawingOverlay(image);
    m_onion = new TImageView(TImageView::TMode::Stretch, image->parentWidget());
    m_onion->setObjectName(QStringLiteral("OnionSkin"));
    m_onion->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_onion->hide();
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("PixelStatus"));
    m_status->setMinimumWidth(300);
    image->setMouseTracking(true);
    m_image = image;
    image->installEventFilter(this);

    connect(&document, &TDocument::spriteReplaced, this, &TDrawingTools::SpriteReplaced);
    for (auto signal : {&TDocument::lookChanged, &TDocument::coloursChanged, &TDocument::displayChanged})
        connect(&document, signal, this, &TDrawingTools::Refresh);
    connect(&document, &TDocument::pixelsChanged, this, &TDrawingTools::Refresh);
    connect(&document, &TDocument::frameChanged, this, &TDrawingTools::Refresh);
    // Under the pointer lies another pixel now; the next move tells which.
    connect(&document, &TDocument::zoomChanged, this, [this] { m_pointer.reset(); });
    connect(&document, &TDocument::zoomChanged, this, &TDrawingTools::Refresh);

    TDrawingActions &a = *m_actions;
    const auto on = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler); });
    };
    on(a.Copy, [this] { CopySelection(); });
    on(a.Cut, [this] { CutSelection(); });
    on(a.Paste, [this] { PasteClipboard(); });
    on(a.Delete, [this] { DeleteSelection(); });
    on(a.OnionSkin, [this] { Refresh(); });
    on(a.PixelGrid, [this] { Refresh(); });
    // A new tool drops what the old one was dragging.
    connect(a.ToolGroup, &QActionGroup::triggered, this, [this] {
        m_drag.reset();
        m_overlay->SetPreview({}, {});
        m_overlay->SetFloating({}, {});
    });
}

template <class F> void TDrawingTools::Guarded(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        emit failed(QString::fromLocal8Bit(e.what()));
    }
}

bool TDrawingTools::HasFrames() const
{
    const TSHP *sprite = m_document.Sprite();
    return sprite && sprite->FrameCount() > 0 && m_document.Frame() < sprite->FrameCount();
}

void TDrawingTools::SetSelection(TCanvasRect rect)
{
    const TSHP *sprite = m_document.Sprite();
    m_selection = sprite ? rect.Intersected({0, 0, sprite->Width, sprite->Height}) : TCanvasRect{};
    m_overlay->SetSelection(m_selection);
}

TCanvasPoint TDrawingTools::CanvasPointAt(const QPoint &pos) const
{
    const TSHP *sprite = m_document.Sprite();
    const QRect picture = m_view.SHPImage()->PictureRect();
    if (!sprite || picture.isEmpty())
        return {};
    // Floor division: a point left of or above the picture is a negative pixel.
    const auto at = [](int offset, int canvas, int shown) {
        return static_cast<int>(std::floor(double(offset) * canvas / shown));
    };
    return {at(pos.x() - picture.x(), sprite->Width, picture.width()),
            at(pos.y() - picture.y(), sprite->Height, picture.height())};
}

void TDrawingTools::Push(const QString &name, int frame, std::function<void(TFramePainter &)> paint, int stroke)
{
    m_document.UndoStack().push(new TDrawCommand(m_document, name, frame, std::move(paint), stroke));
}

// --- the mouse -------------------------------------------------------------------------------

void TDrawingTools::Press(Qt::MouseButton button, TCanvasPoint p, Qt::KeyboardModifiers modifiers)
{
    if (!HasFrames() || m_drag || (button != Qt::LeftButton && button != Qt::RightButton))
        return;
    const TTool tool = Tool();
    if (tool == TTool::Eyedropper)
        return; // the palette panel picks on the view's own mouse-down
    TDrag drag;
    drag.Tool = tool;
    drag.Frame = m_document.Frame();
    drag.Index = static_cast<uint8_t>(button == Qt::LeftButton ? m_palette.PrimaryIndex() : m_palette.SecondaryIndex());
    if (tool == TTool::Eraser)
        drag.Index = 0;
    drag.Start = drag.Last = p;
    const int size = m_actions->BrushSize();
    const uint8_t index = drag.Index;
    switch (tool) {
    case TTool::Pencil:
    case TTool::Eraser:
        drag.Stroke = ++m_strokes;
        m_drag = drag;
        Push(
            StepName(tool), drag.Frame, [=](TFramePainter &painter) { painter.Dab(p, size, index); }, drag.Stroke);
        return;
    case TTool::Fill:
        Push(StepName(tool), drag.Frame, [=](TFramePainter &painter) { painter.FloodFill(p, index); });
        return;
    case TTool::Selection:
        drag.MovesSelection = m_selection.Contains(p.X, p.Y);
        if (drag.MovesSelection)
            drag.Floating = SelectionPicture();
        m_drag = drag;
        ShowPreview(p, modifiers);
        return;
    case TTool::Line:
    case TTool::Rectangle:
        m_drag = drag;
        ShowPreview(p, modifiers);
        return;
    case TTool::Eyedropper:
        return;
    }
}

void TDrawingTools::Drag(TCanvasPoint p, Qt::KeyboardModifiers modifiers)
{
    if (!m_drag || p == m_drag->Last)
        return;
    const TDrag &drag = *m_drag;
    if (drag.Tool == TTool::Pencil || drag.Tool == TTool::Eraser) {
        const int size = m_actions->BrushSize();
        const uint8_t index = drag.Index;
        const TCanvasPoint from = drag.Last;
        m_drag->Last = p;
        Push(
            StepName(drag.Tool), drag.Frame, [=](TFramePainter &painter) { painter.Line(from, p, size, index); },
            drag.Stroke);
        return;
    }
    m_drag->Last = p;
    ShowPreview(p, modifiers);
}

void TDrawingTools::Release(TCanvasPoint p, Qt::KeyboardModifiers modifiers)
{
    if (!m_drag)
        return;
    Drag(p, modifiers);
    const TDrag drag = *m_drag;
    m_drag.reset();
    m_overlay->SetPreview({}, {});
    m_overlay->SetFloating({}, {});
    const int size = m_actions->BrushSize();
    const uint8_t index = drag.Index;
    const TCanvasPoint start = drag.Start;
    switch (drag.Tool) {
    case TTool::Line:
        Push(StepName(drag.Tool), drag.Frame, [=](TFramePainter &painter) { painter.Line(start, p, size, index); });
        return;
    case TTool::Rectangle: {
        const bool filled = modifiers.testFlag(Qt::ShiftModifier);
        Push(StepName(drag.Tool), drag.Frame,
             [=](TFramePainter &painter) { painter.Rectangle(start, p, filled, index); });
        return;
    }
    case TTool::Selection:
        if (drag.MovesSelection) {
            const int dx = p.X - start.X, dy = p.Y - start.Y;
            const TCanvasRect from = m_selection;
            if (dx != 0 || dy != 0)
                Push(QStringLiteral("Move"), drag.Frame, [=](TFramePainter &painter) { painter.Move(from, dx, dy); });
            SetSelection({from.X + dx, from.Y + dy, from.Width, from.Height});
        } else {
            // A click without a drag selects nothing.
            SetSelection(p == start ? TCanvasRect{} : TCanvasRect::FromCorners(start, p));
        }
        return;
    case TTool::Pencil:
    case TTool::Eraser:
    case TTool::Fill:
    case TTool::Eyedropper:
        return;
    }
}

QColor TDrawingTools::PreviewColour(uint8_t index) const
{
    const uint8_t paint = PaintIndex(*m_document.Sprite(), m_document.Frame(), index);
    if (paint == 0)
        return QColor(255, 255, 255, 128); // where the eraser would clear
    const TRGB c = m_palette.CurrentRenderPalette()[paint];
    return QColor(c.R, c.G, c.B);
}

void TDrawingTools::ShowPreview(TCanvasPoint p, Qt::KeyboardModifiers modifiers)
{
    const TDrag &drag = *m_drag;
    switch (drag.Tool) {
    case TTool::Line:
        m_overlay->SetPreview(DabbedLine(drag.Start, p, m_actions->BrushSize()), PreviewColour(drag.Index));
        return;
    case TTool::Rectangle:
        m_overlay->SetPreview(RectanglePoints(drag.Start, p, modifiers.testFlag(Qt::ShiftModifier)),
                              PreviewColour(drag.Index));
        return;
    case TTool::Selection:
        if (drag.MovesSelection)
            m_overlay->SetFloating(drag.Floating,
                                   {m_selection.X + p.X - drag.Start.X, m_selection.Y + p.Y - drag.Start.Y});
        else
            m_overlay->SetSelection(TCanvasRect::FromCorners(drag.Start, p)
                                        .Intersected({0, 0, m_document.Sprite()->Width, m_document.Sprite()->Height}));
        return;
    case TTool::Pencil:
    case TTool::Eraser:
    case TTool::Fill:
    case TTool::Eyedropper:
        return;
    }
}

// --- the selection --------------------------------------------------------------------------

QImage TDrawingTools::SelectionPicture() const
{
    const TBitmap8 clip = CopyFrameRect(*m_document.Sprite(), m_document.Frame(), m_selection);
    return ClipImage(clip, m_palette.CurrentRenderPalette());
}

void TDrawingTools::CopySelection()
{
    if (!HasFrames() || m_selection.Empty())
        return;
    const TSHP &sprite = *m_document.Sprite();
    m_clip = CopyFrameRect(sprite, m_document.Frame(), m_selection);
    m_clipKey = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_clipSerial);
    auto *mime = new QMimeData;
    mime->setImageData(ClipImage(m_clip, sprite.Palette));
    mime->setData(ClipFormat, m_clipKey.toLatin1());
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TDrawingTools::CutSelection()
{
    if (!HasFrames() || m_selection.Empty())
        return;
    CopySelection();
    const TCanvasRect rect = m_selection;
    Push(QStringLiteral("Cut"), m_document.Frame(), [=](TFramePainter &painter) { painter.FillRect(rect, 0); });
}

void TDrawingTools::DeleteSelection()
{
    if (!HasFrames() || m_selection.Empty())
        return;
    const TCanvasRect rect = m_selection;
    Push(QStringLiteral("Delete"), m_document.Frame(), [=](TFramePainter &painter) { painter.FillRect(rect, 0); });
}

void TDrawingTools::PasteClipboard()
{
    if (!HasFrames())
        return;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return;
    TBitmap8 clip;
    if (!m_clipKey.isEmpty() && mime->data(ClipFormat) == m_clipKey.toLatin1())
        clip = m_clip;
    else if (mime->hasImage())
        clip = ClipFromImage(qvariant_cast<QImage>(mime->imageData()), m_document.Sprite()->Palette);
    if (clip.Width <= 0 || clip.Height <= 0)
        return;
    const TCanvasPoint at = m_selection.Empty() ? TCanvasPoint{} : TCanvasPoint{m_selection.X, m_selection.Y};
    Push(QStringLiteral("Paste"), m_document.Frame(), [=](TFramePainter &painter) { painter.Paste(clip, at); });
    SetSelection({at.X, at.Y, clip.Width, clip.Height});
}

// --- what is shown beside the sprite ---------------------------------------------------------

QString TDrawingTools::StatusText(TCanvasPoint p) const
{
    const TSHP *sprite = m_document.Sprite();
    if (!HasFrames() || p.X < 0 || p.Y < 0 || p.X >= sprite->Width || p.Y >= sprite->Height)
        return {};
    const uint8_t index = sprite->GetPixelIndex(m_document.Frame(), p.X, p.Y);
    QString info = TPalettePanel::ColourInfoText(index, m_palette.CurrentRenderPalette());
    info.replace(QChar(13), QStringLiteral(", "));
    return QStringLiteral("x %1, y %2: ").arg(p.X).arg(p.Y) + info;
}

void TDrawingTools::SpriteReplaced()
{
    m_drag.reset();
    m_selection = {};
    m_overlay->SetPreview({}, {});
    m_overlay->SetFloating({}, {});
    m_status->clear();
    m_actions->SetEnabled(HasFrames());
    Refresh();
}

void TDrawingTools::Refresh()
{
    const TSHP *sprite = m_document.Sprite();
    TImageView *image = m_view.SHPImage();
    m_overlay->setGeometry(image->rect());
    m_overlay->SetCanvas(sprite ? QSize(sprite->Width, sprite->Height) : QSize());
    m_overlay->SetSelection(m_selection);
    m_overlay->SetGrid(m_actions->PixelGrid->isChecked() &&
                       TDocument::ZoomFactor(m_document.ZoomLevel()) >= GridZoomFactor);
    RefreshOnion();
    // The status follows the pixel under the pointer when it changes under
    // it (a click that draws, Undo, another frame), not only when it moves.
    if (m_pointer)
        m_status->setText(StatusText(*m_pointer));
}

void TDrawingTools::RefreshOnion()
{
    TImageView *image = m_view.SHPImage();
    const int previous = m_document.Frame() - 1;
    // A sprite too large to draw has no previous frame to show either (the
    // view says why, once).
    if (!m_actions->OnionSkin->isChecked() || !HasFrames() || previous < 0 ||
        !CanvasTooLargeText(*m_document.Sprite(), m_renderer.PixelMemoryLimit(), QString()).isEmpty()) {
        m_onion->hide();
        return;
    }
    const QImage frame = MakeFrameImage(m_renderer, previous, false);
    QImage faint(frame.size(), QImage::Format_ARGB32_Premultiplied);
    faint.fill(Qt::transparent);
    if (!frame.isNull()) {
        QPainter painter(&faint);
        painter.setOpacity(OnionOpacity);
        painter.drawImage(0, 0, frame);
    }
    m_onion->SetImage(faint);
    m_onion->setGeometry(image->geometry());
    m_onion->stackUnder(image);
    m_onion->show();
}

bool TDrawingTools::eventFilter(QObject *watched, QEvent *event)
{
    // The image is compared by the pointer kept at construction: the view
    // area may already be half destroyed when its image gets its last events.
    if (watched != m_image)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
        m_overlay->setGeometry(m_image->rect());
        if (m_onion->isVisible())
            m_onion->setGeometry(m_image->geometry());
        return false;
    case QEvent::Leave:
        m_pointer.reset();
        m_status->clear();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return MouseEvent(event);
    default:
        return false;
    }
}

// Returns whether the event is taken: everything but the eyedropper's click,
// which the view passes on to the palette panel.
bool TDrawingTools::MouseEvent(QEvent *event)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const TCanvasPoint p = CanvasPointAt(mouse->position().toPoint());
    m_pointer = p;
    const QPoint global = mouse->globalPosition().toPoint();
    QScrollBar *horizontal = m_view.horizontalScrollBar(), *vertical = m_view.verticalScrollBar();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (mouse->button() == Qt::MiddleButton) {
            m_panFrom = global;
            m_panScroll = QPoint(horizontal->value(), vertical->value());
            return true;
        }
        if (Tool() == TTool::Eyedropper)
            return false;
        Guarded([&] { Press(mouse->button(), p, mouse->modifiers()); });
        m_status->setText(StatusText(p));
        return true;
    case QEvent::MouseMove:
        if (m_panFrom) {
            const QPoint moved = global - *m_panFrom;
            horizontal->setValue(m_panScroll.x() - moved.x());
            vertical->setValue(m_panScroll.y() - moved.y());
            return true;
        }
        if (m_drag)
            Guarded([&] { Drag(p, mouse->modifiers()); });
        m_status->setText(StatusText(p));
        return m_drag.has_value();
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::MiddleButton) {
            m_panFrom.reset();
            return true;
        }
        if (!m_drag)
            return Tool() != TTool::Eyedropper;
        Guarded([&] { Release(p, mouse->modifiers()); });
        m_status->setText(StatusText(p));
        return true;
    default:
        return false;
    }
}

} // namespace korvane::viewer
