// SPDX-License-Identifier: MIT
#include "GameData.h"

#include "ByteSource.h"
#include "Errors.h"
#include "FileWrite.h"
#include "MixId.h"
#include "Palette.h"
#include "Stream.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

namespace korvane {

namespace fs = std::filesystem;

namespace {

// Works out which installed game folder serves each game, mounts such a folder as a list of loose
// files and indexed .mix archives, and finds and reads files and palettes in it. ChooseGameFolders
// settles the folders, SetGameFoldersInUse stores them, and FindGamePalette then mounts the stored
// folder, looks the name up and reads its bytes. The stored folders and the mounts share one
// process-wide cache behind a mutex; a mount is used again while the folder's signature stays the
// same. Until folders are stored, FindGamePalette finds nothing. File names are compared in lower
// case throughout, and a file found earlier in the mount order hides later ones of the same name.
std::string Lower(std::string_view text)
{
    std::string out(text);
    // The parameter is unsigned char because std::tolower is defined only for that range and EOF;
    // a plain char above 127 may be negative.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    // The size test comes first: with a text shorter than the ending, the subtraction would wrap
    // and substr would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string Slashed(const std::string &folder)
{
    // An empty folder stays empty. Adding the slash would turn "not set" into "/", the root of the
    // file system.
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

bool IsFolder(const std::string &path)
{
    // The error_code form makes a missing or unreachable path count as no folder, where the other
    // form would throw.
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Whether the folder holds an archive or a palette at its top level.
bool HoldsGameFiles(const std::string &folder)
{
    // A folder that cannot be opened counts as holding nothing, so ChooseGameFolders can probe
    // places that do not exist.
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return false;
    for (const fs::directory_entry &entry : it) {
        const std::string name = Lower(entry.path().filename().string());
        if (EndsWith(name, ".mix") || EndsWith(name, ".pal"))
            return true;
    }
    return false;
}

// Names the mount matches IDs against besides each archive's own name list:
// the nested archives and palettes the games keep, so that they are listed
// by name.
std::vector<std::string> KnownNames()
{
    std::vector<std::string> names = {
        "cache.mix",    "cachemd.mix",  "local.mix",    "localmd.mix",  "conquer.mix",  "conqmd.mix",   "general.mix",
        "isotemp.mix",  "isosnow.mix",  "isotem.mix",   "isosno.mix",   "isourb.mix",   "isodes.mix",   "isolun.mix",
        "isoubn.mix",   "isotemmd.mix", "isosnomd.mix", "isourbmd.mix", "isodesmd.mix", "isolunmd.mix", "isoubnmd.mix",
        "temperat.mix", "snow.mix",     "desert.mix",   "winter.mix",   "interior.mix", "hires.mix",    "lores.mix",
        "main.mix",     "sidec01.mix",  "sidec02.mix",  "sidecd01.mix", "tem.mix",      "sno.mix",      "urb.mix",
        "des.mix",      "lun.mix",      "ubn.mix",      "temmd.mix",    "snomd.mix",    "urbmd.mix",    "desmd.mix",
        "lunmd.mix",    "ubnmd.mix",    "ecache01.mix", "ecache02.mix", "elocal01.mix", "audio.mix",    "sounds.mix",
        "maps01.mix",   "multi.mix",    "movies01.mix", "scores.mix",   "speech01.mix", "e01scd01.mix", "e01scd02.mix",
    };
    const char *palettes[] = {
        "unittem",   "unitsno",   "uniturb",   "unitdes",   "unitlun",   "unitubn",    "isotem",     "isosno",
        "isourb",    "isodes",    "isolun",    "isoubn",    "isourn",    "temperat",   "snow",       "desert",
        "winter",    "interior",  "anim",      "cameo",     "cameomd",   "mousepal",   "sidebar",    "palette",
        "lib",       "libtem",    "libsno",    "liburb",    "libdes",    "liblun",     "libubn",     "grfxtxt",
        "uibkgd",    "uibkgdy",   "glsmd",     "glslmd",    "lib",       "title",      "savepal",    "mouse",
        "score",     "dialog",    "prep",      "grftxt",    "rndr",      "shell",      "shellmd",    "ntrlpal",
        "mpaltd",    "mplogo",    "sdbrtxt",   "sdtppal",   "slide",     "snowmd",     "temperatmd", "pal",
        "unittemmd", "unitsnomd", "uniturbmd", "unitdesmd", "unitlunmd", "unitubnmd",  "isotemmd",   "isosnomd",
        "isourbmd",  "isodesmd",  "isolunmd",  "isoubnmd",  "animmd",    "mousepalmd", "sidebarmd",
    };
    // The table holds bare names; the IDs are made from whole file names, so the extension has to
    // be added.
    for (const char *name : palettes)
        names.push_back(std::string(name) + ".pal");
    return names;
}

// The number in "expand07.mix" after prefix ("expand"), or -1.
int ExpansionNumber(const std::string &lowerName, std::string_view prefix)
{
    // The 4 is the length of ".mix". Since the name must be longer than prefix and extension
    // together, at least one character is left between them, and the lengths below cannot wrap.
    // "expand07.mix" leaves "07", which gives 7.
    if (lowerName.size() <= prefix.size() + 4 || lowerName.compare(0, prefix.size(), prefix) != 0 ||
        !EndsWith(lowerName, ".mix"))
        return -1;
    const std::string digits = lowerName.substr(prefix.size(), lowerName.size() - prefix.size() - 4);
    // Only digits count, so "expandmd01.mix" tried with the prefix "expand" leaves "md01" and
    // gives -1. Four digits at most keep the number within 9999, which MountRank relies on to keep
    // its ranges apart.
    if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
        return -1;
    return std::atoi(digits.c_str());
}

// The place of an archive in the game's mount order (lower first); the
// archives the order doesn't name come last (in name order, by the caller).
int MountRank(TGame game, const std::string &lowerName)
{
    // 1048576, above every rank given out below, so archives without a place sort behind all those
    // that have one.
    constexpr int Last = 1 << 20;
    // Gives a listed name the rank base plus its position, or -1 when it is not listed. With the
    // base 20000, "patch.mix" gets 20000 and "tibsun.mix" 20001.
    auto fixed = [&](std::initializer_list<const char *> names, int base) {
        int k = 0;
        for (const char *name : names) {
            if (lowerName == name)
                return base + k;
            ++k;
        }
        return -1;
    };
    switch (game) {
    case TGame::TS: {
        // Numbers from 0 to 9999 give ranks from 10000 down to 1, all ahead of the fixed names at
        // 20000. "expand05.mix" gets 9995 and so comes before "expand01.mix" at 9999.
        if (const int n = ExpansionNumber(lowerName, "expand"); n >= 0)
            return 10000 - n; // highest number first
        if (const int r = fixed({"patch.mix", "tibsun.mix"}, 20000); r >= 0)
            return r;
        break;
    }
    case TGame::RA2: {
        // Four bands that cannot overlap: expandmd archives from 1 to 10000, ra2md.mix at 20000,
        // expand archives from 20001 to 30000, and ra2.mix at 40000. "expand01.mix" gets 29999, so
        // it is searched after ra2md.mix but before ra2.mix.
        if (const int n = ExpansionNumber(lowerName, "expandmd"); n >= 0)
            return 10000 - n;
        if (lowerName == "ra2md.mix")
            return 20000;
        if (const int n = ExpansionNumber(lowerName, "expand"); n >= 0)
            return 30000 - n;
        if (lowerName == "ra2.mix")
            return 40000;
        break;
    }
    default:
        // Games without a case of their own use this list, and its order is the search order:
        // "conquer.mix", eighth in it, gets 10007. Moving a name changes which archive wins when
        // two hold the same file.
        if (const int r = fixed({"expand2.mix", "expand.mix", "temperat.mix", "snow.mix", "desert.mix", "winter.mix",
                                 "interior.mix", "conquer.mix", "general.mix", "local.mix", "redalert.mix", "main.mix"},
                                10000);
            r >= 0)
            return r;
        break;
    }
    return Last;
}

// An entry's part of a path: its name, or its ID.
std::string PartOf(const TMixEntry &entry)
{
    return entry.Name.empty() ? FormatMixId(entry.Id) : entry.Name;
}

// Finds name (lower case) in archive and the archives nested in it: the
// archive's own entries first, then each nested archive in index order.
bool FindIn(const TMixArchive &archive, const std::string &where, const std::string &name, const TMixEntry *&found,
            std::string &foundWhere, int depth)
{
    // The two results are written only on a hit, so they keep the caller's values when the search
    // fails.
    if (const TMixEntry *entry = archive.Find(name)) {
        found = entry;
        foundWhere = where + "/" + PartOf(*entry);
        return true;
    }
    // Ends the recursion on deeply nested archives. The mounted archive is depth 0, and since the
    // own entries are tried before this test, those at depth 9 are still searched but nothing
    // below them.
    if (depth > 8)
        return false;
    // Depth first: everything inside one nested archive is searched before the next one, and the
    // first hit ends the search.
    for (const TMixEntry &entry : archive.Entries)
        if (entry.Archive && FindIn(*entry.Archive, where + "/" + PartOf(entry), name, found, foundWhere, depth + 1))
            return true;
    return false;
}

// Collects the palettes of an archive and then of those nested in it, in the same order as FindIn,
// so the copy listed is the first one met. Path is left empty here; Palettes fills it in.
void PalettesIn(const TMixArchive &archive, const TGameData::TArchive &mounted, const std::string &where,
                std::vector<TGameFile> &out, std::map<std::string, bool> &seen, int depth)
{
    for (const TMixEntry &entry : archive.Entries) {
        if (entry.Type != TMixEntryType::Palette)
            continue;
        const std::string part = PartOf(entry);
        // Named palettes are the same whatever the case of their letters; one without a name is
        // told apart by the text of its ID.
        const std::string key = entry.Name.empty() ? part : Lower(part);
        // Looking up a new key inserts it as false, so a first sighting passes here and is marked
        // just below.
        if (seen[key])
            continue;
        seen[key] = true;
        TGameFile file;
        file.Name = part;
        file.Where = where;
        file.Where += "/";
        file.Where += part;
        // Palettes of nested archives also point at the mounted archive's file on disk, because
        // that is the file ReadGameFile opens; it takes Start as an offset from the beginning of
        // that file.
        file.File = mounted.File;
        file.Start = entry.Start;
        file.Size = entry.Size;
        out.push_back(file);
    }
    if (depth > 8)
        return;
    for (const TMixEntry &entry : archive.Entries)
        if (entry.Archive)
            PalettesIn(*entry.Archive, mounted, where + "/" + PartOf(entry), out, seen, depth + 1);
}

// What a folder's files are, to tell when a mount is out of date.
std::string FolderSignature(const std::string &folder, bool &listed)
{
    std::string signature;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // Tells a folder that cannot be read from an empty one, as both give an empty signature.
    listed = !ec;
    if (ec)
        return signature;
    std::vector<std::string> items;
    for (const fs::directory_entry &entry : it) {
        // Each entry has its own error code, so a file that vanishes while the folder is listed
        // does not throw here. Things that are not regular files count as 0 bytes.
        std::error_code e;
        const auto size = static_cast<unsigned long long>(entry.is_regular_file(e) ? entry.file_size(e) : 0);
        const auto time = static_cast<long long>(entry.last_write_time(e).time_since_epoch().count());
        // One item is the name, the size and the time of last change. Only the top level is looked
        // at, so a change inside a subfolder does not make a mount outdated.
        items.push_back(entry.path().filename().string() + "\t" + std::to_string(size) + "\t" + std::to_string(time));
    }
    // A directory is listed in no particular order. Without sorting, an unchanged folder could
    // give a different signature and be mounted again for nothing.
    std::sort(items.begin(), items.end());
    for (const std::string &item : items)
        signature += item + "\n";
    return signature;
}

// Reads the top level of the folder into a new TGameData, or returns null when it cannot be
// listed. The folder must already end in "/", since file names are appended to it directly;
// MountGameFolder sees to that.
std::shared_ptr<const TGameData> Mount(TGame game, const std::string &folder)
{
    auto data = std::make_shared<TGameData>();
    data->Game = game;
    data->Folder = folder;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return nullptr;
    std::vector<std::pair<int, std::string>> archives;
    for (const fs::directory_entry &entry : it) {
        std::error_code e;
        if (!entry.is_regular_file(e))
            continue;
        const std::string name = entry.path().filename().string();
        const std::string lower = Lower(name);
        // The rank is worked out once here and carried along, so the sort below need not do it for
        // each comparison.
        if (EndsWith(lower, ".mix"))
            archives.emplace_back(MountRank(game, lower), name);
        else
            data->Loose.push_back(name);
    }
    std::sort(data->Loose.begin(), data->Loose.end());
    // This order becomes that of data->Archives, which Find walks from the front, so it decides
    // which archive wins. Equal ranks, such as two archives the game's order does not name, go by
    // lower-case name.
    std::sort(archives.begin(), archives.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : Lower(a.second) < Lower(b.second);
    });
    TMixReadOptions options;
    options.Names = KnownNames();
    options.VerifyChecksum = false; // hashing would read the whole body
    options.NamesFromINI = false;   // so would reading the INI files
    for (const auto &[rank, name] : archives) {
        TGameData::TArchive archive;
        archive.File = folder + name;
        archive.Where = name;
        // An archive that cannot be read is noted in Problems and left out, while the others are
        // still mounted.
        try {
            const TFileSource source(archive.File);
            archive.Index = std::make_shared<const TMixArchive>(ReadMix(source, options));
            data->Archives.push_back(std::move(archive));
        } catch (const ESpriteError &error) {
            // The archive is moved from only after ReadMix has succeeded, so File still holds its
            // name here.
            data->Problems.push_back(archive.File + ": " + error.what());
        }
    }
    return data;
}

// Lock guards both Mounts and InUse; take it for every access to either.
struct TMountCache {
    std::mutex Lock;
    struct TEntry {
        std::string Signature;
        std::shared_ptr<const TGameData> Data;
    };
    // The game is part of the key because the same folder mounted for another game gets another
    // archive order.
    std::map<std::pair<int, std::string>, TEntry> Mounts;
    TGameFolders InUse;
};

TMountCache &Cache()
{
    // Made on first use, which the language guarantees happens once even when several threads
    // arrive together.
    static TMountCache cache;
    return cache;
}

} // namespace

bool TGameFolders::Empty() const
{
    return std::all_of(Folder.begin(), Folder.end(), [](const std::string &f) { return f.empty(); });
}

std::optional<TGame> ParseGameName(std::string_view name)
{
    // ParseGameFoldersVariable also uses these names to see where a new item begins, so adding one
    // changes how a ":" or ";" inside a folder name is read.
    const std::string lower = Lower(name);
    if (lower == "td" || lower == "cnc")
        return TGame::TD;
    if (lower == "ra1" || lower == "ra")
        return TGame::RA1;
    if (lower == "ts")
        return TGame::TS;
    if (lower == "ra2")
        return TGame::RA2;
    return std::nullopt;
}

bool AddGameFolderArgument(std::string_view argument, TGameFolders &folders)
{
    // The first "=" splits the argument, so the folder may hold more of them: "TS=/a=b" gives
    // "/a=b". A missing "=", an empty folder or an unknown game returns false and leaves folders
    // as it was.
    const size_t equals = argument.find('=');
    if (equals == std::string_view::npos || equals + 1 >= argument.size())
        return false;
    const std::optional<TGame> game = ParseGameName(argument.substr(0, equals));
    if (!game)
        return false;
    // A later argument for the same game replaces the earlier one.
    folders.Folder[ToIndex(*game)] = std::string(argument.substr(equals + 1));
    return true;
}

TGameFolders ParseGameFoldersVariable(std::string_view value, std::vector<std::string> *problems)
{
    TGameFolders folders;
    size_t from = 0;
    // After the last item, from is one past the size, which ends the loop. An empty value makes
    // one pass with an empty item, which is skipped.
    while (from <= value.size()) {
        // An item runs to the next ":" or ";" that is followed by GAME=, so
        // that a folder may hold ":" itself.
        size_t end = from;
        for (;;) {
            end = value.find_first_of(":;", end);
            if (end == std::string_view::npos) {
                end = value.size();
                break;
            }
            // In "TD=/a:b;TS=/c" the text after ":" reads "b;TS" up to its "=", which is no game,
            // so the search goes on. After ";" it reads "TS", so the first item is "TD=/a:b".
            const std::string_view rest = value.substr(end + 1);
            const size_t eq = rest.find('=');
            if (eq != std::string_view::npos && ParseGameName(rest.substr(0, eq)))
                break;
            ++end;
        }
        const std::string_view item = value.substr(from, end - from);
        // Empty items, as a trailing separator leaves, are passed over silently. A bad item is
        // reported only if the caller gave a list, and the other items still count.
        if (!item.empty() && !AddGameFolderArgument(item, folders) && problems)
            problems->push_back("KORVANE_GAME_FOLDERS: \"" + std::string(item) +
                                "\" is not GAME=DIR (GAME one of TD, RA1, TS, RA2)");
        from = end + 1;
    }
    return folders;
}

TGameFolderPlaces GameFolderPlacesOfProcess()
{
    // getenv returns null for an unset variable, from which no string may be built; unset and
    // empty therefore look the same from here on.
    auto get = [](const char *name) {
        const char *value = std::getenv(name);
        return value ? std::string(value) : std::string();
    };
    // The values are matched to the fields by position, so this order has to follow the one in
    // TGameFolderPlaces.
    return {get("KORVANE_GAME_FOLDERS"), get("XDG_CONFIG_HOME"), get("HOME"), get("WINEPREFIX")};
}

// Builds the list of places to try without touching the disk. The order matters, since
// ChooseGameFolders takes the first that holds game files, and each ends in "/" as the mount
// needs.
std::vector<std::string> UsualGameFolders(TGame game, const TGameFolderPlaces &places)
{
    static const char *const Content[GameCount] = {"cnc", "ra", "ts", "ra2"};
    std::vector<std::string> candidates;
    const std::string home = places.Home.empty() ? std::string() : Slashed(places.Home);
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and ".config" in
    // the home folder is used instead. With neither, config stays empty and its candidate is left
    // out.
    const std::string config = !places.XdgConfigHome.empty() && places.XdgConfigHome[0] == '/'
                                   ? Slashed(places.XdgConfigHome)
                                   : (home.empty() ? std::string() : home + ".config/");
    if (!config.empty())
        candidates.push_back(config + "openra/Content/" + Content[ToIndex(game)] + "/");
    if (!home.empty())
        candidates.push_back(home + ".openra/Content/" + Content[ToIndex(game)] + "/");
    static const std::vector<std::string> Installs[GameCount] = {
        {"Westwood/C&C95", "Westwood/CnC95", "Program Files/Westwood/C&C95", "Program Files (x86)/Westwood/C&C95",
         "Program Files/EA Games/Command & Conquer The First Decade/Command & Conquer(tm)"},
        {"Westwood/RedAlert", "Westwood/Red Alert", "Program Files/Westwood/RedAlert",
         "Program Files (x86)/Westwood/RedAlert",
         "Program Files/EA Games/Command & Conquer The First Decade/Command & Conquer Red Alert(tm)"},
        {"Westwood/TibSun", "Westwood/Tiberian Sun", "Program Files/Westwood/TibSun",
         "Program Files (x86)/Westwood/TibSun",
         "Program Files/EA Games/Command & Conquer The First Decade/Command & Conquer(tm) Tiberian Sun(tm)/SUN"},
        {"Westwood/RA2", "Program Files/Westwood/RA2", "Program Files (x86)/Westwood/RA2",
         "Program Files/EA Games/Command & Conquer The First Decade/Command & Conquer(tm) Red Alert(tm) 2/RA2",
         "Program Files (x86)/Origin Games/Command and Conquer Red Alert II"},
    };
    // The prefix set by the user is tried before the default one in the home folder.
    std::vector<std::string> prefixes;
    if (!places.WinePrefix.empty())
        prefixes.push_back(Slashed(places.WinePrefix));
    if (!home.empty())
        prefixes.push_back(home + ".wine/");
    // With the home "/home/u", one RA2 candidate is "/home/u/.wine/drive_c/Westwood/RA2/".
    for (const std::string &prefix : prefixes)
        for (const std::string &install : Installs[ToIndex(game)])
            candidates.push_back(prefix + "drive_c/" + install.c_str() + "/");
    return candidates;
}

// Settles each game separately, in falling priority: the folder named by the caller, the
// environment variable, the saved setting, then the usual places. The first source that names a
// folder decides, even if that folder turns out not to exist.
std::array<TGameFolderChoice, GameCount> ChooseGameFolders(const TGameFolders &named, const std::string &namedSource,
                                                           const TGameFolderPlaces &places, const TGameFolders &saved)
{
    std::array<TGameFolderChoice, GameCount> choice;
    std::vector<std::string> problems;
    // "none": only folders named by the caller, nothing looked for (scripts
    // and tests that must not depend on what the machine has installed).
    const bool none = Lower(places.Variable) == "none";
    // For "none" the parser is not run, as it would report the word as a bad item.
    const TGameFolders variable = none ? TGameFolders{} : ParseGameFoldersVariable(places.Variable, &problems);
    for (int g = 0; g < GameCount; ++g) {
        TGameFolderChoice &c = choice[g];
        const auto game = static_cast<TGame>(g);
        const char *gameName = GameShortNames[g];
        // Accepts a folder as it is, without looking for game files in it. If it is no folder,
        // Folder stays empty and a message says so; the callers continue with the next game, so no
        // lower source is tried.
        auto take = [&](const std::string &folder, const std::string &source) {
            if (IsFolder(folder)) {
                c.Folder = Slashed(folder);
                c.Source = source;
            } else {
                std::string message = std::string(gameName) + " game folder ";
                message += folder;
                message += " (" + source + ") is not a folder: ";
                message += gameName;
                message += " palettes come from the data folder";
                c.Messages.push_back(std::move(message));
            }
        };
        if (!named.Folder[g].empty()) {
            take(named.Folder[g], namedSource);
            continue;
        }
        if (!variable.Folder[g].empty()) {
            take(variable.Folder[g], "KORVANE_GAME_FOLDERS");
            continue;
        }
        // Stands after the named folders, which still count, and before the saved setting, which
        // does not.
        if (none) {
            c.Messages.push_back(std::string("KORVANE_GAME_FOLDERS=none: no ") + gameName +
                                 " game folder looked for; " + gameName + " palettes come from the data folder");
            continue;
        }
        if (!saved.Folder[g].empty()) {
            take(saved.Folder[g], "Game Folders setting");
            continue;
        }
        const std::vector<std::string> usual = UsualGameFolders(game, places);
        // Only guessed places must hold an archive or palette: an empty folder left from an old
        // installation should not end the search.
        for (const std::string &folder : usual)
            if (HoldsGameFiles(folder)) {
                c.Folder = folder;
                c.Source = "found";
                break;
            }
        if (c.Folder.empty()) {
            std::string looked;
            for (const std::string &folder : usual)
                looked += (looked.empty() ? "" : ", ") + folder;
            c.Messages.push_back(std::string("no ") + gameName + " game folder found (looked in " + looked +
                                 "): " + gameName + " palettes come from the data folder");
        }
    }
    // Problems of the variable belong to no single game, so they are shown once, ahead of the
    // messages of the first game whose folder did not come from the caller. When the caller named
    // all the folders, the variable did not matter and they are dropped.
    if (!problems.empty())
        for (TGameFolderChoice &c : choice)
            if (c.Source != namedSource || namedSource.empty()) {
                c.Messages.insert(c.Messages.begin(), problems.begin(), problems.end());
                break;
            }
    return choice;
}

TGameFolders FoldersOf(const std::array<TGameFolderChoice, GameCount> &choice)
{
    TGameFolders folders;
    for (int g = 0; g < GameCount; ++g)
        folders.Folder[g] = choice[g].Folder;
    return folders;
}

// Follows the same XDG rule as UsualGameFolders. The result is empty when there is no base folder;
// ReadGameFoldersSetting then returns no folders and WriteGameFoldersSetting throws.
std::string GameFoldersSettingPath(const TGameFolderPlaces &places)
{
    if (!places.XdgConfigHome.empty() && places.XdgConfigHome[0] == '/')
        return Slashed(places.XdgConfigHome) + "korvane/game-folders";
    if (!places.Home.empty())
        return Slashed(places.Home) + ".config/korvane/game-folders";
    return {};
}

TGameFolders ReadGameFoldersSetting(const std::string &path)
{
    TGameFolders folders;
    if (path.empty())
        return folders;
    std::vector<uint8_t> bytes;
    // A setting file that does not exist yet is normal, so a failed read simply means no saved
    // folders.
    try {
        bytes = ReadFileBytes(path);
    } catch (const ESpriteError &) {
        return folders;
    }
    return ParseGameFoldersSetting(bytes);
}

TGameFolders ParseGameFoldersSetting(std::span<const uint8_t> bytes)
{
    TGameFolders folders;
    const std::string text(bytes.begin(), bytes.end());
    size_t from = 0;
    while (from < text.size()) {
        // min turns "not found" into the end of the text, so a last line without a newline is read
        // too.
        const size_t end = std::min(text.find('\n', from), text.size());
        // The result is ignored on purpose of the format: blank or unknown lines are skipped and
        // the rest still count.
        AddGameFolderArgument(std::string_view(text).substr(from, end - from), folders);
        from = end + 1;
    }
    return folders;
}

std::string FormatGameFoldersSetting(const TGameFolders &folders)
{
    std::string text;
    // A folder name with a newline in it would be read back as two lines, so it is not saved.
    for (int g = 0; g < GameCount; ++g)
        if (!folders.Folder[g].empty() && folders.Folder[g].find('\n') == std::string::npos)
            text += std::string(GameShortNames[g]) + "=" + folders.Folder[g] + "\n";
    return text;
}

void WriteGameFoldersSetting(const std::string &path, const TGameFolders &folders)
{
    if (path.empty())
        throw EFileError("No folder for the settings (neither XDG_CONFIG_HOME nor HOME is set)");
    std::error_code ec;
    // Makes the parent folders on the first save; those already there are no error.
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string text = FormatGameFoldersSetting(folders);
    WriteFileReplacing(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}

void SetGameFoldersInUse(const TGameFolders &folders)
{
    TMountCache &cache = Cache();
    const std::lock_guard lock(cache.Lock);
    // Only the choice changes. Mounts already cached stay, so going back to an earlier folder can
    // reuse its mount.
    cache.InUse = folders;
}

TGameFolders GameFoldersInUse()
{
    TMountCache &cache = Cache();
    const std::lock_guard lock(cache.Lock);
    // The copy is made before the lock is released, so the caller holds its own folders whatever
    // is set later.
    return cache.InUse;
}

std::optional<TGameFile> TGameData::Find(std::string_view name) const
{
    const std::string lower = Lower(name);
    // Loose files come before all archives, so a file put into the folder overrides the one packed
    // in them.
    for (const std::string &loose : Loose)
        if (Lower(loose) == lower) {
            TGameFile file;
            file.Name = loose;
            file.Where = loose;
            file.Path = Folder + loose;
            file.File = file.Path;
            std::error_code ec;
            file.Size = fs::file_size(file.Path, ec);
            file.Loose = true;
            return file;
        }
    for (const TArchive &archive : Archives) {
        const TMixEntry *entry = nullptr;
        std::string where;
        if (FindIn(*archive.Index, archive.Where, lower, entry, where, 0)) {
            TGameFile file;
            // An entry may be matched by its ID alone; the name asked for then stands in for the
            // missing one.
            file.Name = entry->Name.empty() ? std::string(name) : entry->Name;
            file.Where = where;
            // For a packed file, Path runs through the archive and is for showing in messages.
            // File is what can be opened on disk.
            file.Path = Folder + where;
            file.File = archive.File;
            file.Start = entry->Start;
            file.Size = entry->Size;
            return file;
        }
    }
    return std::nullopt;
}

std::vector<TGameFile> TGameData::Palettes() const
{
    std::vector<TGameFile> out;
    std::map<std::string, bool> seen;
    for (const std::string &loose : Loose) {
        if (!EndsWith(Lower(loose), ".pal"))
            continue;
        // Marked before the archives are walked, so a loose palette hides packed ones of the same
        // name, as it does in Find.
        seen[Lower(loose)] = true;
        // The name comes from Loose itself, so Find has a match and the result can be
        // dereferenced.
        out.push_back(*Find(loose));
    }
    for (const TArchive &archive : Archives)
        PalettesIn(*archive.Index, archive, archive.Where, out, seen, 0);
    for (TGameFile &file : out)
        file.Path = Folder + file.Where;
    return out;
}

std::shared_ptr<const TGameData> MountGameFolder(TGame game, const std::string &folder)
{
    if (folder.empty() || ToIndex(game) >= GameCount)
        return nullptr;
    const std::string slashed = Slashed(folder);
    bool listed = false;
    // Taken before mounting: if the folder changes meanwhile, the stored signature is already
    // outdated and the next call mounts again. The other way round, an old mount could pass for a
    // current one.
    std::string signature = FolderSignature(slashed, listed);
    if (!listed)
        return nullptr;
    TMountCache &cache = Cache();
    const auto key = std::make_pair(ToIndex(game), slashed);
    {
        // The lock is held for the lookup but not while Mount reads archives, so other threads
        // need not wait for the disk. Two threads may then mount the same folder at once; the
        // later result stays in the cache.
        const std::lock_guard lock(cache.Lock);
        const auto it = cache.Mounts.find(key);
        if (it != cache.Mounts.end() && it->second.Signature == signature)
            return it->second.Data;
    }
    std::shared_ptr<const TGameData> data = Mount(game, slashed);
    const std::lock_guard lock(cache.Lock);
    // Replaces an outdated mount. Callers still holding the old one keep it alive through their
    // shared pointer.
    cache.Mounts[key] = {std::move(signature), data};
    return data;
}

std::vector<uint8_t> ReadGameFile(const TGameFile &file, uint64_t limit)
{
    const TFileSource source(file.File);
    // A loose file may have changed since the mount, so its present size counts; a packed one has
    // the size from the index.
    const uint64_t size = file.Loose ? source.Size() : file.Size;
    // Checked before reading, so an oversized file costs no memory.
    if (size > limit)
        throw EFileError("\"" + file.Path + "\" is " + std::to_string(size) + " bytes, more than " +
                         std::to_string(limit));
    // Written as a subtraction because Start plus size could overflow; the first test keeps the
    // subtraction from wrapping. With 1000 bytes on disk, a Start of 900 and a size of 200, only
    // 100 are left and it throws.
    if (!file.Loose && (file.Start > source.Size() || source.Size() - file.Start < size))
        throw EFileError("Cannot read \"" + file.Path + "\": the archive is shorter than its index says");
    std::vector<uint8_t> bytes = source.ReadRange(file.Loose ? 0 : file.Start, static_cast<size_t>(size));
    if (bytes.size() != size)
        throw EFileError("Cannot read \"" + file.Path + "\": the file ended early");
    return bytes;
}

std::optional<TGamePalette> FindGamePalette(TGame game, std::string_view name)
{
    if (ToIndex(game) >= GameCount)
        return std::nullopt;
    const TGameFolders folders = GameFoldersInUse();
    const std::shared_ptr<const TGameData> data = MountGameFolder(game, folders.Folder[ToIndex(game)]);
    if (!data)
        return std::nullopt;
    std::string full(name);
    // The extension may be left out: "unittem" is looked up as "unittem.pal".
    if (!EndsWith(Lower(full), ".pal"))
        full += ".pal";
    std::optional<TGameFile> file = data->Find(full);
    if (!file)
        return std::nullopt;
    TGamePalette found;
    found.File = *file;
    try {
        // The limit is 65536 bytes, so a large file that merely bears a palette's name is refused
        // before it is read.
        ReadPaletteBytes(ReadGameFile(*file, 1 << 16), found.Palette);
    } catch (const ESpriteError &) {
        return std::nullopt; // unreadable there: the data folder's is drawn with instead
    }
    return found;
}

std::string GamePaletteLabel(TGame game, const TGameFile &file)
{
    // IsGamePaletteLabel recognises this prefix by its exact text, so the two must be changed
    // together.
    return std::string(GameShortName(game)) + " game: " + file.Name;
}

bool IsGamePaletteLabel(std::string_view name)
{
    for (const char *game : GameShortNames) {
        const std::string label = std::string(game) + " game: ";
        // substr cuts at the end of a shorter name, which then simply compares unequal, so no
        // length test is needed.
        if (name.substr(0, label.size()) == label)
            return true;
    }
    return false;
}

} // namespace korvane
