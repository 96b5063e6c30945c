// SPDX-License-Identifier: MIT
#include "CliSchemes.h"

#include "CScheme.h"
#include "Cli.h"
#include "Errors.h"
#include "Load.h"
#include "Options.h"

namespace korvane::cli {

namespace {

// Loads the schemes; a damaged bank is reported, not fatal.
TSchemeList LoadSchemeList(const std::string &folder, std::ostream &err)
{
    TSchemeList list;
    const TSchemeBankCount bank = LoadSchemes(folder, list);
    if (bank.Damaged())
        err << "korvane-cli: warning: " << SchemeBankWarning(WithTrailingSeparator(folder) + SchemeBankFileName, bank)
            << "\n";
    return list;
}

const char *CategoryCaption(uint8_t gameType)
{
    return gameType < SchemeCategoryCount ? SchemeCategories[gameType] : SchemeCategories[0];
}

} // namespace

std::string DefaultSchemeFolder()
{
    return ProgramDir() + "cscheme";
}

int RunSchemes(const TSchemesOptions &options, std::ostream &out, std::ostream &err)
{
    try {
        const int category = options.Category ? FindSchemeCategory(*options.Category) : 0;
        std::optional<std::array<uint8_t, 256>> used;
        if (options.File) {
            const TLoadResult loaded = LoadFromFile(*options.File);
            if (loaded.Format == ffNone) {
                err << "korvane-cli: " << *options.File << ": " << NotSHPFileMessage << "\n";
                return 1;
            }
            used = loaded.Sprite.UsedColours(-1);
        }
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

int RunRecolour(const TRecolourOptions &options, std::ostream &, std::ostream &err)
{
    try {
        const TSchemeList list = LoadSchemeList(options.SchemeFolder, err);
        const TCScheme &scheme = FindScheme(list, options.Scheme);
        if (!RecolourFile(options.In, options.Out, scheme, options.TDLayout, options.Compression)) {
            err << "korvane-cli: " << options.In << ": " << NotSHPFileMessage << "\n";
            return 1;
        }
    } catch (const ESpriteError &e) {
        err << "korvane-cli: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace korvane::cli
