// SPDX-License-Identifier: MIT
// The checks of the colour scheme readers (declared in FuzzChecks.h).
#include "FuzzChecks.h"

#include "CScheme.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// Each check file names its helpers apart: a unity build compiles them as one file.
void Confirm(bool ok, const char *what)
{
    if (!ok)
        throw TFuzzFinding(what);
}

// Spells out all 256 entries as decimal index=value lines, so a text ending with them sets every
// index explicitly.
std::string DataKeys(const std::array<uint8_t, 256> &data)
{
    std::string text = "[Data]\n";
    for (size_t i = 0; i < 256; ++i)
        text += std::to_string(i) + "=" + std::to_string(data[i]) + "\n";
    return text;
}

} // namespace

void CheckReadSchemeBank(std::span<const uint8_t> input)
{
    // One scheme is in the list beforehand, so the checks can tell appending from replacing:
    // entries read from the bank start at list[1].
    TSchemeList list{TCScheme{"kept", IdentitySchemeData(), 5}};
    const TSchemeBankCount count = ReadSchemeBank(input, list);
    // The count is two bytes, low byte first: 02 01 promises 258. Input too short to hold it must
    // be reported as 0.
    const int promised = input.size() >= 2 ? input[0] | (input[1] << 8) : 0;
    Confirm(count.Promised == promised, "promised count is not the file's count");
    Confirm(count.Read >= 0 && count.Read <= count.Promised, "read more entries than promised");
    Confirm(list.size() == 1 + static_cast<size_t>(count.Read), "list grew by other than the entries read");
    Confirm(list[0] == TCScheme{"kept", IdentitySchemeData(), 5}, "an earlier scheme changed");

    // Walks the file in step with the list. An entry is a category byte, 256 Data bytes, a
    // two-byte name length and the name, so a name of 4 letters makes 263 bytes.
    size_t at = 2;
    for (size_t n = 1; n < list.size(); ++n) {
        const TCScheme &s = list[n];
        const size_t size = 259 + s.Name.size();
        // Has to come before the comparisons below, which index input up to at + size without a
        // bound of their own.
        Confirm(at + size <= input.size(), "an entry reaches past the end");
        Confirm(input[at] == s.GameType, "category differs from the file");
        Confirm(std::equal(s.Data.begin(), s.Data.end(), input.begin() + static_cast<std::ptrdiff_t>(at + 1)),
                "Data differs from the file");
        Confirm((input[at + 257] | (input[at + 258] << 8)) == static_cast<int>(s.Name.size()),
                "name length differs from the file");
        Confirm(std::equal(s.Name.begin(), s.Name.end(), input.begin() + static_cast<std::ptrdiff_t>(at + 259),
                           [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; }),
                "name differs from the file");
        at += size;
    }
    // Stopping early is accepted only if the next entry is cut off: with 300 bytes left a name
    // length of 41 still fits (259 + 41), 42 does not.
    if (count.Damaged()) {
        const size_t left = input.size() - at;
        const bool fits = left >= 259 && left - 259 >= static_cast<size_t>(input[at + 257] | (input[at + 258] << 8));
        Confirm(!fits, "stopped before an entry that fits");
    }
}

void CheckReadSchemeFile(std::span<const uint8_t> input)
{
    const TCScheme scheme = ParseSchemeText(input);
    Confirm(ParseSchemeText(input) == scheme, "reading the same text twice differs");

    // The name is written as a fixed n, so this comparison covers GameType and Data, whatever
    // characters the input's own name holds.
    const std::string canonical =
        "[Info]\nName=n\ngametype=" + std::to_string(scheme.GameType) + "\n" + DataKeys(scheme.Data);
    Confirm(ParseSchemeText(canonical) == TCScheme{"n", scheme.Data, scheme.GameType},
            "the scheme written back reads differently");

    // A NUL byte ends the text: nothing appended after it is read.
    if (std::find(input.begin(), input.end(), 0) != input.end())
        return;
    std::array<uint8_t, 256> ones;
    ones.fill(1);
    // The leading line break ends an unfinished last line of the input; without it [Info] would be
    // glued to that line.
    const std::string tail = "\n[Info]\nName=appended\ngametype=77\n" + DataKeys(ones);
    std::vector<uint8_t> longer(input.begin(), input.end());
    longer.insert(longer.end(), tail.begin(), tail.end());
    const TCScheme extended = ParseSchemeText(longer);
    for (size_t i = 0; i < 256; ++i) {
        // A value the input set stays; an index the input left alone is
        // either its own (an unparsable first value) or the appended 1.
        const bool set = scheme.Data[i] != i;
        Confirm(set ? extended.Data[i] == scheme.Data[i] : (extended.Data[i] == i || extended.Data[i] == 1),
                "an appended key overrode the input's value");
    }
    // A GameType of 0 may mean that the input set none, and then the appended 77 may show. The
    // name Untitled is treated the same way below.
    Confirm(scheme.GameType == 0 || extended.GameType == scheme.GameType, "an appended gametype overrode the input's");
    Confirm(scheme.Name == "Untitled" || extended.Name == scheme.Name, "an appended name overrode the input's");
}
