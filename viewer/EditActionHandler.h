// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QAction;

namespace korvane::viewer {

class TDocument;

// The Edit menu's commands over a document's history: Undo and Redo are
// enabled while there is a step to take back or redo, carry the step's name
// ("Undo Recolour") in their text and tooltip, and act on the document's
// undo stack. The actions belong to the caller (shared by the menu and the
// toolbar); the handler only wires them. Errors of the redraws that a step
// causes reach the code that triggered the action.
class TEditActionHandler : public QObject {
    Q_OBJECT
public:
    TEditActionHandler(TDocument &document, QAction *undo, QAction *redo, QObject *parent = nullptr);

    void Undo();
    void Redo();

private:
    TDocument &m_document;
};

} // namespace korvane::viewer
