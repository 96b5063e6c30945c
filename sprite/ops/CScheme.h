// SPDX-License-Identifier: MIT
// Colour schemes: recolouring a sprite by substituting palette indices. A
// scheme names, for each of the 256 indices, the index that takes its place.
// Schemes come from the scheme folder ("cscheme" beside the program): the
// binary scheme bank "default.bcs" and any number of ".cscheme" INI files in
// the folder and below it. Schemes are only read, never written.
#pragma once

#include "Bitmap.h"
#include "SHP.h"
#include "TDSave.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The fixed category list. A scheme's GameType indexes it; index 0 ("All")
// lists every scheme, and a GameType of 0 or of 20 or more lists a scheme
// under "All" only.
inline constexpr int SchemeCategoryCount = 20;
extern const std::array<const char *, SchemeCategoryCount> SchemeCategories;

// The identity mapping: every index stays itself.
std::array<uint8_t, 256> IdentitySchemeData();

// One colour scheme. The default value is the scheme a file without any keys
// gives: "Untitled", category 0, the identity mapping.
struct TCScheme {
    std::string Name = "Untitled";                        // single-byte characters, as stored
    std::array<uint8_t, 256> Data = IdentitySchemeData(); // Data[i] replaces index i
    uint8_t GameType = 0;                                 // index into SchemeCategories

    friend bool operator==(const TCScheme &, const TCScheme &) = default;
};

// The scheme list in load order; a scheme's position is its identity in the
// colour switcher (thumbnail slot, list item).
using TSchemeList = std::vector<TCScheme>;

// What a bank read: the entry count its header promised and the entries read
// in full. Read < Promised means the file ends early (a damaged bank).
struct TSchemeBankCount {
    int Promised = 0;
    int Read = 0;
    bool Damaged() const { return Read < Promised; }
    friend bool operator==(const TSchemeBankCount &, const TSchemeBankCount &) = default;
};

// The file name of the scheme bank inside the scheme folder.
inline constexpr const char *SchemeBankFileName = "default.bcs";

// Appends the entries of bank bytes to list: a 16-bit little-endian count N,
// then N entries of a category byte, 256 bytes of Data, a 16-bit name length
// L and L bytes of name (L = 0: an empty name). Bytes after the N-th entry are
// ignored. Nothing is read past the end of bytes: entries read in full are
// appended, an entry cut off by the end is dropped and reading stops there.
TSchemeBankCount ReadSchemeBank(std::span<const uint8_t> bytes, TSchemeList &list);

// The scheme held by the text of a ".cscheme" INI file. Sections and keys match
// without regard to ASCII letter case; "[Info]" gives Name (missing:
// "Untitled"; present and empty: "") and "gametype" (default 0), "[Data]" the
// keys "0" to "255" (decimal, no leading zeros; default: the key's own
// number). An integer value is decimal with an optional sign, or hexadecimal
// after "$" or (for values longer than two characters) "0x"/"0X"; only its
// low 8 bits are kept, so 256 gives 0 and -1 gives 255. An empty value, one
// that is not such an integer, or one that does not fit 32 bits gives the
// key's default. Usual INI conventions otherwise: spaces around names and
// values are dropped (also before a key or section line: an indented line is a
// line of its own, never the continuation of the value before), one pair of
// matching quotes around a value is dropped,
// ";" and "#" start comment lines, ";" after a space starts an inline
// comment, the first occurrence of a key counts (also across repeated
// sections), a line longer than 199 characters is cut there. Never fails.
TCScheme ParseSchemeText(std::span<const uint8_t> text);
TCScheme ParseSchemeText(std::string_view text);

// The lines of a ".cscheme" text that ParseSchemeText drops or reads as a
// default, each "line N: WHY": a line that is neither a section, a comment nor
// a key and value; a key outside [Info] and [Data]; a key [Info] or [Data]
// does not know; a key given again (the first counts); a value that is not an
// integer; a line longer than 199 characters (cut). Empty for a sound file.
std::vector<std::string> SchemeTextProblems(std::span<const uint8_t> text);

// Whether a file name has the scheme file extension: from its last "." on,
// compared without regard to letter case, ".cscheme".
bool IsSchemeFileName(std::string_view name);

// The one-line warning for a damaged bank:
// "Scheme bank <path> is damaged: <Read> of <Promised> schemes read".
std::string SchemeBankWarning(const std::string &path, const TSchemeBankCount &count);

// Whether the scheme is listed under category at all: category is 0 ("All")
// or equals GameType. Category -1 (none selected) lists nothing.
bool SchemeInCategory(const TCScheme &scheme, int category);

// Whether the scheme is listed under category for a sprite whose used
// palette indices are flagged in used (UsedColours of all frames): category
// is 0 or equals GameType (category -1, none selected, lists nothing), and at
// least one used index i has Data[i] != i.
bool SchemeVisible(const TCScheme &scheme, int category, const std::array<uint8_t, 256> &used);

// The palette a sprite is seen through when its indices are remapped by the
// scheme while its palette stays: Q[i] = palette[Data[i]].
TPalette SchemePalette(const TPalette &palette, const TCScheme &scheme);

// The picture of the palette entries a scheme changes on a sprite: 192 x 192
// pixels of 16 x 16 cells of 12 x 12, index i in column i div 16 and row
// i mod 16. A cell whose index is used (used[i] set) and changed (Data[i] !=
// i) is filled with palette colour i; every other cell holds the 12 x 12
// checker tile. Drawn with the sprite's palette it shows the colours before,
// with SchemePalette the colours after.
inline constexpr int SchemePaletteCell = 12;
TBitmap24 DrawSchemePalette(const TPalette &palette, const TCScheme &scheme, const std::array<uint8_t, 256> &used);

// Recolours the sprite through the scheme: every pixel index p inside each
// frame's box becomes Data[p] (frames without pixels are skipped, shadow
// frames are remapped like the others). A box whose stored pixels end early
// keeps its zero end when Data[0] is 0 and is expanded to the whole box
// otherwise. The palette and the boxes are not changed; pixels outside a box
// are not part of the frame. The pixels change in place: a renderer of the
// sprite needs InvalidateFrames() afterwards.
void RecolourSprite(TSHP &sprite, const TCScheme &scheme);

// The scheme a user names: a text of decimal digits only is a position in
// list; any other text is a scheme name, matched exactly first and then
// without regard to ASCII letter case (the first match in list order).
// ESpriteError "Unknown colour scheme: <text>" when nothing matches.
const TCScheme &FindScheme(const TSchemeList &list, const std::string &text);

// A category by number (0 to 19) or by caption (any ASCII letter case).
// ESpriteError "Unknown scheme category: <text>" when nothing matches.
int FindSchemeCategory(const std::string &text);

} // namespace korvane
