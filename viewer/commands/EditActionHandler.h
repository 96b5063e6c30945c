// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

namespace korvane::viewer {

class TDocument;
class TMainActions;
class TMainDialogs;

// The Edit menu's commands over a document's history: Undo and Redo are
// enabled while there is a step to take back or redo, carry the step's name
// ("Undo Recolour") in their text and tooltip, and act on the document's
// undo stack. The actions belong to TMainActions (shared by the menu and the
// toolbar); the handler only wires them. Errors of the redraws that a step
// causes reach the code that called Undo or Redo; through the actions they
// end at the error boundary (Guarded) and are shown through the dialogs.
class TEditActionHandler : public QObject {
    Q_OBJECT
public:
    TEditActionHandler(TDocument &document, TMainDialogs &dialogs, TMainActions &actions, QObject *parent = nullptr);

    void Undo();
    void Redo();

private:
    TDocument &m_document;
    TMainDialogs &m_dialogs;
};

} // namespace korvane::viewer
