// SPDX-License-Identifier: MIT
#include "CSchemeFiles.h"

#include "Errors.h"
#include "Load.h"
#include "NaturalOrder.h"
#include "Save.h"
#include "Stream.h"

#include <filesystem>
#include <set>
#include <system_error>

namespace korvane {

TSchemeBankCount LoadSchemeBank(const std::string &path, TSchemeList &list)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return {};
    return ReadSchemeBank(ReadFileBytes(path), list);
}

// Only EFileError becomes defaults; other exceptions reach the caller. An unreadable file still
// gives a scheme, so ScanSchemeFolder appends one entry for each file found.
TCScheme ReadSchemeFile(const std::string &path)
{
    try {
        return ParseSchemeText(ReadFileBytes(path));
    } catch (const EFileError &) {
        return TCScheme{};
    }
}

namespace {

// The scheme files below folder in the walk's order.
void ScanFolderFiles(const std::string &folder, std::vector<std::string> &files,
                     std::set<std::filesystem::path> &walked)
{
    std::error_code error;
    // The resolved path is just the key for spotting repeats. It is inserted before the folder is
    // listed, so a link back to a folder above ends the recursion: with a/loop linking to a, the
    // second visit resolves to a again and returns.
    const auto real = std::filesystem::canonical(folder, error);
    if (error || !walked.insert(real).second)
        return;
    std::vector<TFolderEntry> entries;
    try {
        entries = ListFolder(folder);
    } catch (const EFileError &) {
        return;
    }
    // Built from the folder as passed, not the resolved path, so results keep the caller's
    // spelling.
    const std::string base = WithTrailingSeparator(folder);
    for (const TFolderEntry &entry : entries) {
        // Recursing inside the loop puts a subfolder's files where its entry stands: sub holding
        // x.cscheme, followed by a.cscheme, gives sub/x.cscheme, then a.cscheme.
        if (entry.IsFolder)
            ScanFolderFiles(base + entry.Name, files, walked);
        else if (IsSchemeFileName(entry.Name))
            files.push_back(base + entry.Name);
    }
}

} // namespace

std::vector<std::string> SchemeFolderProblems(const std::string &folder)
{
    std::vector<std::string> files, problems;
    std::set<std::filesystem::path> walked;
    ScanFolderFiles(folder, files, walked);
    for (const std::string &file : files) {
        std::vector<uint8_t> bytes;
        try {
            bytes = ReadFileBytes(file);
        } catch (const EFileError &) {
            // Skipped here, whereas ScanSchemeFolder appends a default scheme for such a file.
            continue;
        }
        for (const std::string &problem : SchemeTextProblems(bytes)) {
            std::string line = file;
            line += ": ";
            line += problem;
            problems.push_back(std::move(line));
        }
    }
    return problems;
}

void ScanSchemeFolder(const std::string &folder, TSchemeList &list)
{
    std::vector<std::string> files;
    std::set<std::filesystem::path> walked;
    ScanFolderFiles(folder, files, walked);
    for (const std::string &file : files)
        list.push_back(ReadSchemeFile(file));
}

TSchemeBankCount LoadSchemes(const std::string &folder, TSchemeList &list)
{
    list.clear();
    // The bank's schemes come before the folder's, and the returned counts cover the bank alone.
    // When reading it throws, list is already empty and the folder is not scanned.
    const TSchemeBankCount bank = LoadSchemeBank(WithTrailingSeparator(folder) + SchemeBankFileName, list);
    ScanSchemeFolder(folder, list);
    return bank;
}
bool RecolourFile(const std::string &in, const std::string &out, const TCScheme &scheme, bool tdLayout,
                  TCompression compression, TTDSaveMode tdMode, uint64_t pixelLimit)
{
    TLoadOptions load;
    load.PixelMemoryLimit = pixelLimit;
    TLoadResult loaded = LoadFromFile(in, load);
    if (loaded.Format == ffNone)
        return false;
    RecolourSprite(loaded.Sprite, scheme);
    // Whatever layout was read, the same frames are written in the one asked for.
    TSaveOptions save;
    save.Layout = tdLayout ? ffTD : ffTS;
    save.Compression = compression;
    save.TDMode = tdMode;
    // The first step that touches out: an error while loading or recolouring leaves it as it was.
    SaveToFile(loaded.Sprite, out, save);
    return true;
}

} // namespace korvane
