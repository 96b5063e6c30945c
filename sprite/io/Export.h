// SPDX-License-Identifier: MIT
// Exporting a loaded sprite into a folder, one call a format: every frame as
// a raw canvas of palette indices, as a drawn RGBA PNG or as a palette PNG;
// all frames as one sprite map; the animation as a GIF or an animated PNG.
// Each call makes the folder, names the files, replaces or refuses earlier
// frame files, writes, and says what it did. korvane-cli's export is a front
// over ExportSprite.
#pragma once

#include "Animation.h"
#include "Render.h"
#include "SHP.h"
#include "SpriteMap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// --- frame file names -------------------------------------------------------

// The template of the default frame file names: "frame_00000.png", ...
inline constexpr const char *DefaultFrameNameTemplate = "frame_{frame}";

// The file name (no folder) of frame index: the template with {name} (the
// sprite name, each "/" as "_") and {frame} (index padded with "0" to 5
// digits) filled in, then ext (".png"). A template should hold {frame}
// exactly once, no "/" and no other "{...}".
std::string FrameName(const std::string &nameTemplate, const std::string &spriteName, int index, const char *ext);

// The regular files directly in folder whose names FrameName gives for some
// frame number (five digits or more) with this template, sprite name and ext,
// in name order. None when folder does not exist or can't be listed.
std::vector<std::string> ExistingFrameFiles(const std::string &folder, const std::string &nameTemplate,
                                            const std::string &spriteName, const char *ext);

// Why folder could not be made ("" when it exists or could be): the first
// part of its path that exists is not a folder, or can't be written to
// (the system's text of the reason); checked without making anything.
std::string FolderProblem(const std::string &folder);

// Makes folder and the folders above it that are missing. Returns the folders
// it made, deepest first (none when folder existed). EFileError "Cannot create
// folder "FOLDER". REASON" when a part can't be made or is no folder (what was
// made for it is removed again), "Cannot write into folder "FOLDER". REASON"
// when it exists but can't be written into.
std::vector<std::string> MakeFolders(const std::string &folder);

// Removes the folders MakeFolders made, deepest first, as long as each is
// empty; stops at the first that is not (or can't be removed).
void RemoveFoldersIfEmpty(const std::vector<std::string> &made);

// The file in a folder that an export of frame files holds locked while it
// checks for and writes frame files, so that two exports at once can't mix
// their frames; removed when the export ends.
inline constexpr const char *ExportLockFileName = ".korvane-export.lock";

// --- export -------------------------------------------------------------------

enum class TExportFormat : uint8_t {
    Raw,       // every frame's canvas of palette indices, Width x Height bytes: NAME.raw
    PNG,       // every frame as the renderer draws it, an 8-bit RGBA PNG: NAME.png
    SpriteMap, // all frames in one 8-bit picture (MakeSpriteMap)
    PNG8,      // every frame as a palette PNG, indices as stored, index 0 transparent
    GIF,       // the animation (WriteAnimatedGIF)
    APNG,      // the animation as an animated PNG (WriteAnimatedPNG)
    Aseprite,  // the sprite as an indexed Aseprite file (AsepriteFromSprite), NAME.aseprite
};

// The extension of the files of a frame format (".raw", ".png"); ".png" for
// the others (what a folder's earlier frame files are looked for with).
const char *ExportFrameExtension(TExportFormat format);
// Whether the format writes one file a sprite (SpriteMap, GIF, APNG) rather
// than one file a frame.
bool IsOneFileExport(TExportFormat format);

struct TExportRequest {
    TExportFormat Format = TExportFormat::Raw;
    // The folder the files go to; made, with the folders above it, when
    // missing.
    std::string Folder;
    // The part of Folder the user chose, when the rest below it is named
    // after the sprite (DIR of DIR/<name>/); "" when the user chose all of
    // Folder. The names below it are checked as derived names
    // (DerivedPathProblem) and none of those folders may be a symbolic link.
    std::string ChosenFolder;
    // The sprite as messages name it (its file as given, "-" for standard
    // input).
    std::string SourceName;
    // The sprite's file name (no folder; "stdin.shp" for standard input): a
    // sprite map is named after it with its extension replaced by the
    // sprite's SpriteMapSuffix, an animation is its stem plus ".gif" or
    // ".png".
    std::string FileName;
    // Frame formats: the frame file names (FrameName of NameTemplate and
    // SpriteName), and whether earlier frame files of this naming in Folder
    // are removed first (otherwise they refuse the export); for the one-file
    // formats, whether a file of the one file's name is replaced (otherwise
    // it refuses the export).
    std::string SpriteName;
    std::string NameTemplate = DefaultFrameNameTemplate;
    bool Overwrite = false;
    // PNG, GIF, APNG: each frame drawn over its shadow frame (MakeFramePNG).
    bool Shadows = false;
    TSheetFormat Sheet = TSheetFormat::BMP;
    // GIF, APNG: the speed and the enlargement (Animation.Shadows is taken
    // from Shadows). Aseprite: the speed of its frame durations.
    TAnimationOptions Animation;
};

