// SPDX-License-Identifier: MIT
#include "FramesActionHandler.h"

#include "DataFolders.h"
#include "Document.h"
#include "Errors.h"
#include "FormConvertPalette.h"
#include "FormFrameRange.h"
#include "Load.h"
#include "MainDialogs.h"
#include "Repalette.h"
#include "Save.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QUndoStack>

#include <algorithm>
#include <array>
#include <utility>

namespace korvane::viewer {

// Turns the entries of the Frames and Palette menus into undoable steps on the document. A menu
// handler first gets its values from a dialog, then calls the public method of the command, which
// hands a library operation to Run or RunOnFrames. Run works on a copy of the whole sprite and
// serves operations that may change the number or order of frames or the canvas; RunOnFrames
// serves those that only change pixels of known stored frames. Both show an ESpriteError and
// return false, or finish by emitting ShowFrame. The two dialogs are made once and reused, so
// Prepare has to run before each showing.
TFramesActionHandler::TFramesActionHandler(TDocument &document, TMainDialogs &dialogs, QWidget *window,
                                           QString paletteFolder, QStringList paletteNames)
    : QObject(window), m_document(document), m_dialogs(dialogs), m_window(window),
      m_paletteFolder(std::move(paletteFolder)), m_paletteNames(std::move(paletteNames)),
      m_rangeDialog(new TFrmFrameRange(window)), m_convertDialog(new TFrmConvertPalette(window))
{
    // Needs m_rangeDialog, which it dereferences, and fills m_actions, which enable walks below.
    BuildMenus();
    // Reads m_actions and the document when it is called, so the one lambda serves both the signal
    // and the first call.
    const auto enable = [this] {
        for (QAction *action : m_actions)
            action->setEnabled(m_document.Sprite() != nullptr);
    };
    connect(&m_document, &TDocument::spriteReplaced, this, enable);
    // The signal only reports later replacements; this call sets the state for the sprite the
    // document holds now, or disables the actions when there is none.
    enable();
}

// Keeps the action in m_actions, so it follows the sprite's presence, and runs its handler through
// Guarded. The methods below catch mainly ESpriteError; what they let through ends there. The
// handler is copied into the connection and has to stay valid after BuildMenus returns.
QAction *TFramesActionHandler::AddAction(QMenu *menu, const QString &text, const std::function<void()> &handler)
{
    QAction *action = menu->addAction(text);
    connect(action, &QAction::triggered, this, [this, handler] { Guarded(m_dialogs, handler); });
    m_actions.push_back(action);
    return action;
}

void TFramesActionHandler::BuildMenus()
{
    using F = TFrmFrameRange;
    // The handlers capture d by reference, which binds to the dialog object and not to this local
    // name, so they can use it after this function returns. They read its values only once
    // AskRange has returned true.
    const TFrmFrameRange &d = *m_rangeDialog;
    m_framesMenu = new QMenu(QStringLiteral("F&rames"), m_window);
    m_framesMenu->setObjectName(QStringLiteral("FramesMenu"));
    QMenu *menu = m_framesMenu;
    AddAction(menu, QStringLiteral("Delete Frames..."), [this, &d] {
        if (AskRange(QStringLiteral("Delete Frames"), F::FieldRange))
            DeleteFrames(d.Range(), d.Addressing());
    });
    AddAction(menu, QStringLiteral("Keep Only Frames..."), [this, &d] {
        if (AskRange(QStringLiteral("Keep Frames"), F::FieldRange))
            KeepFrames(d.Range(), d.Addressing());
    });
    // Asks for a position and a count instead of a range; the caption says that the blanks go in
    // front of the frame named.
    AddAction(menu, QStringLiteral("Insert Blank Frames..."), [this, &d] {
        if (AskRange(QStringLiteral("Insert Blank Frames"), F::FieldPosition | F::FieldCount,
                     QStringLiteral("Before frame:")))
            InsertBlankFrames(d.Position(), d.Count(), d.Addressing());
    });
    AddAction(menu, QStringLiteral("Duplicate Frames..."), [this, &d] {
        if (AskRange(QStringLiteral("Duplicate Frames"), F::FieldRange))
            DuplicateFrames(d.Range(), d.Addressing());
    });
    AddAction(menu, QStringLiteral("Move Frames..."), [this, &d] {
        if (AskRange(QStringLiteral("Move Frames"), F::FieldRange | F::FieldPosition, QStringLiteral("To frame:")))
            MoveFrames(d.Range(), d.Position(), d.Addressing());
    });
    AddAction(menu, QStringLiteral("Reverse Frames..."), [this, &d] {
        if (AskRange(QStringLiteral("Reverse Frames"), F::FieldRange))
            ReverseFrames(d.Range(), d.Addressing());
    });
    // An empty path is how the file dialogs report Cancel, here and in the two shadow commands.
    AddAction(menu, QStringLiteral("Append Frames of File..."), [this] {
        const QString path = AskAppendFileName();
        if (!path.isEmpty())
            AppendFramesOfFile(path);
    });
    menu->addSeparator();
    AddAction(menu, QStringLiteral("Split Shadows..."), [this] {
        const QString path = AskShadowsSaveName();
        if (!path.isEmpty())
            SplitShadows(path);
    });
    AddAction(menu, QStringLiteral("Merge Shadows..."), [this] {
        const QString path = AskShadowsOpenName();
        if (!path.isEmpty())
            MergeShadows(path);
    });
    menu->addSeparator();
    // Asks for no range: the canvas is shared by the whole sprite.
    AddAction(menu, QStringLiteral("Resize Canvas..."), [this, &d] {
        if (AskRange(QStringLiteral("Resize Canvas"), F::FieldCanvas))
            ResizeCanvas(d.CanvasWidth(), d.CanvasHeight(), d.Anchor());
    });
    AddAction(menu, QStringLiteral("Crop Frames"), [this] { CropFrames(); });
    AddAction(menu, QStringLiteral("Flip Horizontally..."), [this, &d] {
        if (AskRange(QStringLiteral("Flip Horizontally"), F::FieldRange))
            FlipFrames(d.Range(), TFlip::Horizontal, d.Addressing());
    });
    AddAction(menu, QStringLiteral("Flip Vertically..."), [this, &d] {
        if (AskRange(QStringLiteral("Flip Vertically"), F::FieldRange))
            FlipFrames(d.Range(), TFlip::Vertical, d.Addressing());
    });
    AddAction(menu, QStringLiteral("Shift Frames..."), [this, &d] {
        if (AskRange(QStringLiteral("Shift Frames"), F::FieldRange | F::FieldOffset))
            ShiftFrames(d.Range(), d.Dx(), d.Dy(), d.Addressing());
    });

    m_paletteMenu = new QMenu(QStringLiteral("&Palette"), m_window);
    m_paletteMenu->setObjectName(QStringLiteral("PaletteMenu"));
    m_convert = AddAction(m_paletteMenu, QStringLiteral("Convert to Palette..."), [this] {
        const TSHP *sprite = m_document.Sprite();
        if (!sprite)
            return;
        m_convertDialog->Prepare(*sprite, m_document.Frame(), m_paletteFolder, m_paletteNames);
        if (ExecConvertDialog())
            ConvertToPalette(*m_convertDialog);
    });
}

// Fills the shared dialog from the current sprite and frame before showing it, so nothing of an
// earlier command's setup is relied on. Returns false without a sprite or on Cancel; the dialog's
// values count only after true.
bool TFramesActionHandler::AskRange(const QString &title, unsigned fields, const QString &positionCaption)
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return false;
    m_rangeDialog->Prepare(title, fields, *sprite, m_document.Frame(), positionCaption);
    return ExecRangeDialog();
}

