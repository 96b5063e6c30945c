// SPDX-License-Identifier: MIT
// What several korvane-cli commands share: the value names of the typed
// options, the CLI11 validator that checks and converts them, --td-format of
// every command that writes the TD/RA1 layout, and loading a sprite with
// korvane-cli's messages.
#pragma once

#include "Load.h"
#include "SHP.h"
#include "TDSave.h"

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace korvane::cli {

// The names an option accepts, each with the number it stands for.
using TChoices = std::vector<std::pair<std::string, int>>;

// --game: "td", "ra1", "ts", "ra2": the library's short game names, lower case.
const TChoices &GameChoices();
// --type: "animation", "building", "building-isosnow", ...: the library's
// sprite type names, lower case, " (" as "-" and without the ")".
const TChoices &SpriteTypeChoices();
// --compression: "0" to "3", the TS/RA2 writer's compression modes.
const TChoices &CompressionChoices();
// --layout: "ts" (ffTS), "td" (ffTD), as ToIndex numbers.
const TChoices &LayoutChoices();

// A CLI11 transformer that accepts exactly the names of choices (in any case
// when ignoreCase) and replaces the value with its number, so that the option
// can be bound to an integer.
CLI::Validator Choice(const TChoices &choices, bool ignoreCase);

// Adds option name, bound to number, that takes one of choices (Choice); the
// help shows the names, "a|b|c".
CLI::Option *AddChoice(CLI::App &app, const std::string &name, int &number, const std::string &help,
                       const TChoices &choices, bool ignoreCase);

// --td-format deltas|keyframes of every command that can write the TD/RA1
// layout: the two frame formats of the window's Save Options, deltas (its
// default) unless given. One help text and one check for all of them.
class TTDFormatOption {
public:
    // Adds the option to app and returns it (owned by app).
    CLI::Option *AddTo(CLI::App &app);
    // TUsageError "--td-format only goes with " + needs when the option was
    // given and layout, the layout the command writes, is not ffTD.
    void CheckLayout(TFileFormat layout, const std::string &needs = "--layout td") const;
    bool Given() const { return m_option && m_option->count() > 0; }
    TTDSaveMode Mode() const { return static_cast<TTDSaveMode>(m_mode); }

private:
    int m_mode = tdsDeltas;
    CLI::Option *m_option = nullptr;
};

// A CLI11 transformer that accepts a whole decimal number from low to high,
// written without sign "+", spaces or a base prefix, and passes it on in its
// plain decimal form.
CLI::Validator WholeNumber(int low, int high);

// A CLI11 check that the value is not empty; what names the value in the
// message ("a file", "a folder").
CLI::Validator NotEmpty(const std::string &what);

// A CLI11 check that the value is not "-": what ("a folder") can't be
// standard input or output.
CLI::Validator NotStandardStream(const std::string &what);

// "ts", "td" or "none", as info prints the layout read.
const char *FormatName(TFileFormat format);

// Loads a sprite file into loaded; returns false, with "korvane-cli: FILE:
// reason" on err, when the file can't be read or no reader accepts it.
bool LoadSprite(TLoadResult &loaded, const std::string &file, std::ostream &err, const TLoadOptions &options = {});

// What every command says of a file that no reader accepts, after
// "korvane-cli: FILE: ".
inline constexpr const char *NotSHPFileMessage = NotSpriteText;

} // namespace korvane::cli
