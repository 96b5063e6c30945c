// SPDX-License-Identifier: MIT
#include "MixNames.h"

#include "Errors.h"
#include "Stream.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace korvane {

// Turns the stored forms of file name lists into strings and back, and works out candidate names
// from INI text. Both list parsers take their counts with I32 and then let Strings move one
// running offset over the text, so the parts must be read in the order they are stored. Input that
// is cut short or overstates its count gives fewer names, not an error. No name is hashed here;
// the archive reader matches the results to entry IDs.
const std::array<uint8_t, 32> MixNameListSignature = {'X', 'C', 'C',  ' ',  'b',  'y',  ' ',  'O',  'l',  'a', 'f',
                                                      ' ', ' ', ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ', ' ',
                                                      ' ', ' ', 0x1A, 0x04, 0x17, 0x27, 0x10, 0x19, 0x80, 0x00};

namespace {

// The caller must know that four bytes exist from at. The bytes are widened to unsigned before the
// shifts, so a high last byte is no signed overflow; FF FF FF FF gives -1.
int32_t I32(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<int32_t>(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                                uint32_t(bytes[at + 3]) << 24);
}

void PutI32(std::vector<uint8_t> &bytes, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(v >> (8 * i)));
}

// The NUL-terminated strings from at, at most count, as far as the bytes go;
// at is left after the last one read.
std::vector<std::string> Strings(std::span<const uint8_t> bytes, size_t &at, uint64_t count)
{
    std::vector<std::string> strings;
    while (strings.size() < count && at < bytes.size()) {
        const auto begin = bytes.begin() + ptrdiff_t(at);
        const auto nul = std::find(begin, bytes.end(), uint8_t(0));
        // A string without its NUL is dropped and at stays at its start. From the bytes 'a', 0,
        // 'b' the result is "a" with at = 2, and the caller can tell a cut list by getting fewer
        // strings than it asked for.
        if (nul == bytes.end())
            break;
        strings.emplace_back(begin, nul);
        at = size_t(nul - bytes.begin()) + 1;
    }
    return strings;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<TMixNameList> ParseMixNameList(std::span<const uint8_t> bytes)
{
    constexpr size_t HeaderSize = 32 + 5 * 4;
    if (bytes.size() < HeaderSize ||
        !std::equal(MixNameListSignature.begin() + 24, MixNameListSignature.end(), bytes.begin() + 24))
        return std::nullopt;
    TMixNameList list;
    // After the 32 signature bytes come size at 32, type at 36 and version at 40, none of which is
    // looked at, then game at 44 and count at 48. A wrong size field therefore doesn't stop a list
    // from being read.
    list.Game = I32(bytes, 44);
    const int32_t count = I32(bytes, 48);
    size_t at = HeaderSize;
    // Each name takes at least its NUL, so the bytes bound the count.
    list.Names = Strings(bytes, at, count < 0 ? 0 : std::min<uint64_t>(uint64_t(count), bytes.size() - HeaderSize));
    return list;
}

std::vector<uint8_t> MakeMixNameList(const std::vector<std::string> &names, int32_t game)
{
    std::vector<uint8_t> bytes(MixNameListSignature.begin(), MixNameListSignature.end());
    // The size field covers the whole entry, header included: a single name of 5 characters gives
    // 52 + 5 + 1 = 58.
    size_t size = 32 + 5 * 4;
    for (const std::string &name : names)
        size += name.size() + 1;
    PutI32(bytes, static_cast<int32_t>(size));
    PutI32(bytes, 0);
    PutI32(bytes, 0);
    PutI32(bytes, game);
    PutI32(bytes, static_cast<int32_t>(names.size()));
    for (const std::string &name : names) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    return bytes;
}

std::array<std::vector<std::string>, 4> ParseGlobalNameList(std::span<const uint8_t> bytes)
{
    std::array<std::vector<std::string>, 4> lists;
    size_t at = 0;
    for (auto &list : lists) {
        // Strings never moves at past the end, so this subtraction can't wrap.
        if (bytes.size() - at < 4)
            break;
        const int32_t count = I32(bytes, at);
        at += 4;
        // An empty list is only its count, so the next list starts right here.
        if (count <= 0)
            continue;
        // Name and description, each at least its NUL.
        const uint64_t pairs = std::min<uint64_t>(uint64_t(count), (bytes.size() - at) / 2);
        std::vector<std::string> both = Strings(bytes, at, 2 * pairs);
        // Even places hold names and odd ones descriptions. When the bytes end between the two,
        // the last name is kept without its description.
        for (size_t i = 0; i < both.size(); i += 2)
            list.push_back(std::move(both[i]));
        // Fewer strings than promised means that at is not at the next list's count, and reading
        // on would take text for a number.
        if (both.size() < 2 * uint64_t(count))
            break;
    }
    return lists;
}

std::vector<std::string> ReadGlobalNameListFile(const std::string &path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::vector<std::string> names;
    for (auto &list : ParseGlobalNameList(bytes))
        names.insert(names.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    return names;
}

std::vector<std::string> NamesFromINI(std::string_view text)
{
    static const char *const extensions[] = {".shp", ".tem", ".sno", ".int", ".des", ".win",
                                             ".urb", ".ubn", ".lun", ".vxl", ".hva"};
    std::set<std::string> stems;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // A "\r\n" ending gives one extra empty line, which neither test below accepts.
        pos = end + 1;
        if (const size_t semicolon = line.find(';'); semicolon != std::string_view::npos)
            line = line.substr(0, semicolon);
        line = Trim(line);
        // The size test keeps "[]" out, which has no name between its brackets.
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            stems.insert(Lower(Trim(line.substr(1, line.size() - 2))));
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        if (Lower(Trim(line.substr(0, equals))) == "image")
            stems.insert(Lower(Trim(line.substr(equals + 1))));
    }
    std::vector<std::string> names;
    for (const std::string &stem : stems) {
        // A file name stem: no separators, short enough for the games.
        if (stem.empty() || stem.size() > 64 || stem.find_first_of("/\\ \t") != std::string::npos)
            continue;
        for (const char *extension : extensions)
            names.push_back(stem + extension);
    }
    // The loop gives each stem's names in the order of the extensions table, where ".tem" stands
    // before ".sno", so sorted stems don't make a sorted result.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace korvane