// Runs op on a copy and hands the result to the document as one step called name. The argument
// frame is the one to show afterwards, counted in the given addressing and clamped to what is
// left. Returns false without a sprite or when op throws ESpriteError; any other exception passes
// to the caller, with the document still untouched.
bool TFramesActionHandler::Run(const QString &name, const std::function<void(TSHP &)> &op, int frame,
                               TFrameAddressing addressing, std::optional<std::string> paletteName)
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return false;
    // The library checks everything before it changes the sprite; working on
    // a copy keeps a refusal out of the history altogether.
    TSHP result = *sprite;
    try {
        op(result);
    } catch (const ESpriteError &e) {
        m_dialogs.ShowError(QString::fromLocal8Bit(e.what()));
        return false;
    }
    // Reached only when op succeeded, so a refused command adds no step.
    m_document.EditTo(name, std::move(result), std::move(paletteName));
    // Has to follow EditTo, because the clamp counts the frames of the new sprite.
    ShowFrameAfter(frame, addressing);
    return true;
}

// The counterpart of Run for operations that keep the number of frames. The list must name, as
// stored indices, each frame op changes, since the step keeps only those; a range in another
// addressing goes through StoredFrames first.
bool TFramesActionHandler::RunOnFrames(const QString &name, const std::vector<int> &frames,
                                       const std::function<void(TSHP &)> &op, int frame, TFrameAddressing addressing,
                                       std::optional<std::string> paletteName)
{
    if (!m_document.Sprite())
        return false;
    // The library checks everything before it changes the sprite, so the
    // step runs on the sprite itself and keeps only the frames it changes.
    try {
        m_document.EditFrames(name, frames, op, std::move(paletteName));
    } catch (const ESpriteError &e) {
        m_dialogs.ShowError(QString::fromLocal8Bit(e.what()));
        return false;
    }
    ShowFrameAfter(frame, addressing);
    return true;
}

