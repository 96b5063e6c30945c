// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

class QCommandLineParser;

namespace korvane {

// Answers "--help" and "--version" (with their short forms and
// "--help-all") as QCommandLineParser does, printed to standard output, and
// ends the process with status 0 — before the program makes its
// QApplication, which needs a display that these answers don't.
//
// describe sets up a parser as the program's own: its description, the help
// and version options and its arguments; the program gives its own parser the
// same describe, so both print the same text. name and version are what
// "--version" prints. Returns, having done nothing, when neither option is on
// the command line or the line does not parse without the toolkit's own
// options (such as "-platform"): the program's parser then answers.
void AnswerHelpOrVersion(int argc, char **argv, const QString &name, const QString &version,
                         const std::function<void(QCommandLineParser &)> &describe);

} // namespace korvane
