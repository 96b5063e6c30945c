// SPDX-License-Identifier: MIT
#include "CScheme.h"

#include "Errors.h"
#include "PNGHelpers.h"
#include "Stream.h"

#include <ini.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

namespace korvane {

// Reads colour schemes, each a table of 256 palette indices with a name and a category, from a
// binary bank or from INI text, and applies them to palettes and sprites. INI text goes through
// inih: a line source feeds it from memory and a handler gathers the values, while a separate pass
// over the same text explains what gets ignored. Both share the helpers for keys, quotes and
// integers, so a change of the rules there reaches both. A category number is an index into this
// table, and 0 stands for every scheme.
const std::array<const char *, SchemeCategoryCount> SchemeCategories = {
    "All",      "Tiberian Sun", "Red Alert 2", "Yuri's Revenge", "Allied",        "Soviet",      "Yuri",
    "Brick",    "Grayscale",    "Remap",       "Brown 1",        "Brown 2",       "Blue",        "Green",
    "No Unlit", "Red",          "Yellow",      "Others",         "Tiberian Dawn", "Red Alert 1",
};

// The table that changes nothing: each index maps to itself.
std::array<uint8_t, 256> IdentitySchemeData()
{
    std::array<uint8_t, 256> data{};
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    return data;
}

// ---------------------------------------------------------------------------
// The bank.

namespace {

constexpr size_t BankEntryFixedSize = 1 + 256 + 2; // category, Data, name length

// Little-endian: the bytes 34 12 give 0x1234. The caller must have checked that at + 1 lies inside
// bytes.
uint16_t U16At(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

} // namespace

// Appends to list without clearing it. Whole entries before a cut stay in the list, and Read below
// Promised is the only sign that the bank ended early; bytes after the last promised entry are
// ignored.
TSchemeBankCount ReadSchemeBank(std::span<const uint8_t> bytes, TSchemeList &list)
{
    TSchemeBankCount count;
    if (bytes.size() < 2)
        return count; // not even a count: a bank of nothing
    count.Promised = U16At(bytes, 0);
    size_t at = 2;
    for (int n = 0; n < count.Promised; ++n) {
        // Every length is checked against what is left before it is used, so
        // a cut-off entry (or its name) is never read past the end.
        if (bytes.size() - at < BankEntryFixedSize)
            break;
        // The length sits after the category byte and the 256 Data bytes, hence offset 257; the
        // check above has made sure it is there.
        const size_t nameLength = U16At(bytes, at + 257);
        if (bytes.size() - at - BankEntryFixedSize < nameLength)
            break;
        TCScheme scheme;
        scheme.GameType = bytes[at];
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1), 256, scheme.Data.begin());
        const auto name = bytes.subspan(at + BankEntryFixedSize, nameLength);
        scheme.Name.assign(name.begin(), name.end());
        list.push_back(std::move(scheme));
        // at never passes the end, so the unsigned subtractions above can't wrap. An entry with a
        // 5-byte name moves it by 264.
        at += BankEntryFixedSize + nameLength;
        ++count.Read;
    }
    return count;
}

std::string SchemeBankWarning(const std::string &path, const TSchemeBankCount &count)
{
    return "Scheme bank " + path + " is damaged: " + std::to_string(count.Read) + " of " +
           std::to_string(count.Promised) + " schemes read";
}

// ---------------------------------------------------------------------------
// Scheme files.