// Lists 0 to n-1, so three stored frames give 0, 1, 2. Without a sprite the list is empty, and
// RunOnFrames then returns false by itself.
std::vector<int> TFramesActionHandler::AllStoredFrames() const
{
    const TSHP *sprite = m_document.Sprite();
    std::vector<int> frames(sprite ? sprite->Frames.size() : 0);
    for (size_t f = 0; f < frames.size(); ++f)
        frames[f] = static_cast<int>(f);
    return frames;
}

// Translates a range into the stored indices RunOnFrames needs. An empty optional means there is
// no sprite or the range was refused and the error already shown, so callers just stop and the
// user sees one message.
std::optional<std::vector<int>> TFramesActionHandler::StoredFrames(TFrameRange range, TFrameAddressing addressing)
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return std::nullopt;
    try {
        return StoredFramesOf(*sprite, range, addressing);
    } catch (const ESpriteError &e) {
        m_dialogs.ShowError(QString::fromLocal8Bit(e.what()));
        return std::nullopt;
    }
}

// Needs a sprite in the document, which both callers have checked.
void TFramesActionHandler::ShowFrameAfter(int frame, TFrameAddressing addressing)
{
    // Body frame i is stored frame i: a frame past the body frames left would
    // show a shadow, so the frame stays among the frames addressed.
    const int count = AddressableFrames(*m_document.Sprite(), addressing);
    // If the last two of ten frames are deleted, frame is 8 and count 8, so frame 7 is shown. The
    // inner max keeps the upper bound from dropping below 0, which std::clamp does not allow; with
    // no frames left it emits 0.
    emit ShowFrame(std::clamp(frame, 0, std::max(count - 1, 0)));
}

bool TFramesActionHandler::DeleteFrames(TFrameRange range, TFrameAddressing addressing)
{
    // A range backwards names no frame, which the library refuses.
    std::vector<int> frames;
    // Both ends are included: 3 to 5 gives 3, 4, 5.
    for (int f = range.First; f <= range.Last; ++f)
        frames.push_back(f);
    // The library function needs its korvane:: prefix, here and below, because the plain name
    // would find this class's method. The view goes to range.First, where the frame after the gap
    // now stands, or to the last frame left.
    return Run(
        QStringLiteral("Delete Frames"),
        [frames = std::move(frames), addressing](TSHP &s) { korvane::DeleteFrames(s, frames, addressing); },
        range.First, addressing);
}

bool TFramesActionHandler::KeepFrames(TFrameRange range, TFrameAddressing addressing)
{
    // Shows frame 0, where the first kept frame ends up.
    return Run(
        QStringLiteral("Keep Frames"), [=](TSHP &s) { korvane::KeepFrames(s, range, addressing); }, 0, addressing);
}

bool TFramesActionHandler::InsertBlankFrames(int at, int count, TFrameAddressing addressing)
{
    // Shows the position at, which now holds the first blank.
    return Run(
        QStringLiteral("Insert Blank Frames"), [=](TSHP &s) { korvane::InsertBlankFrames(s, at, count, addressing); },
        at, addressing);
}

