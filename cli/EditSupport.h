// SPDX-License-Identifier: MIT
// What the commands that change a sprite share: reading one sprite file,
// the frame numbers of their options ("3", "3-5", "all", "1,4,7-9"), and
// writing the result with --layout, --compression and --td-format.
#pragma once

#include "Command.h"
#include "Options.h"

#include "FrameOps.h"
#include "Load.h"
#include "SHP.h"

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace korvane::cli {

// Loads one sprite file ("-" standard input); false, with the message on
// err, when it can't be read or no reader accepts it.
bool LoadOne(TLoadResult &loaded, const std::string &path, const TContext &context, std::ostream &err);

// A whole decimal number without sign or spaces; TUsageError naming option
// otherwise.
int ParseCount(const std::string &text, const std::string &option);
// A signed whole decimal number ("-3", "12"); TUsageError otherwise.
int ParseOffset(const std::string &text, const std::string &option);
// "N", "N-M" or "all" (every addressable frame of sprite); TUsageError for
// anything else and for a range that runs backwards ("3-1"). A range past the sprite's frames is the library's refusal.
TFrameRange ParseRange(const std::string &text, const std::string &option, const TSHP &sprite,
                       TFrameAddressing addressing);
// Comma-separated numbers and ranges: "1,4,7-9", in order, each number once
// per mention.
std::vector<int> ParseList(const std::string &text, const std::string &option);
// text split at its first separator; the second part empty when there is none.
std::pair<std::string, std::string> SplitAt(const std::string &text, char separator);

// The refusal of every command that writes a sprite to a path the user
// typed or it derived: "OUT is a TD/RA1 SHP file; give --layout ts to
// replace it ..." (no line end, no program name) when the TS/RA2 layout
// would be written over an existing TD/RA1 file without --layout asking for
// it; "" otherwise. layoutGiven: --layout was given; knownTD: out is known
// to be a TD/RA1 file (the input itself, read as one).
std::string TDFileReplacedProblem(const std::string &out, TFileFormat written, bool layoutGiven, bool knownTD = false);

// --layout, --compression and --td-format of a command that writes a
// sprite. The sprite is written in the layout it was read in unless --layout
// says otherwise; --compression alone means the TS/RA2 layout; --td-format
// chooses the frames of the TD/RA1 layout and goes with nothing else.
class TSpriteOutput {
public:
    void AddOptions(CLI::App &app);
    // TUsageError for --compression with --layout td, and for --td-format
    // when --layout or --compression already say TS/RA2.
    void CheckUsage() const;
    // TUsageError for --td-format when a sprite read in readAs is not
    // written in the TD/RA1 layout; for a command to call once the sprite is
    // read, before it works on it or writes anything.
    void CheckFor(TFileFormat readAs) const { LayoutFor(readAs); }
    // Writes the sprite to path ("-" writes out, in memory first so that
    // nothing reaches it when the writer refuses the sprite), replacing a
    // file only when complete, in LayoutFor(readAs). False, with the reason
    // on err, when it can't be written.
    bool Write(const TSHP &sprite, TFileFormat readAs, const std::string &path, std::ostream &out,
               std::ostream &err) const;
    // Whether the sprite's canvas fits the layout LayoutFor(readAs) writes
    // (the TD/RA1 encoder's memory); false, with the refusal naming path on
    // err, when it doesn't. For a command to call before it works on a
    // sprite whose canvas it keeps.
    bool CheckWritable(const TSHP &sprite, TFileFormat readAs, const std::string &path, std::ostream &err) const;
    // Write of several sprites to their paths, all or none: every file is
    // written complete before any is replaced (TReplacingGroup), and one
    // that fails leaves every path as it was; a "-" goes to out once the
    // files are in place.
    struct TOutput {
        const TSHP *Sprite;
        std::string Path;
    };
    bool WriteAll(const std::vector<TOutput> &outputs, TFileFormat readAs, std::ostream &out, std::ostream &err) const;

private:
    // The layout written for a sprite read in readAs; TUsageError as CheckFor.
    TFileFormat LayoutFor(TFileFormat readAs) const;

    int m_compression = 0;
    int m_layout = ToIndex(ffTS);
    TTDFormatOption m_tdFormat;
    CLI::Option *m_compressionOption = nullptr;
    CLI::Option *m_layoutOption = nullptr;
};

} // namespace korvane::cli
