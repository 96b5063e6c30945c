// SPDX-License-Identifier: MIT
#include "DrawingTools.h"

#include "Document.h"
#include "DrawingOverlay.h"
#include "FrameImage.h"
#include "ImageView.h"
#include "NearestColour.h"
#include "PalettePanel.h"
#include "Render.h"
#include "ToolLoop.h"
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

// A picture from the clipboard as palette indices.
TBitmap8 ClipFromImage(const QImage &picture, const TPalette &palette)
{
    // This format fixes the byte order as red, green, blue, alpha on every machine. The rows are
    // then joined without gaps into one buffer.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const auto rowBytes = static_cast<size_t>(rgba.width()) * 4;
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(pixels.data() + rowBytes * static_cast<size_t>(y), rgba.constScanLine(y), rowBytes);
    return IndicesFromRGBA(pixels, rgba.width(), rgba.height(), palette);
}

} // namespace

TDrawingTools::TDrawingTools(TDocument &document, TRenderer &renderer, TViewArea &view, TPalettePanel &palette,
                             QObject *parent)
    : QObject(parent), m_document(document), m_renderer(renderer), m_view(view), m_palette(palette),
      m_actions(new TDrawingActions(this))
{
    TImageView *image = view.SHPImage();
    // The overlay is a child of the image and so lies over it, while the onion skin below is a
    // sibling that can be stacked underneath. That is why one is placed by rect() and the other by
    // geometry().
    m_overlay = new TDrawingOverlay(image);
    m_onion = new TImageView(TImageView::TMode::Stretch, image->parentWidget());
    m_onion->setObjectName(QStringLiteral("OnionSkin"));
    m_onion->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_onion->hide();
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("PixelStatus"));
    m_status->setMinimumWidth(300);
    // Without tracking, Qt sends moves only while a button is down, and the status text could not
    // follow a hovering pointer.
    image->setMouseTracking(true);
    m_image = image;
    // The loop must exist before the event filter is installed, since mouse events go straight to
    // it.
    m_loop = std::make_unique<TToolLoop>(document, palette, *m_actions, *m_overlay);
    image->installEventFilter(this);

    connect(&document, &TDocument::spriteReplaced, this, &TDrawingTools::SpriteReplaced);
    for (auto signal : {&TDocument::lookChanged, &TDocument::coloursChanged, &TDocument::displayChanged})
        connect(&document, signal, this, &TDrawingTools::Refresh);
    connect(&document, &TDocument::pixelsChanged, this, &TDrawingTools::Refresh);
    connect(&document, &TDocument::frameChanged, this, &TDrawingTools::Refresh);
    // Under the pointer lies another pixel now; the next move tells which.
    connect(&document, &TDocument::zoomChanged, this, [this] { m_pointer.reset(); });
    // Connected after the reset above. Slots run in the order of connection, so Refresh finds no
    // pointer and leaves the status alone instead of naming a pixel that has moved away.
    connect(&document, &TDocument::zoomChanged, this, &TDrawingTools::Refresh);

    TDrawingActions &a = *m_actions;
    // Sends each command through Guarded, so a handler may throw without the exception passing
    // through Qt's signal delivery.
    const auto on = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler); });
    };
    on(a.Copy, [this] { CopySelection(); });
    on(a.Cut, [this] { CutSelection(); });
    on(a.Paste, [this] { PasteClipboard(); });
    on(a.Delete, [this] { DeleteSelection(); });
    // The toggles keep no copy of their state: Refresh reads it from the actions.
    on(a.OnionSkin, [this] { Refresh(); });
    on(a.PixelGrid, [this] { Refresh(); });
    // A new tool drops what the old one was dragging.
    connect(a.ToolGroup, &QActionGroup::triggered, this, [this] {
        // The cursor is set after the drag is dropped, from the tool that is now current.
        m_loop->Cancel();
        ApplyCursor();
    });
}

// Defined in the source file, where ToolLoop.h makes TToolLoop a complete type that the smart
// pointer can destroy.
TDrawingTools::~TDrawingTools() = default;

// Runs f and reports a std::exception through the failed signal. The caller carries on after it,
// so mouse handling still updates the status text when a tool's step fails.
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
    return m_loop->HasFrames();
}

TCanvasRect TDrawingTools::Selection() const
{
    return m_loop->Selection();
}

void TDrawingTools::SetSelection(TCanvasRect rect)
{
    m_loop->SetSelection(rect);
}

bool TDrawingTools::Dragging() const
{
    return m_loop->Dragging();
}