bool TFramesActionHandler::DuplicateFrames(TFrameRange range, TFrameAddressing addressing)
{
    // Shows the frame right after the range, so duplicating 2 to 4 goes to frame 5.
    return Run(
        QStringLiteral("Duplicate Frames"), [=](TSHP &s) { korvane::DuplicateFrames(s, range, addressing); },
        range.Last + 1, addressing);
}

bool TFramesActionHandler::MoveFrames(TFrameRange range, int to, TFrameAddressing addressing)
{
    return Run(
        QStringLiteral("Move Frames"), [=](TSHP &s) { korvane::MoveFrames(s, range, to, addressing); }, to, addressing);
}

bool TFramesActionHandler::ReverseFrames(TFrameRange range, TFrameAddressing addressing)
{
    // The stored indices only tell the step what to keep for Undo; the operation itself still gets
    // the range and addressing as given. The && skips the step when the range was refused.
    const std::optional<std::vector<int>> frames = StoredFrames(range, addressing);
    return frames && RunOnFrames(
                         QStringLiteral("Reverse Frames"), *frames,
                         [=](TSHP &s) { korvane::ReverseFrames(s, range, addressing); }, range.First, addressing);
}

bool TFramesActionHandler::AppendFramesOfFile(const QString &path, TFrameAddressing addressing)
{
    // AppendFrames takes a list of sprites, so the single one sits in an array.
    std::array<TSHP, 1> others;
    try {
        TLoadResult loaded = LoadFromFile(ToLibraryPath(path));
        // Thrown inside the try, so a file that loads but is no sprite gets the same message, with
        // the file's name, as one that can't be read.
        if (!OpensAsSprite(loaded))
            throw ESpriteError(NotSpriteMessage(QDir::toNativeSeparators(path).toStdString()));
        others[0] = std::move(loaded.Sprite);
    } catch (const std::exception &e) {
        m_dialogs.ShowError(QStringLiteral("Could not open %1.\n\n%2")
                                .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(e.what())));
        return false;
    }
    // Appending keeps the view on the frame shown now. Without a sprite, Run returns false after
    // the file has been read.
    const int first = m_document.Sprite() ? m_document.Frame() : 0;
    return Run(
        QStringLiteral("Append Frames"), [&others, addressing](TSHP &s) { AppendFrames(s, others, addressing); }, first,
        addressing);
}

bool TFramesActionHandler::SplitShadows(const QString &shadowPath)
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return false;
    // The shadow frames are written before the sprite changes: a refusal or
    // a failed write leaves both as they were.
    TShadowSplit split;
    try {
        // Works from the const sprite and yields both halves at once; the document takes the body
        // half only after the shadow half is on disk. The file is no part of the step, so Undo
        // does not remove it.
        split = SplitShadowFrames(*sprite);
        SaveToFile(split.Shadow, ToLibraryPath(shadowPath));
    } catch (const ESpriteError &e) {
        m_dialogs.ShowError(QString::fromLocal8Bit(e.what()));
        return false;
    }
    // Moves the body out of split, so this operation can run only once, which is how Run calls it.
    return Run(
        QStringLiteral("Split Shadows"), [&split](TSHP &s) { s = std::move(split.Body); }, m_document.Frame());
}

bool TFramesActionHandler::MergeShadows(const QString &shadowPath)
{
    TSHP shadow;
    try {
        TLoadResult loaded = LoadFromFile(ToLibraryPath(shadowPath));
        if (!OpensAsSprite(loaded))
            throw ESpriteError(NotSpriteMessage(QDir::toNativeSeparators(shadowPath).toStdString()));
        shadow = std::move(loaded.Sprite);
    } catch (const std::exception &e) {
        m_dialogs.ShowError(QStringLiteral("Could not open %1.\n\n%2")
                                .arg(QDir::toNativeSeparators(shadowPath), QString::fromLocal8Bit(e.what())));
        return false;
    }
    // The merged sprite is assigned only after MergeShadowFrames returns, and Run's copy is
    // dropped if it throws.
    return Run(
        QStringLiteral("Merge Shadows"), [&shadow](TSHP &s) { s = MergeShadowFrames(s, shadow); },
        m_document.Sprite() ? m_document.Frame() : 0);
}

