// SPDX-License-Identifier: MIT
#include "LoadWarningsLabel.h"

#include "Document.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace korvane::viewer {

// Shows how many problems the loaded file has as a link, and lists them in a dialog when the link
// is clicked. Each spriteReplaced refills the stored lines from the document's warnings, and
// ExecList reads those lines later. The label starts hidden and appears when there is something to
// report.
TLoadWarningsLabel::TLoadWarningsLabel(TDocument &document, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setToolTip(QStringLiteral("Click for the list of problems the file has"));
    connect(&document, &TDocument::spriteReplaced, this, [this, &document] { ShowWarnings(document.File().Warnings); });
    connect(this, &QLabel::linkActivated, this, [this] { ExecList(); });
    hide();
}

// The empty result for 0 is what ShowWarnings takes as the sign to hide the label.
QString TLoadWarningsLabel::Caption(qsizetype problems)
{
    if (problems == 0)
        return {};
    if (problems == 1)
        return QStringLiteral("1 problem in this file");
    return QStringLiteral("%1 problems in this file").arg(problems);
}

void TLoadWarningsLabel::ShowWarnings(const std::vector<TLoadWarning> &warnings)
{
    // Cleared first, so the problems of the previous sprite don't pile up.
    m_lines.clear();
    for (const TLoadWarning &w : warnings)
        m_lines << QString::fromStdString(FormatWarning(w));
    const QString caption = Caption(m_lines.size());
    setText(caption.isEmpty() ? QString() : QStringLiteral("<a href=\"problems\">%1</a>").arg(caption.toHtmlEscaped()));
    setVisible(!caption.isEmpty());
}

void TLoadWarningsLabel::ExecList()
{
    QDialog dialog(window());
    dialog.setWindowTitle(Caption(m_lines.size()));
    auto *layout = new QVBoxLayout(&dialog);
    // A plain text widget shows the lines literally, even where a warning contains markup
    // characters.
    auto *list = new QPlainTextEdit(m_lines.join(QLatin1Char('\n')), &dialog);
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // The Close button has the reject role, so it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(640, 320);
    dialog.exec();
}

} // namespace korvane::viewer
