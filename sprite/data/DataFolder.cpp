// SPDX-License-Identifier: MIT
#include "DataFolder.h"

#include "Errors.h"
#include "FileWrite.h"
#include "NaturalOrder.h"
#include "Palette.h"
#include "SHP.h"
#include "Stream.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace korvane {

namespace {

// Folds an unset variable and one set to nothing into the same empty string, since the lookup
// tests only for empty.
std::string Environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Follows links, so a link to a folder counts. The error_code overload keeps a path that can't be
// examined from throwing; it counts as no folder.
bool IsFolder(const std::string &path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Looks at the name itself without following a link: a dangling link still counts as present, so
// CopyMissingDefaults leaves it alone instead of writing a default in its place.
bool Exists(const std::string &path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::set<std::string> ReadDefaultsList(const std::string &file, std::vector<std::string> &problems)
{
    // A missing list is normal on a first start, so it gives an empty set and no problem; only a
    // list that exists and fails to read is reported.
    if (!Exists(file))
        return {};
    try {
        return ParseDefaultsList(ReadFileBytes(file));
    } catch (const ESpriteError &e) {
        problems.emplace_back(e.what());
        return {};
    }
}

// Every regular file below folder, as "/"-separated paths relative to it.
void CollectFiles(const std::string &folder, const std::string &relative, std::vector<std::string> &files,
                  std::vector<std::string> &problems)
{
    std::vector<TFolderEntry> entries;
    try {
        // The paths are joined as plain text, so folder must end in "/"; relative is empty at the
        // top and ends in "/" below it.
        entries = ListFolder(folder + relative);
    } catch (const ESpriteError &e) {
        // A folder that can't be listed costs only its own files; the walk goes on with its
        // siblings.
        problems.emplace_back(e.what());
        return;
    }
    for (const TFolderEntry &entry : entries) {
        const std::string path = relative + entry.Name;
        if (entry.IsFolder)
            CollectFiles(folder, path + "/", files, problems);
        else
            files.push_back(path);
    }
}

void CopyOneFile(const std::string &from, const std::string &to)
{
    std::error_code ec;
    const fs::path parent = fs::path(to).parent_path();
    fs::create_directories(parent, ec);
    if (ec)
        throw EFileError("Cannot create folder \"" + parent.string() + "\". " + ec.message());
    // The source is read whole before the target is written, so a failed read leaves no file
    // behind, only the folders made above.
    const std::vector<uint8_t> bytes = ReadFileBytes(from);
    WriteFileReplacing(to, bytes);
}

} // namespace

std::set<std::string> ParseDefaultsList(std::span<const uint8_t> bytes)
{
    std::set<std::string> names;
    size_t start = 0;
    // i runs one past the last byte so that the end of the data closes a final line. For "a\n\nb",
    // i = 1 adds "a", i = 2 finds an empty line and adds nothing, and i = 4 adds "b".
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n')
            continue;
        if (i > start)
            names.emplace(reinterpret_cast<const char *>(bytes.data() + start), i - start);
        start = i + 1;
    }
    return names;
}

std::string FormatDefaultsList(const std::set<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += name + "\n";
    return text;
}

std::string ProgramFolder()
{
    std::error_code ec;
    // On Linux this link names the running program's file, whatever name or link it was started
    // by. When it can't be read, the current folder stands in.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return WithTrailingSeparator(std::filesystem::current_path(ec).string());
    return WithTrailingSeparator(exe.parent_path().string());
}

const std::string &DefaultPaletteFolder()
{
    // The data folder does not move while the program runs: computed once.
    static const std::string folder = DataFolderOfProcess().Path + "palette/";
    return folder;
}

TDataFolderPlaces DataFolderPlacesOfProcess()
{
    TDataFolderPlaces places;
    places.Override = Environment("KORVANE_DATA");
    places.ProgramFolder = ProgramFolder();
    places.XdgDataHome = Environment("XDG_DATA_HOME");
    places.Home = Environment("HOME");
    return places;
}

std::string UserDataFolder(const TDataFolderPlaces &places)
{
    // Relative XDG_DATA_HOME values are invalid and ignored, as Qt does.
    if (!places.XdgDataHome.empty() && places.XdgDataHome.front() == '/')
        return WithTrailingSeparator(places.XdgDataHome) + "korvane/";
    if (!places.Home.empty())
        return WithTrailingSeparator(places.Home) + ".local/share/korvane/";
    return {};
}

std::string InstalledDefaultsFolder(const std::string &programFolder)
{
    // Normalised as text only, so the folder need not exist: "/usr/bin/" gives
    // "/usr/share/korvane/". FindDataFolder checks that it is there.
    const fs::path folder = (fs::path(programFolder) / ".." / "share" / "korvane").lexically_normal();
    return WithTrailingSeparator(folder.string());
}

TDataFolder FindDataFolder(const TDataFolderPlaces &places)
{
    TDataFolder result;
    if (!places.Override.empty()) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(places.Override, ec);
        result.Path = WithTrailingSeparator(ec ? places.Override : absolute.lexically_normal().string());
        result.Source = TDataFolderSource::Environment;
        return result;
    }
    const std::string program = WithTrailingSeparator(places.ProgramFolder);
    // Set before the checks, since both early returns below hand back the program folder: one
    // because palette/ is there, the other for want of a user folder.
    result.Path = program;
    result.Source = TDataFolderSource::Program;
    if (IsFolder(program + "palette"))
        return result;
    const std::string user = UserDataFolder(places);
    if (user.empty())
        return result;

    result.Path = user;
    result.Source = TDataFolderSource::User;
    std::error_code ec;
    fs::create_directories(user, ec);
    if (ec) {
        result.Copy.Problems.push_back("Cannot create folder \"" + user + "\". " + ec.message());
        return result;
    }
    const std::string defaults = InstalledDefaultsFolder(program);
    if (IsFolder(defaults)) {
        result.Defaults = defaults;
        result.Copy = CopyMissingDefaults(defaults, user);
    }
    return result;
}

const TDataFolder &DataFolderOfProcess()
{
    // A local static is initialised once even when several threads call, so the creating and
    // copying in FindDataFolder happen at most once in a run.
    static const TDataFolder folder = FindDataFolder(DataFolderPlacesOfProcess());
    return folder;
}

TDefaultsCopy CopyMissingDefaults(const std::string &defaults, const std::string &user)
{
    TDefaultsCopy copy;
    const std::string from = WithTrailingSeparator(defaults);
    const std::string to = WithTrailingSeparator(user);
    const std::string listFile = to + DefaultsListName;
    std::set<std::string> listed = ReadDefaultsList(listFile, copy.Problems);

    std::vector<std::string> files;
    CollectFiles(from, "", files, copy.Problems);
    for (const std::string &file : files) {
        if (listed.contains(file) || Exists(to + file))
            continue;
        try {
            CopyOneFile(from + file, to + file);
            copy.Copied.push_back(file);
        } catch (const ESpriteError &e) {
            copy.Problems.emplace_back(e.what());
        }
    }
    if (copy.Copied.empty())
        return copy;

    // Only files really copied are recorded. One that failed stays off the list, so the next start
    // tries it again.
    listed.insert(copy.Copied.begin(), copy.Copied.end());
    const std::string text = FormatDefaultsList(listed);
    try {
        WriteFileReplacing(listFile, std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
    } catch (const ESpriteError &e) {
        copy.Problems.emplace_back(e.what());
    }
    return copy;
}

} // namespace korvane