void TDrawingTools::ApplyCursor()
{
    // A tool without a cursor of its own must unset the last one, or the cursor of the tool before
    // it would stay.
    if (const std::optional<QCursor> cursor = m_loop->Current().Cursor())
        m_image->setCursor(*cursor);
    else
        m_image->unsetCursor();
}

// Maps a position in the image widget to a canvas pixel. The result is not clamped: beyond the
// picture it is negative or at least the canvas size, and callers must expect that. Without a
// sprite or a visible picture it is a default point.
TCanvasPoint TDrawingTools::CanvasPointAt(const QPoint &pos) const
{
    const TSHP *sprite = m_document.Sprite();
    const QRect picture = m_view.SHPImage()->PictureRect();
    if (!sprite || picture.isEmpty())
        return {};
    // Floor division: a point left of or above the picture is a negative pixel.
    const auto at = [](int offset, int canvas, int shown) {
        // A canvas of 100 shown 400 wide turns offset 7 into 1 and offset -1 into -1. Plain
        // integer division would give 0 for the latter, as if the first column had been hit.
        return static_cast<int>(std::floor(double(offset) * canvas / shown));
    };
    return {at(pos.x() - picture.x(), sprite->Width, picture.width()),
            at(pos.y() - picture.y(), sprite->Height, picture.height())};
}

// --- the mouse -------------------------------------------------------------------------------

void TDrawingTools::Press(Qt::MouseButton button, TCanvasPoint p, Qt::KeyboardModifiers modifiers)
{
    m_loop->Press(button, p, modifiers);
}

void TDrawingTools::Drag(TCanvasPoint p, Qt::KeyboardModifiers modifiers)
{
    m_loop->Move(p, modifiers);
}

void TDrawingTools::Release(TCanvasPoint p, Qt::KeyboardModifiers modifiers)
{
    m_loop->Release(p, modifiers);
}

// --- the selection --------------------------------------------------------------------------

void TDrawingTools::CopySelection()
{
    // HasFrames is asked before the sprite is dereferenced below.
    if (!HasFrames() || m_loop->Selection().Empty())
        return;
    const TSHP &sprite = *m_document.Sprite();
    m_clip = CopyFrameRect(sprite, m_document.Frame(), m_loop->Selection());
    // Process id and serial number together, such as "4120-3", tell this copy from earlier ones
    // and from those of another running instance.
    m_clipKey = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_clipSerial);
    auto *mime = new QMimeData;
    // The picture serves other programs; the key set next lets a paste here find the exact indices
    // in m_clip. The clipboard takes ownership of mime.
    mime->setImageData(ClipImage(m_clip, sprite.Palette));
    mime->setData(ClipFormat, m_clipKey.toLatin1());
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TDrawingTools::CutSelection()
{
    if (!HasFrames() || m_loop->Selection().Empty())
        return;
    // Must come before the fill, or the clipboard would receive the cleared pixels.
    CopySelection();
    const TCanvasRect rect = m_loop->Selection();
    // The step captures the rectangle by value, so it does not depend on what is selected later.
    m_loop->Push(QStringLiteral("Cut"), m_document.Frame(), [=](TFramePainter &painter) { painter.FillRect(rect, 0); });
}

void TDrawingTools::DeleteSelection()
{
    if (!HasFrames() || m_loop->Selection().Empty())
        return;
    const TCanvasRect rect = m_loop->Selection();
    // The same fill with index 0 as Cut, under its own name and without touching the clipboard.
    m_loop->Push(QStringLiteral("Delete"), m_document.Frame(),
                 [=](TFramePainter &painter) { painter.FillRect(rect, 0); });
}

void TDrawingTools::PasteClipboard()
{
    if (!HasFrames())
        return;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return;
    TBitmap8 clip;
    // A matching key means the clipboard still holds the last copy made here, so the indices come
    // back exactly, even where two palette entries share a colour. Other pictures are matched to
    // the palette. The isEmpty test matters before the first copy: a missing format yields empty
    // data, which would equal the empty key and select an empty m_clip.
    if (!m_clipKey.isEmpty() && mime->data(ClipFormat) == m_clipKey.toLatin1())
        clip = m_clip;
    else if (mime->hasImage())
        clip = ClipFromImage(qvariant_cast<QImage>(mime->imageData()), m_document.Sprite()->Palette);
    if (clip.Width <= 0 || clip.Height <= 0)
        return;
    const TCanvasRect selection = m_loop->Selection();
    // Pastes at the selection's top-left corner, or at the default point when nothing is selected.
    const TCanvasPoint at = selection.Empty() ? TCanvasPoint{} : TCanvasPoint{selection.X, selection.Y};
    m_loop->Push(QStringLiteral("Paste"), m_document.Frame(), [=](TFramePainter &painter) { painter.Paste(clip, at); });
    // Selects what was pasted: a clip of 8 x 6 at (10, 4) gives {10, 4, 8, 6}. If Push throws, the
    // old selection stays.
    SetSelection({at.X, at.Y, clip.Width, clip.Height});
}