namespace {

// Folds only A to Z, whatever the locale; other bytes, such as those of UTF-8 letters, must match
// exactly.
bool SameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Drops one matching pair of quotes at most; a lone quote or a mixed pair stays part of the value.
std::string_view Unquoted(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// text without the spaces and tabs at either end.
std::string_view Trimmed(std::string_view text)
{
    // The carriage return counts as white space too, so lines ending in CR LF leave nothing
    // behind.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Accepts digits only, with no sign, prefix or space, and limit itself is still allowed. Leading
// zeros pass; a caller that minds them must check first.
std::optional<uint64_t> ParseDigits(std::string_view digits, unsigned base, uint64_t limit)
{
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * base + digit;
        // Testing after each digit keeps value within limit before the next multiplication, so
        // with the 32-bit limits used here the 64-bit sum can't overflow, however long the text
        // is.
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

// The integer of an INI value (quotes already dropped), or none.
std::optional<int64_t> ParseSchemeInteger(std::string_view text)
{
    // A bare "0x" fails the size test, falls through to the decimal branch and is refused there at
    // the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const auto value = ParseDigits(text.substr(2), 16, 0xFFFFFFFFu);
        return value ? std::optional<int64_t>(static_cast<int64_t>(*value)) : std::nullopt;
    }
    if (!text.empty() && text[0] == '$') {
        const auto value = ParseDigits(text.substr(1), 16, 0xFFFFFFFFu);
        return value ? std::optional<int64_t>(static_cast<int64_t>(*value)) : std::nullopt;
    }
    bool negative = false;
    // A sign goes with decimal only: "-0x10" loses its "-" and then fails at the "x".
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // The limits are those of a signed 32-bit integer, so -2147483648 is accepted and 2147483648
    // is not.
    const auto value = ParseDigits(text, 10, negative ? 0x80000000u : 0x7FFFFFFFu);
    if (!value)
        return std::nullopt;
    return negative ? -static_cast<int64_t>(*value) : static_cast<int64_t>(*value);
}

// The Data index a key names: "0" to "255" in decimal without leading zeros.
std::optional<size_t> DataKeyIndex(std::string_view key)
{
    // Refusing leading zeros gives each index exactly one spelling: "7" is a key, "07" is not, and
    // "0" alone still is.
    if (key.empty() || key.size() > 3 || (key.size() > 1 && key[0] == '0'))
        return std::nullopt;
    const auto value = ParseDigits(key, 10, 255);
    return value ? std::optional<size_t>(static_cast<size_t>(*value)) : std::nullopt;
}

// What the INI handler collects: the first value of each key counts.
struct TSchemeReading {
    TCScheme Scheme;
    bool NameSeen = false;
    bool GameTypeSeen = false;
    // One flag per palette index, so a repeated key is caught without comparing values; an index
    // never seen keeps what Scheme started with.
    std::array<bool, 256> DataSeen{};
};

// Called by inih for each key it reads, with user pointing at the TSchemeReading given to the
// parser. Unknown sections and keys fall through without effect.
int SchemeIniHandler(void *user, const char *section, const char *name, const char *value)
{
    auto &r = *static_cast<TSchemeReading *>(user);
    const std::string_view text = Unquoted(value);
    if (SameLetters(section, "Info")) {
        if (SameLetters(name, "Name") && !r.NameSeen) {
            r.NameSeen = true;
            r.Scheme.Name = std::string(text);
        } else if (SameLetters(name, "gametype") && !r.GameTypeSeen) {
            // Set before the value is parsed: a malformed first value still uses up the key, and a
            // later good one is ignored.
            r.GameTypeSeen = true;
            if (const auto v = ParseSchemeInteger(text))
                r.Scheme.GameType = static_cast<uint8_t>(static_cast<uint64_t>(*v) & 0xFF);
        }
    } else if (SameLetters(section, "Data")) {
        // The index is tested before it is used to look up DataSeen, since a key that isn't an
        // index gives no value to dereference.
        if (const auto i = DataKeyIndex(name); i && !r.DataSeen[*i]) {
            r.DataSeen[*i] = true;
            // Only the low byte is kept, so 256 becomes 0 and -1 becomes 255.
            if (const auto v = ParseSchemeInteger(text))
                r.Scheme.Data[*i] = static_cast<uint8_t>(static_cast<uint64_t>(*v) & 0xFF);
        }
    }
    return 1; // keep going: malformed lines are skipped, never fatal
}

// Feeds inih one line at a time, like fgets, from memory. A line longer than
// the parser's buffer is cut there and the rest of it skipped, so an
// overlong line never turns into further lines. A NUL byte ends the text.
// Leading spaces and tabs are dropped: inih reads an indented line as the
// continuation of the value before, which would lose a hand-indented key.
struct TLineSource {
    // A view, not a copy: the text must outlive the parse.
    std::span<const uint8_t> Bytes;
    size_t At = 0;
};

char *ReadIniLine(char *line, int size, void *stream)
{
    auto &s = *static_cast<TLineSource *>(stream);
    // With size below 2 there is no room for a character and the ending NUL, and returning an
    // empty line each time would never reach the end.
    if (s.At >= s.Bytes.size() || s.Bytes[s.At] == 0 || size < 2)
        return nullptr;
    while (s.At < s.Bytes.size() && (s.Bytes[s.At] == ' ' || s.Bytes[s.At] == '\t'))
        ++s.At;
    size_t n = 0;
    const size_t room = static_cast<size_t>(size) - 1;
    // Runs on to the line's end even when the buffer is full, which is what discards the rest of
    // an overlong line. A size of 200 stores 199 characters.
    while (s.At < s.Bytes.size() && s.Bytes[s.At] != 0) {
        const char c = static_cast<char>(s.Bytes[s.At++]);
        if (n < room)
            line[n++] = c;
        if (c == '\n')
            break;
    }
    line[n] = '\0';
    return line;
}

} // namespace

// Only reports, in the order of the lines, and changes no scheme. It follows the text by itself,
// so a change to the reader's rules has to be made here as well.
std::vector<std::string> SchemeTextProblems(std::span<const uint8_t> text)
{
    // The same line rules as the reader: lines of at most 199 characters,
    // leading spaces and tabs dropped, ";" and "#" comment lines, "=" or ":"
    // between key and value.
    constexpr size_t LineLimit = 199;
    std::vector<std::string> problems;
    std::string section;
    std::set<std::string> seen;
    size_t at = 0;
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    for (int number = 1; at < text.size() && text[at] != 0; ++number) {
        std::string line;
        while (at < text.size() && text[at] != 0 && text[at] != '\n')
            line += static_cast<char>(text[at++]);
        if (at < text.size() && text[at] == '\n')
            ++at;
        const auto problem = [&](const std::string &why) {
            problems.push_back("line " + std::to_string(number) + ": " + why);
        };
        if (line.size() > LineLimit) {
            problem("longer than 199 characters, read up to there");
            line.resize(LineLimit);
        }
        const std::string_view trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#')
            continue;
        if (trimmed[0] == '[') {
            const size_t end = trimmed.find(']');
            // A broken header leaves section as it was, so the keys below it are still judged
            // under the previous section.
            if (end == std::string_view::npos)
                problem("a section without \"]\", left out");
            else
                section = std::string(Trimmed(trimmed.substr(1, end - 1)));
            continue;
        }
        const size_t equals = trimmed.find_first_of("=:");
        if (equals == std::string_view::npos) {
            problem("neither a section, a comment nor KEY=VALUE, left out");
            continue;
        }
        const std::string key(Trimmed(trimmed.substr(0, equals)));
        std::string_view value = Trimmed(trimmed.substr(equals + 1));
        // An inline comment starts at ";" after white space.
        for (size_t k = 1; k < value.size(); ++k)
            if (value[k] == ';' && (value[k - 1] == ' ' || value[k - 1] == '\t')) {
                // A ";" with no white space before it belongs to the value, as in "a;b".
                value = Trimmed(value.substr(0, k));
                break;
            }
        value = Unquoted(value);
        // Both are false before the first header, when section is still empty, so early keys are
        // reported as outside.
        const bool info = SameLetters(section, "Info"), data = SameLetters(section, "Data");
        if (!info && !data) {
            problem("key " + key + " outside [Info] and [Data], left out");
            continue;
        }
        const bool name = info && SameLetters(key, "Name"), gameType = info && SameLetters(key, "gametype");
        if (info && !name && !gameType) {
            problem("[Info] has no key " + key + ", left out");
            continue;
        }
        if (data && !DataKeyIndex(key)) {
            problem("[Data] key " + key + " is not a palette index 0 to 255, left out");
            continue;
        }
        // Lower case makes "Name" and "NAME" the same key. The unsigned char parameter matters, as
        // std::tolower is undefined for negative values.
        std::string id = (info ? "info:" : "data:") + key;
        std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
        if (data)
            id = "data:" + std::to_string(*DataKeyIndex(key));
        // Recorded before the value is checked, as in the handler: the first line claims the key
        // even when its value is bad.
        if (!seen.insert(id).second) {
            problem(key + " given again, the first one counts");
            continue;
        }
        // Name takes any text, and an empty value is passed over without a message.
        if (!name && !value.empty() && !ParseSchemeInteger(value))
            problem("the value of " + key + " is not an integer, the default is used");
    }
    return problems;
}

// Has no failure result: inih's return value is not used, and whatever the text doesn't set keeps
// the value a new TCScheme has. Text without a valid key gives an unchanged default scheme.
TCScheme ParseSchemeText(std::span<const uint8_t> text)
{
    TSchemeReading reading;
    TLineSource source{text};
    ini_parse_stream(ReadIniLine, &source, SchemeIniHandler, &reading);
    return reading.Scheme;
}

TCScheme ParseSchemeText(std::string_view text)
{
    return ParseSchemeText(std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}

// Looks at the last dot only, so "a.cscheme.bak" is not one, while "A.CSCHEME" is.
bool IsSchemeFileName(std::string_view name)
{
    const size_t dot = name.rfind('.');
    return dot != std::string_view::npos && SameLetters(name.substr(dot), ".cscheme");
}

// ---------------------------------------------------------------------------
// Using schemes.

bool SchemeInCategory(const TCScheme &scheme, int category)
{
    // A scheme whose GameType is 0 shows up under category 0 alone, and a negative category
    // matches nothing.
    return category == 0 || (category > 0 && category == scheme.GameType);
}

// Hides schemes that would make no difference: at least one used index must map to another one.
bool SchemeVisible(const TCScheme &scheme, int category, const std::array<uint8_t, 256> &used)
{
    if (!SchemeInCategory(scheme, category))
        return false;
    for (size_t i = 0; i < 256; ++i)
        if (used[i] && scheme.Data[i] != i)
            return true;
    return false;
}

// Gives the scheme's look without touching pixels: with Data[16] = 80, entry 16 gets the colour of
// entry 80. Use it or RecolourSprite, not both, or the mapping is applied twice.
TPalette SchemePalette(const TPalette &palette, const TCScheme &scheme)
{
    TPalette result;
    for (size_t i = 0; i < 256; ++i)
        result[i] = palette[scheme.Data[i]];
    return result;
}

TBitmap24 DrawSchemePalette(const TPalette &palette, const TCScheme &scheme, const std::array<uint8_t, 256> &used)
{
    constexpr int cell = SchemePaletteCell;
    TBitmap24 picture;
    picture.SetSize(16 * cell, 16 * cell);
    const TBitmap24 &checker = Checker12();
    for (int i = 0; i < 256; ++i) {
        const auto index = static_cast<size_t>(i);
        // Only an index that is in use and changed by the scheme gets its colour, taken from the
        // palette as it was before the change.
        const bool shown = used[index] && scheme.Data[index] != i;
        const TRGB colour = palette[index];
        // Indices run down the columns: 35 lands in column 2, row 3.
        const int left = (i / 16) * cell, top = (i % 16) * cell;
        for (int y = 0; y < cell; ++y) {
            uint8_t *row = picture.Row(top + y) + static_cast<size_t>(left) * 3;
            if (!shown) {
                // The tile restarts in each cell, so the checker picture must be at least one cell
                // wide and high.
                std::memcpy(row, checker.Row(y), static_cast<size_t>(cell) * 3);
                continue;
            }
            for (size_t x = 0; x < static_cast<size_t>(cell); ++x) {
                row[x * 3] = colour.B;
                row[x * 3 + 1] = colour.G;
                row[x * 3 + 2] = colour.R;
            }
        }
    }
    return picture;
}

// Rewrites the pixels in place and leaves the palette alone. The mapping is generally lossy: two
// indices sent to the same target can't be told apart afterwards.
void RecolourSprite(TSHP &sprite, const TCScheme &scheme)
{
    for (TSHPFrame &frame : sprite.Frames) {
        if (!frame.HasPixels())
            continue;
        // The box's unstored end is index 0, which the scheme may change.
        if (scheme.Data[0] != 0)
            frame.Expand();
        // Pixels never hold more than the box; the bound keeps a longer one harmless.
        const size_t end = std::min(frame.Pixels.size(), frame.Area());
        // Each pixel is looked up once, so a scheme that swaps 5 and 6 works without a temporary
        // copy.
        for (size_t p = 0; p < end; ++p)
            frame.Pixels[p] = scheme.Data[frame.Pixels[p]];
    }
}

// The reference points into list and holds only while the list is not changed.
const TCScheme &FindScheme(const TSchemeList &list, const std::string &text)
{
    // Text made of digits is always a position, never a name: "007" means entry 7, and a number
    // past the end throws even if a scheme is called that. The empty test is needed because all_of
    // is true for empty text.
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        if (const auto index = ParseDigits(text, 10, 0xFFFFFFFFu); index && *index < list.size())
            return list[static_cast<size_t>(*index)];
        throw ESpriteError("Unknown colour scheme: " + text);
    }
    // Exact names go first, so of two names differing only in letter case each can still be
    // reached; among equal names the earliest wins.
    for (const TCScheme &scheme : list)
        if (scheme.Name == text)
            return scheme;
    for (const TCScheme &scheme : list)
        if (SameLetters(scheme.Name, text))
            return scheme;
    throw ESpriteError("Unknown colour scheme: " + text);
}

// Takes a number or a name in any letter case: "18" and "tiberian dawn" both give 18. A number out
// of range falls through to the names and ends in the exception.
int FindSchemeCategory(const std::string &text)
{
    if (const auto n = ParseDigits(text, 10, 255); n && *n < SchemeCategoryCount)
        return static_cast<int>(*n);
    for (int c = 0; c < SchemeCategoryCount; ++c)
        if (SameLetters(SchemeCategories[static_cast<size_t>(c)], text))
            return c;
    throw ESpriteError("Unknown scheme category: " + text);
}

} // namespace korvane