// What an export did. Problems are whole sentences without a line end and
// without the program's name, in the order they arose.
struct TExportResult {
    // The files written, in order: one a frame, or the one file.
    std::vector<std::string> Files;
    // Frame formats: the frames written. One-file formats: the sprite's frame
    // count once the file is written.
    int Frames = 0;
    // The export did not finish (any file written before stays, complete).
    bool Failed = false;
    std::vector<std::string> Problems;
    // Frame formats without Overwrite: the frame files of this naming Folder
    // already held (Failed, nothing written, no Problems); their names in
    // name order.
    std::vector<std::string> ExistingFrameFiles;
};

// Exports the renderer's sprite as request says, drawing (PNG, GIF, APNG)
// with the renderer's settings. Memory follows one frame: a frame format makes
// one canvas or picture at a time (each dropped from the renderer once
// written), within the renderer's PixelMemoryLimit(), which also limits the
// sprite map and the animation's pictures.
//
// Every name the export makes from the sprite's names (the folders below
// ChosenFolder, each frame file name, the one file's name) must be a plain
// name (DerivedNameProblem): one that isn't fails the export before anything
// is made, with "SOURCE: the name "NAME" can't name an output: REASON;
// rename the file" (Failed). Every file is written as a derived output
// (TDerivedOutputScope): never through a symbolic link, nor into a folder
// below ChosenFolder that is one ("SOURCE: ..." naming the link, Failed).
// What each format does, in order, and the Problems it gives:
// - Raw, PNG8, PNG (frame formats): PNG first reads the iso palette when
//   frame 3 of an iso building is to be drawn (a failure throws before the
//   folder is touched); Raw and PNG8 first refuse a canvas without area with
//   "SOURCE: the canvas has no area, so there are no pictures to write" (not
//   Failed, no folder made), and a canvas whose pixels twice (the canvas and
//   its picture) pass the limit with "SOURCE: a palette PNG of the W x H
//   canvas holds ..." (Failed, no folder made). Then the folder is made ("Cannot create folder
//   "FOLDER". REASON", Failed), the earlier frame files are removed
//   (Overwrite; "Cannot remove "PATH". REASON", Failed) or refuse the export
//   (ExistingFrameFiles). While another export writes frame files into the
//   folder, the export fails with "Another export is writing into "FOLDER";
//   ..." (Failed, nothing written). Then frame after frame is written: PNG stops at a
//   canvas without area with the no-area sentence above (not Failed). A
//   write that fails with an ESpriteError stops the export (Failed) with its
//   message (after "SOURCE: " unless it is a file's EFileError) and, when frames were written, "only frame 0 of N was
//   written to FOLDER" or "only frames 0 to K of N were written to FOLDER".
// - SpriteMap, GIF, APNG: a file or link of the one file's name refuses the
//   export unless Overwrite: "PATH already exists; --overwrite replaces it"
//   (Failed, nothing written).
// - SpriteMap: the folder is made (as above, Failed), then the sprite map is
//   written (ExportSpriteMap); its ESpriteError gives "SOURCE: MESSAGE"
//   (Failed).
// - GIF, APNG: AnimationProblem gives "SOURCE: PROBLEM" (Failed) before the
//   folder is made (as above); then the file is written.
// - Aseprite: the document is made (its ESpriteError gives "SOURCE: MESSAGE",
//   Failed) before the folder is made; then the file is written, and the
//   export's notes (the shadow frames kept on the Body layer) are Problems
//   that do not fail it.
// Any other failure is thrown: the PNG format's iso palette read, the
// animation writers' errors, and failures that are no ESpriteError.
// Folders made for the export are removed again when no file was written into
// them (a failure before the first file or a thrown error).
// New files are synced to disk together when the export ends (TDeferredSync,
// or later when the caller holds a TDeferredSync of its own); a sync that
// fails adds its sentence to Problems (Failed).
TExportResult ExportSprite(TRenderer &renderer, const TExportRequest &request);

// The sentence after a frame export that stopped part-way: "only frame 0 of
// COUNT was written to FOLDER" (written 1), "only frames 0 to WRITTEN-1 of
// COUNT were written to FOLDER" (written 2 or more), "" for none written.
std::string WrittenFramesSentence(const std::string &folder, int written, int count);

} // namespace korvane
