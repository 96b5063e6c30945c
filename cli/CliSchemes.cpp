// SPDX-License-Identifier: MIT
#include "CliSchemes.h"
#include "EditSupport.h"

#include "ArchivePath.h"

#include "CScheme.h"
#include "CSchemeFiles.h"
#include "Cli.h"
#include "DataFolder.h"
#include "Errors.h"
#include "Load.h"
#include "Options.h"
#include "Save.h"

#include <filesystem>

namespace korvane::cli {

namespace {

// The scheme folder must exist, named by the user or the data folder's.
bool SchemeFolderMissing(const std::string &folder, bool given, std::ostream &err)
{
    std::error_code ec;
    // With the error_code overload a path that cannot be examined gives false instead of throwing,
    // so it is reported as missing like one that does not exist or is a plain file.
    if (std::filesystem::is_directory(folder, ec))
        return false;
    // The data folder's (not --schemes): said as palettes says it.
    err << "korvane-cli: no scheme folder " << folder
        << (given ? "" : " (--data DIR names a data folder with a cscheme/ folder)") << "\n";
    return true;
}

// What an unknown scheme or category gives: a usage error.
int UsageError(const std::string &message, const char *command, std::ostream &err)
{
    // The command name completes the hint: "recolour" gives "see korvane-cli recolour --help".
    err << "korvane-cli: " << message << "\nsee korvane-cli " << command << " --help\n";
    return 2;
}

// A sprite file, or standard input for "-"; ffNone when no reader accepts it.
TLoadResult LoadNamed(const std::string &file, const TStandardInput &standardInput)
{
    // Without a standard input function "-" falls through and is loaded as an ordinary path.
    if (file == "-" && standardInput)
        return LoadFromBytes(standardInput());
    return LoadSpriteFromPath(file);
}

// Loads the schemes; a damaged bank is reported, not fatal.
TSchemeList LoadSchemeList(const std::string &folder, std::ostream &err)
{
    // Both commands get their list here, so for the same folder contents an index printed by
    // schemes picks the same scheme in recolour.
    TSchemeList list;
    const TSchemeBankCount bank = LoadSchemes(folder, list);
    if (bank.Damaged())
        err << "korvane-cli: warning: " << SchemeBankWarning(WithTrailingSeparator(folder) + SchemeBankFileName, bank)
            << "\n";
    // What the scheme files' reader left out or read as a default.
    for (const std::string &problem : SchemeFolderProblems(folder))
        err << "korvane-cli: warning: " << problem << "\n";
    return list;
}

const char *CategoryCaption(uint8_t gameType)
{
    // The bound keeps the table from being read past its end: with 20 categories, 19 gives the
    // last caption and 20 or 255 the first.
    return gameType < SchemeCategoryCount ? SchemeCategories[gameType] : SchemeCategories[0];
}

} // namespace

std::string DefaultSchemeFolder()
{
    // The name is appended as it is, so Path has to end with a separator.
    return DataFolderOfProcess().Path + "cscheme";
}

int RunSchemes(const TSchemesOptions &options, std::ostream &out, std::ostream &err)
{
    // Category 0 applies when no category was asked for.
    int category = 0;
    // Checked before the folder, so an unknown category gives status 2 even when the scheme folder
    // is missing too.
    if (options.Category) {
        try {
            category = FindSchemeCategory(*options.Category);
        } catch (const ESpriteError &e) {
            return UsageError(e.what(), "schemes", err);
        }
    }
    if (SchemeFolderMissing(options.SchemeFolder, options.SchemeFolderGiven, err))
        return 1;
    try {
        // Stays empty without a file, and that alone decides below whether schemes are filtered by
        // category or also by the colours in use.
        std::optional<std::array<uint8_t, 256>> used;
        if (options.File) {
            const TLoadResult loaded = LoadNamed(*options.File, options.StandardInput);
            if (loaded.Format == ffNone) {
                err << "korvane-cli: " << *options.File << ": " << NotSHPFileMessage << "\n";
                return 1;
            }
            used = loaded.Sprite.UsedColours(-1);
        }
        // Loaded after the sprite, so an unreadable sprite ends the command before any scheme
        // warning is printed.
        const TSchemeList list = LoadSchemeList(options.SchemeFolder, err);
        for (size_t k = 0; k < list.size(); ++k) {
            const TCScheme &s = list[k];
            if (used ? SchemeVisible(s, category, *used) : SchemeInCategory(s, category))
                out << k << "\t" << CategoryCaption(s.GameType) << "\t" << s.Name << "\n";
        }
    } catch (const ESpriteError &e) {
        err << "korvane-cli: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int RunRecolour(const TRecolourOptions &options, std::ostream &out, std::ostream &err)
{
    if (SchemeFolderMissing(options.SchemeFolder, options.SchemeFolderGiven, err))
        return 1;
    try {
        const TSchemeList list = LoadSchemeList(options.SchemeFolder, err);
        // Points into list, so list must stay alive and unchanged until the sprite is recoloured.
        const TCScheme *scheme = nullptr;
        // This inner try keeps an unknown scheme at status 2; the outer handler would turn the
        // same exception into status 1.
        try {
            scheme = &FindScheme(list, options.Scheme);
        } catch (const ESpriteError &e) {
            return UsageError(e.what(), "recolour", err);
        }
        // Asked before anything is read or written, so a refusal leaves OUT as it was. An empty
        // text means there is no objection.
        if (const std::string problem =
                TDFileReplacedProblem(options.Out, options.TDLayout ? ffTD : ffTS, options.LayoutGiven);
            !problem.empty()) {
            err << "korvane-cli: " << problem << "\n";
            return 1;
        }
        // RecolourFile takes only plain paths on both sides; one "-" or an archive path as IN is
        // enough to go the long way below.
        if (options.In != "-" && options.Out != "-" && !IsArchivePath(options.In)) {
            if (!RecolourFile(options.In, options.Out, *scheme, options.TDLayout, options.Compression,
                              options.TDMode)) {
                err << "korvane-cli: " << options.In << ": " << NotSHPFileMessage << "\n";
                return 1;
            }
            return 0;
        }
        // Standard input or output, or a sprite inside an archive: the same
        // steps as RecolourFile.
        TLoadResult loaded = LoadNamed(options.In, options.StandardInput);
        if (loaded.Format == ffNone) {
            err << "korvane-cli: " << options.In << ": " << NotSHPFileMessage << "\n";
            return 1;
        }
        RecolourSprite(loaded.Sprite, *scheme);
        TSaveOptions save;
        save.Layout = options.TDLayout ? ffTD : ffTS;
        save.Compression = options.Compression;
        save.TDMode = options.TDMode;
        // Reached with IN from standard input or an archive and OUT a named file.
        if (options.Out != "-") {
            SaveToFile(loaded.Sprite, options.Out, save);
            return 0;
        }
        TMemoryStream stream;
        // A sprite the writer refuses throws here, which skips the write to out and ends with
        // status 1.
        SaveToStream(loaded.Sprite, stream, save);
        out.write(reinterpret_cast<const char *>(stream.Data().data()),
                  static_cast<std::streamsize>(stream.Data().size()));
        out.flush();
    } catch (const ESpriteError &e) {
        err << "korvane-cli: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace korvane::cli
