// SPDX-License-Identifier: MIT
#include "Options.h"

#include "Command.h"

#include "ArchivePath.h"
#include "Errors.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace korvane::cli {

namespace {

// Builds the name tables and CLI11 validators behind the typed options, and loads sprites with
// uniform error messages. A table pairs each name with a number; AddChoice attaches a validator
// that swaps the typed name for the digits of its number, which CLI11 then stores in a bound int.
// The validators follow CLI11's convention that an empty string accepts a value and any other
// string is the error shown.
std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "Building (IsoSnow)" -> "building-isosnow".
std::string OptionName(const std::string &displayName)
{
    std::string name;
    for (unsigned char c : displayName) {
        if (c == ' ')
            name += '-';
        else if (c != '(' && c != ')')
            name += static_cast<char>(std::tolower(c));
    }
    return name;
}

} // namespace

const TChoices &GameChoices()
{
    // Built once, at the first call. Being static, the table outlives every caller, so returning a
    // reference is sound.
    static const TChoices choices = [] {
        TChoices c;
        for (int game = 0; game < GameCount; ++game)
            c.emplace_back(Lower(GameShortName(game)), game);
        return c;
    }();
    return choices;
}

const TChoices &SpriteTypeChoices()
{
    static const TChoices choices = [] {
        TChoices c;
        for (int type = 0; type < SpriteTypeCount; ++type)
            c.emplace_back(OptionName(SpriteTypeName(type)), type);
        return c;
    }();
    return choices;
}

const TChoices &CompressionChoices()
{
    static const TChoices choices = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}};
    return choices;
}

const TChoices &LayoutChoices()
{
    static const TChoices choices = {{"ts", ToIndex(ffTS)}, {"td", ToIndex(ffTD)}};
    return choices;
}

CLI::Validator Choice(const TChoices &choices, bool ignoreCase)
{
    std::string names;
    for (const auto &choice : choices)
        names += (names.empty() ? "" : "|") + choice.first;
    // The table and the names are captured by copy, because the validator runs at parse time, when
    // a temporary table such as the one for --td-format is gone.
    return CLI::Validator(
        [choices, ignoreCase, names](std::string &value) -> std::string {
            // Only the typed value is lowered, so a table used with ignoreCase must hold
            // lower-case names; a name with a capital would never match.
            const std::string key = ignoreCase ? Lower(value) : value;
            for (const auto &[name, number] : choices) {
                if (key == name) {
                    value = std::to_string(number);
                    return {};
                }
            }
            return "unknown value " + value + ", not one of " + names;
        },
        "");
}

CLI::Option *AddChoice(CLI::App &app, const std::string &name, int &number, const std::string &help,
                       const TChoices &choices, bool ignoreCase)
{
    std::string names;
    for (const auto &choice : choices)
        names += (names.empty() ? "" : "|") + choice.first;
    // transform, not check: CLI11 lets only a transform change the value, and without the change a
    // name would reach the int conversion. The int keeps its initial value when the option is
    // absent.
    return app.add_option(name, number, help)->transform(Choice(choices, ignoreCase))->type_name(names);
}

CLI::Option *TTDFormatOption::AddTo(CLI::App &app)
{
    // The two TD/RA1 modes of the window's Save Options, its default first.
    m_option = AddChoice(app, "--td-format", m_mode,
                         std::string("TD/RA1 only: deltas \"") + TDSaveModeNames[tdsDeltas] +
                             "\" (default) or keyframes \"" + TDSaveModeNames[tdsKeyFrames] + "\"",
                         {{"deltas", tdsDeltas}, {"keyframes", tdsKeyFrames}}, false);
    return m_option;
}

void TTDFormatOption::CheckLayout(TFileFormat layout, const std::string &needs) const
{
    // Tests whether the option was given, not its mode, so the default passes with any layout
    // while an explicit "deltas" is refused for TS.
    if (Given() && layout != ffTD)
        throw TUsageError{"--td-format only goes with " + needs};
}

CLI::Validator WholeNumber(int low, int high)
{
    return CLI::Validator(
        [low, high](std::string &value) -> std::string {
            int number = 0;
            const char *end = value.data() + value.size();
            const auto [ptr, ec] = std::from_chars(value.data(), end, number);
            // ptr must reach the end, so "12x" fails, as do " 5" and "+5", which from_chars does
            // not take. A number too large for int sets ec. With limits 0 and 10, "007" is
            // accepted and becomes "7".
            if (value.empty() || ec != std::errc() || ptr != end || number < low || number > high)
                return "needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not " +
                       value;
            value = std::to_string(number);
            return {};
        },
        "");
}

CLI::Validator NotEmpty(const std::string &what)
{
    return CLI::Validator(
        [what](std::string &value) -> std::string { return value.empty() ? "needs " + what : std::string(); }, "");
}

CLI::Validator NotStandardStream(const std::string &what)
{
    return CLI::Validator(
        [what](std::string &value) -> std::string {
            return value == "-" ? "needs " + what + ", not - (standard input or output)" : std::string();
        },
        "");
}

const char *FormatName(TFileFormat format)
{
    switch (format) {
    case ffTS:
        return "ts";
    case ffTD:
        return "td";
    default:
        return "none";
    }
}

bool LoadSprite(TLoadResult &loaded, const std::string &file, std::ostream &err, const TLoadOptions &options)
{
    try {
        loaded = LoadSpriteFromPath(file, options);
    } catch (const ESpriteError &e) {
        err << "korvane-cli: " << file << ": " << e.what() << "\n";
        return false;
    }
    // A load can return without an exception and still have recognised no format. loaded has been
    // overwritten by then, so callers must go by the returned bool.
    if (loaded.Format == ffNone) {
        err << "korvane-cli: " << file << ": " << NotSHPFileMessage << "\n";
        return false;
    }
    return true;
}

} // namespace korvane::cli
