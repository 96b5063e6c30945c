// SPDX-License-Identifier: MIT
// The status bar's report of a damaged file: "N problems in this file" after
// a load that found problems, nothing otherwise; a click lists them.
#pragma once

#include "SHP.h"

#include <QLabel>
#include <QStringList>

#include <vector>

namespace korvane::viewer {

class TDocument;

class TLoadWarningsLabel : public QLabel {
    Q_OBJECT
public:
    // Follows the document: updated with the warnings of its file record
    // whenever the sprite is replaced.
    TLoadWarningsLabel(TDocument &document, QWidget *parent);

    // The problems of the sprite shown, one line each (FormatWarning).
    const QStringList &Lines() const { return m_lines; }
    // The status text: "" when there are none.
    static QString Caption(qsizetype problems);

    // Takes the problems a load found.
    void ShowWarnings(const std::vector<TLoadWarning> &warnings);
    // The list in a dialog (QDialog::exec).
    virtual void ExecList();

private:
    QStringList m_lines;
};

} // namespace korvane::viewer