// --- what is shown beside the sprite ---------------------------------------------------------

QString TDrawingTools::StatusText(TCanvasPoint p) const
{
    return m_loop->StatusText(p);
}

void TDrawingTools::SpriteReplaced()
{
    // A drag and a selection both refer to the old sprite's canvas, so they go before Refresh
    // shows the new one.
    m_loop->Cancel();
    m_loop->SetSelection({});
    m_status->clear();
    m_actions->SetEnabled(HasFrames());
    Refresh();
}

// Rebuilds what is shown from the document, the actions and the loop rather than from what
// changed, so one slot serves all these signals and can be called at any time.
void TDrawingTools::Refresh()
{
    const TSHP *sprite = m_document.Sprite();
    TImageView *image = m_view.SHPImage();
    m_overlay->setGeometry(image->rect());
    // Without a sprite the empty size makes the overlay paint nothing.
    m_overlay->SetCanvas(sprite ? QSize(sprite->Width, sprite->Height) : QSize());
    m_overlay->SetSelection(m_loop->Selection());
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
    // On frame 0 this is -1, and the onion skin is hidden.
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
    // A new QImage holds undefined pixels, and the frame is blended over them at partial opacity,
    // so they must be cleared first.
    faint.fill(Qt::transparent);
    // A null frame makes faint null too, and a QPainter cannot paint on a null image.
    if (!frame.isNull()) {
        QPainter painter(&faint);
        painter.setOpacity(OnionOpacity);
        painter.drawImage(0, 0, frame);
    }
    m_onion->SetImage(faint);
    m_onion->setGeometry(image->geometry());
    // Stacking works only between siblings, which is why the onion skin was created with the
    // image's parent.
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
        // The overlay is not in a layout, so it has to be resized with the image by hand.
        // Returning false leaves the image's own handling in place.
        m_overlay->setGeometry(m_image->rect());
        if (m_onion->isVisible())
            m_onion->setGeometry(m_image->geometry());
        return false;
    case QEvent::Leave:
        // Forgetting the pointer keeps a later Refresh from writing a status for a pixel it has
        // left.
        m_pointer.reset();
        m_status->clear();
        return false;
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click, not as a press; left out, every
    // other fast click would draw nothing.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return MouseEvent(event);
    default:
        return false;
    }
}

// Returns whether the event is taken: every press and release, and the
// moves while a tool follows the pointer.
bool TDrawingTools::MouseEvent(QEvent *event)
{
    // The cast is valid because eventFilter passes on only the four mouse event types.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const TCanvasPoint p = CanvasPointAt(mouse->position().toPoint());
    m_pointer = p;
    // Panning measures in screen coordinates: scrolling moves the image under the pointer, so
    // positions relative to the image would shift with it.
    const QPoint global = mouse->globalPosition().toPoint();
    QScrollBar *horizontal = m_view.horizontalScrollBar(), *vertical = m_view.verticalScrollBar();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The middle button pans and never reaches the tools.
        if (mouse->button() == Qt::MiddleButton) {
            m_panFrom = global;
            m_panScroll = QPoint(horizontal->value(), vertical->value());
            return true;
        }
        Guarded([&] { Press(mouse->button(), p, mouse->modifiers()); });
        // Set after the press, so that the text describes the pixel as the tool left it.
        m_status->setText(StatusText(p));
        return true;
    case QEvent::MouseMove:
        if (m_panFrom) {
            const QPoint moved = global - *m_panFrom;
            // Counted from the start of the pan, not from the last move: with the bar at 200 then
            // and the pointer now 30 to the right, it goes to 170, and the picture follows the
            // hand.
            horizontal->setValue(m_panScroll.x() - moved.x());
            vertical->setValue(m_panScroll.y() - moved.y());
            return true;
        }
        if (Dragging())
            Guarded([&] { Drag(p, mouse->modifiers()); });
        m_status->setText(StatusText(p));
        // A move with no stroke under way is passed on to the image.
        return Dragging();
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::MiddleButton) {
            m_panFrom.reset();
            return true;
        }
        // A tool that does not follow the pointer has no stroke to finish, but its release is
        // still taken, as its press was.
        if (!Dragging())
            return true;
        Guarded([&] { Release(p, mouse->modifiers()); });
        m_status->setText(StatusText(p));
        return true;
    default:
        return false;
    }
}

} // namespace korvane::viewer