bool TFramesActionHandler::ResizeCanvas(int width, int height, TAnchor anchor)
{
    return Run(
        QStringLiteral("Resize Canvas"), [=](TSHP &s) { korvane::ResizeCanvas(s, width, height, anchor); },
        m_document.Frame());
}

bool TFramesActionHandler::CropFrames()
{
    return Run(
        QStringLiteral("Crop Frames"), [](TSHP &s) { korvane::CropFrames(s); }, m_document.Frame());
}

bool TFramesActionHandler::FlipFrames(TFrameRange range, TFlip flip, TFrameAddressing addressing)
{
    // The name becomes that of the history step and matches the menu entry's wording.
    const QString name =
        flip == TFlip::Horizontal ? QStringLiteral("Flip Horizontally") : QStringLiteral("Flip Vertically");
    const std::optional<std::vector<int>> frames = StoredFrames(range, addressing);
    return frames && RunOnFrames(
                         name, *frames, [=](TSHP &s) { korvane::FlipFrames(s, range, flip, addressing); }, range.First,
                         addressing);
}

bool TFramesActionHandler::ShiftFrames(TFrameRange range, int dx, int dy, TFrameAddressing addressing)
{
    const std::optional<std::vector<int>> frames = StoredFrames(range, addressing);
    return frames && RunOnFrames(
                         QStringLiteral("Shift Frames"), *frames,
                         [=](TSHP &s) { korvane::ShiftFrames(s, range, dx, dy, addressing); }, range.First, addressing);
}

bool TFramesActionHandler::ConvertToPalette(const TFrmConvertPalette &dialog)
{
    TPalette target{};
    try {
        // Read before the document is touched, so a palette that can't be had is reported and
        // changes nothing.
        target = dialog.TargetPalette();
    } catch (const ESpriteError &e) {
        m_dialogs.ShowError(QString::fromLocal8Bit(e.what()));
        return false;
    }
    const TGame game = dialog.TargetGame();
    // Lists all stored frames because the conversion covers the whole sprite, shadows included.
    // Stored addressing also lets the view stay on a shadow frame instead of being clamped to the
    // body frames. The palette's name travels in the same step as the new pixels.
    return RunOnFrames(
        QStringLiteral("Convert to Palette"), AllStoredFrames(),
        [&target, game](TSHP &s) { RepaletteSprite(s, target, game); }, m_document.Frame(), TFrameAddressing::Stored,
        ToLibraryPath(dialog.TargetPaletteName()));
}

bool TFramesActionHandler::ExecRangeDialog()
{
    return m_rangeDialog->exec() == QDialog::Accepted;
}

bool TFramesActionHandler::ExecConvertDialog()
{
    return m_convertDialog->exec() == QDialog::Accepted;
}

QString TFramesActionHandler::AskAppendFileName()
{
    return QFileDialog::getOpenFileName(m_window, QStringLiteral("Append Frames of File"), QString(),
                                        QStringLiteral("SHP files (*.shp);;All files (*)"));
}

QString TFramesActionHandler::AskShadowsSaveName()
{
    // A sprite file tank.shp that exists on disk gives tank_shadow.shp in the same folder;
    // otherwise the preset is the bare name without a folder. completeBaseName cuts only the last
    // extension, so unit.v2.shp gives unit.v2_shadow.shp.
    const QFileInfo own(FromLibraryPath(m_document.File().FileName));
    const QString preset = own.isFile() ? own.dir().filePath(own.completeBaseName() + QStringLiteral("_shadow.shp"))
                                        : own.completeBaseName() + QStringLiteral("_shadow.shp");
    return QFileDialog::getSaveFileName(m_window, QStringLiteral("Split Shadows: Save the Shadow Frames As"), preset,
                                        QStringLiteral("SHP files (*.shp)"));
}

QString TFramesActionHandler::AskShadowsOpenName()
{
    // Starts beside the sprite's own file when that exists on disk; the empty string leaves the
    // starting folder to Qt.
    const QFileInfo own(FromLibraryPath(m_document.File().FileName));
    return QFileDialog::getOpenFileName(m_window, QStringLiteral("Merge Shadows: Open the Shadow Frames"),
                                        own.isFile() ? own.absolutePath() : QString(),
                                        QStringLiteral("SHP files (*.shp);;All files (*)"));
}

} // namespace korvane::viewer
