// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <string_view>

namespace korvane {

namespace {

// The spellings of QCommandLineParser's help and version options.
bool AsksForHelpOrVersion(int argc, char **argv)
{
    static constexpr std::array<std::string_view, 6> spellings = {"-h",         "--help", "-?",
                                                                  "--help-all", "-v",     "--version"};
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--")
            break; // the rest are file names
        if (std::find(spellings.begin(), spellings.end(), argument) != spellings.end())
            return true;
    }
    return false;
}

} // namespace

void AnswerHelpOrVersion(int argc, char **argv, const QString &name, const QString &version,
                         const std::function<void(QCommandLineParser &)> &describe)
{
    if (!AsksForHelpOrVersion(argc, argv))
        return;
    // A core application reads the command line and knows the program's name
    // without connecting to any display; it is gone again before the
    // program's QApplication is made.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
    QCommandLineParser parser;
    describe(parser);
    if (parser.parse(QCoreApplication::arguments()))
        parser.process(app); // prints and exits for help and version
}

} // namespace korvane
