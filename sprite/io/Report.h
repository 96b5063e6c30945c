// SPDX-License-Identifier: MIT
#pragma once

#include "Errors.h"
#include "LayoutTS.h"
#include "Load.h"
#include "SHP.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Header reports of the sprite files of a folder: for every TS/RA2 sprite its
// stored file header and one line per stored frame header, as text lines.
// Korvane's Debug menu saves them next to the program; korvane-cli prints them.

namespace korvane {

// Which frame lines a report holds.
enum class TReportFrames : uint8_t {
    All,         // every frame
    Interesting, // only frames that are not boring (IsBoringFrame)
};

// Files seen by a folder report. Processed counts every sprite file listed,
// Ignored those among them that no reader accepted.
struct TReportCounts {
    int Processed = 0;
    int Ignored = 0;
    friend bool operator==(const TReportCounts &, const TReportCounts &) = default;
};

struct TFolderReport {
    std::vector<std::string> Lines; // without line ends; "" is an empty line
    TReportCounts Counts;
};

inline constexpr size_t ReportFrameHeaderSize = TSFrameHeaderSize; // one TS/RA2 frame header

// One entry of a walk over the sprite files below a folder.
struct TScannedFile {
    enum class TKind : uint8_t {
        Sprite,           // a regular file with a sprite extension
        NotRegularFile,   // a FIFO, device or socket with a sprite extension: left out
        UnreadableFolder, // a folder that could not be listed: Problem says why
    };
    std::string Path;
    TKind Kind = TKind::Sprite;
    std::string Problem; // UnreadableFolder: "Cannot read folder "PATH". REASON"
};

// The walk of ScanSpriteFiles, going on past what it can't use: special
// files with a sprite extension and folders that can't be listed (the top
// folder too) are entries of their own, in walk order. Never throws for a
// folder that can't be listed.
std::vector<TScannedFile> ScanSpriteFolder(const std::string &folder);

// The full paths of every regular file below folder whose extension IsSHPExtension
// accepts, walked depth first in ListFolder order: in each folder its
// sub-folders first, each walked completely when it is met, then its files,
// each group in NaturalLess order. Paths are folder (with "/" added when it
// has none) + the names below it joined by "/". A folder reached again
// through a symbolic link is not walked twice. Throws EFileError when folder
// or a folder below it cannot be listed.
std::vector<std::string> ScanSpriteFiles(const std::string &folder);

// A frame is boring when its width or height is 0, or when its flags are
// below 4 and its reserved word, fourth radar byte and reserved double word
// are all 0. header: ReportFrameHeaderSize bytes in the TS/RA2 layout.
bool IsBoringFrame(const uint8_t *header);

// The report line of frame index with the given stored header, e.g.
// "Frame 0000:    0,   0   60 x   48 0003 0000 000,000,000,000 00000000 00000320":
// index padded to 4 with zeros; x, y, width, height padded to 4 with spaces;
// flags and reserved word as 4 upper-case hexadecimal digits; the radar colour
// red, green, blue and the fourth radar byte (file bytes 14, 13, 12, 15) padded
// to 3 with zeros; the reserved double word and the data offset as 8
// upper-case hexadecimal digits. Longer numbers are never cut.
std::string FrameReportLine(int index, const uint8_t *header);

// Appends the report lines of one load, named relativeName in them. The file
// should have been loaded with KeepHeaders and HeadersOnly on (the stored
// headers are loaded.RawHeader and RawFrameHeaders, read through the TS/RA2
// layout's ParseTSHeader and ParseTSFrameHeader). Returns false, adding
// nothing, when no reader accepted the file (loaded.Format ffNone): the
// caller counts it as ignored. Otherwise, in this order:
// - canvas width or height 0: relativeName, "Width or Height is Zero!", ""
//   (nothing for TReportFrames::Interesting);
// - a TD/RA1 sprite: nothing;
// - no stored headers: relativeName,
//   "Error: Stored Headers are Nil.... Error Loading?", "" (both kinds);
// - else the header line relativeName + " " + W + "x" + H + " Count: " + N
//   from the stored file header, one FrameReportLine per stored frame header
//   and an empty line. For TReportFrames::Interesting the boring frames are
//   left out, and a sprite without any other frame leaves no line at all.
bool WriteSpriteReport(const TLoadResult &loaded, const std::string &relativeName, TReportFrames frames,
                       std::vector<std::string> &lines);

// Scans folder (ScanSpriteFiles), loads each file with headers only
// (TLoadOptions HeadersOnly and KeepHeaders: no pixels) and reports it, in
// scan order. Relative names are the paths below folder with
// "/" between the names. Any failure to list a folder or to open or load a
// file (EFileError, EMemoryLimit, ...) goes on to the caller: there is no
// report then. Sprites are loaded one at a time.
TFolderReport MakeFolderReport(const std::string &folder, TReportFrames frames);

// MakeFolderReport file by file: the folder is scanned first (a folder that
// cannot be listed throws before sink is called), then each file is loaded
// and its lines, when it has any, given to sink before the next file is
// loaded, so that a caller printing them holds one file's lines at a time. A
// file that fails to load throws after the lines of the files before it.
TReportCounts ReportFolderFiles(const std::string &folder, TReportFrames frames,
                                const std::function<void(const std::vector<std::string> &)> &sink);

// The lines as one text, each line followed by lineEnd (CR LF in the files).
std::string JoinReportLines(const std::vector<std::string> &lines, std::string_view lineEnd = "\r\n");

// The report file's name: "SHPs_debug.txt", or "SHPs_debug_notboring.txt" for
// TReportFrames::Interesting.
const char *ReportFileName(TReportFrames frames);

// The report was made but its file could not be written (a folder without
// write permission, a full disk). what() is the writer's message, naming the
// file and the system's reason.
class EReportNotSaved : public EFileError {
public:
    using EFileError::EFileError;
};

// Makes the report of folder and writes it to reportPath with CR LF line ends
// through WriteFileReplacing. A folder that does not exist gives an empty
// report (an empty file, counts 0). Failures to make the report as
// MakeFolderReport; a report file that cannot be written raises
// EReportNotSaved. Nothing is written when the report fails.
TReportCounts SaveFolderReport(const std::string &folder, const std::string &reportPath, TReportFrames frames);

// "P SHP(s) Processed. I SHP(s) ignored (Not TD/TS SHP)".
std::string ReportSummary(const TReportCounts &counts);
// "SHPs_debug.txt saved. " + ReportSummary: the closing message of both
// Debug menu reports.
std::string ReportSavedMessage(const TReportCounts &counts);

} // namespace korvane
