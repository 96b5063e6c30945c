// SPDX-License-Identifier: MIT
#include "EditActionHandler.h"

#include "Document.h"
#include "MainActions.h"
#include "MainDialogs.h"

#include <QAction>
#include <QUndoStack>

namespace korvane::viewer {

namespace {

// Keeps an action's text and tooltip "verb step" ("Undo Recolour"), or the
// verb alone without a step.
void FollowText(QUndoStack &history, QAction *action, const QString &verb,
                void (QUndoStack::*textChanged)(const QString &))
{
    // The action is the connection's context object, so the connection ends with the action. The
    // lambda keeps its own copy of the verb, since the caller's string is a temporary.
    QObject::connect(&history, textChanged, action, [action, verb](const QString &step) {
        const QString text = step.isEmpty() ? verb : verb + QLatin1Char(' ') + step;
        action->setText(text);
        action->setToolTip(text);
    });
}

} // namespace

TEditActionHandler::TEditActionHandler(TDocument &document, TMainDialogs &dialogs, TMainActions &actions,
                                       QObject *parent)
    : QObject(parent), m_document(document), m_dialogs(dialogs)
{
    QAction *undo = actions.Undo, *redo = actions.Redo;
    // The lambdas call the public methods, so a menu click and a direct call take the same path;
    // only the click passes through Guarded.
    connect(undo, &QAction::triggered, this, [this] { Guarded(m_dialogs, [this] { Undo(); }); });
    connect(redo, &QAction::triggered, this, [this] { Guarded(m_dialogs, [this] { Redo(); }); });
    QUndoStack &history = document.UndoStack();
    // The stack's signals report changes only, so the state at construction has to be read once by
    // hand.
    undo->setEnabled(history.canUndo());
    redo->setEnabled(history.canRedo());
    connect(&history, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(&history, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    FollowText(history, undo, QStringLiteral("Undo"), &QUndoStack::undoTextChanged);
    FollowText(history, redo, QStringLiteral("Redo"), &QUndoStack::redoTextChanged);
}

void TEditActionHandler::Undo()
{
    // QUndoStack does nothing when no step is left, so a call without a check of canUndo is
    // harmless.
    m_document.UndoStack().undo();
}

void TEditActionHandler::Redo()
{
    m_document.UndoStack().redo();
}

} // namespace korvane::viewer
