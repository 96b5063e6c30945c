// SPDX-License-Identifier: MIT
// mix ACTION ...: lists, extracts, creates, edits and checks the games'
// archives. One command with the action as its first argument, so that
// every option is one of mix's own (--help and the manual page list them);
// each action is one call of the archive level.
#include "Command.h"
#include "JsonLine.h"
#include "Options.h"

#include "ArchivePath.h"
#include "DataFolder.h"
#include "Errors.h"
#include "Mix.h"
#include "MixNames.h"
#include "MixWrite.h"
#include "Palette.h"

#include <filesystem>
#include <iomanip>
#include <sstream>

namespace korvane::cli {

namespace {

// Turns the words after mix into calls of the archive library and prints what comes back. CLI11
// fills the command's fields through the bindings made in AddTo; Run then rejects combinations
// that do not fit the action, gathers names to match IDs with, and passes control to the function
// for that action. Reading actions resolve a path, open the outer file and read the archive, in
// that order, while create and the edits hand a whole list to one library call. Library errors
// become a message and status 1; a failed usage check leaves Run as an exception.
const char *const MixHashNote =
    "An archive stores no names, only IDs of them, under one of two hashes (the first two games' or the last "
    "two's); which one is written nowhere. The archive's own name list says its game; without one, the names "
    "known for it (--names, --name, the data folder's \"global mix database.dat\", its rules and art INI files) "
    "are tried both ways and the hash that matches more entries is taken.";

// "0x30000", as the flags are written elsewhere.
std::string FlagsText(uint32_t flags)
{
    // The prefix is a literal because std::uppercase would also turn a showbase prefix into 0X.
    // 196608 gives 0x30000 and 0 gives 0x0.
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << flags;
    return text.str();
}

// Declared ahead because the two functions call each other: EntryJson describes a nested archive
// through ArchiveJson, which calls EntryJson for its entries. The recursion ends at entries that
// hold no archive.
nlohmann::ordered_json ArchiveJson(const TMixArchive &archive);

// A nested archive's keys are merged into the entry's own object, not put under a key of their
// own, so a script finds "entries" in the same place at every depth.
nlohmann::ordered_json EntryJson(const TMixEntry &e)
{
    nlohmann::ordered_json entry = {
        {"id", FormatMixId(e.Id)},
        {"offset", e.Offset},
        {"size", e.Size},
        {"type", MixEntryTypeName(e.Type)},
    };
    // An entry without a known name has no "name" key at all, so scripts must test for the key and
    // fall back on "id".
    if (!e.Name.empty())
        entry["name"] = e.Name;
    // update overwrites keys that exist already, so the keys of ArchiveJson must stay distinct
    // from those set above. A "size" key added there would replace the size of the entry.
    if (e.Archive)
        entry.update(ArchiveJson(*e.Archive));
    return entry;
}

nlohmann::ordered_json ArchiveJson(const TMixArchive &archive)
{
    // "checksum" has three outcomes: true, false, or null when no comparison was made. The
    // explicit ordered_json around the bool gives both branches of the choice a common type.
    nlohmann::ordered_json json = {
        {"layout", MixLayoutName(archive.Layout)},
        {"flags", FlagsText(archive.Flags)},
        {"checksum", archive.ChecksumMatches ? nlohmann::ordered_json(*archive.ChecksumMatches) : nullptr},
        {"hash", MixHashName(archive.Hash)},
        {"count", archive.Count},
        {"body_size", archive.BodySize},
        {"sorted_signed", archive.SortedSigned},
    };
    // This key and "damage" are left out when there is nothing to tell, unlike "checksum", which
    // is present even when null.
    if (archive.NameListGame)
        json["name_list_game"] = *archive.NameListGame;
    if (!archive.Damage.empty())
        json["damage"] = archive.Damage;
    // Made an array explicitly: a default-constructed value is null, so an archive without entries
    // would print null instead of [].
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const TMixEntry &e : archive.Entries)
        entries.push_back(EntryJson(e));
    json["entries"] = std::move(entries);
    return json;
}

// Prints one row per entry, with the rows of a nested archive straight below the entry that holds
// it, four spaces further in for each level.
void PrintArchiveText(const TMixArchive &archive, const std::string &indent, std::ostream &out)
{
    for (const TMixEntry &e : archive.Entries) {
        // setw holds for the next item only, but left and right stay in force on the stream.
        // Without the std::right after the type column, the offsets and sizes of the following
        // rows would be aligned to the left.
        out << indent << FormatMixId(e.Id) << std::setw(11) << e.Offset << std::setw(11) << e.Size << "  " << std::left
            << std::setw(8) << MixEntryTypeName(e.Type) << std::right << "  " << (e.Name.empty() ? "-" : e.Name)
            << "\n";
        if (e.Archive)
            PrintArchiveText(*e.Archive, indent + "    ", out);
    }
}

std::string Summary(const TMixArchive &archive)
{
    std::string text = std::string(MixLayoutName(archive.Layout)) + " layout, " + std::to_string(archive.Count) +
                       (archive.Count == 1 ? " entry" : " entries") + ", " + MixHashName(archive.Hash) + " hash";
    // Without the flag the summary says nothing of a checksum. With it, an empty ChecksumMatches
    // means that no comparison was made, which is kept apart from a comparison that failed.
    if (archive.Flags & MixFlagChecksum)
        text += archive.ChecksumMatches ? (*archive.ChecksumMatches ? ", checksum matches" : ", checksum WRONG")
                                        : ", checksum not checked";
    return text;
}

// The data folder: the palette folder's parent.
std::string DataFolderOf(const TContext &context)
{
    std::string palettes = context.PaletteFolder.empty() ? DefaultPaletteFolder() : context.PaletteFolder;
    // parent_path of a path ending in a slash only drops the slash, so trailing ones go first:
    // "/data/Palettes/" becomes "/data/Palettes", whose parent is "/data". The size test keeps a
    // plain "/" from becoming empty.
    while (palettes.size() > 1 && palettes.back() == '/')
        palettes.pop_back();
    return std::filesystem::path(palettes).parent_path().string();
}

class TMixCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  mix list ARCHIVE [--json]        the entries of a game archive (nested ones too)\n"
               "  mix extract ARCHIVE [ENTRY...] --out DIR [-r]\n"
               "                                   write entries as files (-r: nested archives as folders)\n"
               "  mix create OUT --game td|ra1|ts|ra2 [--encrypt] [--checksum] [--no-names] FILE...\n"
               "  mix add|replace ARCHIVE FILE...  add entries, or replace those of the files' names\n"
               "  mix remove ARCHIVE ENTRY...      remove entries\n"
               "  mix rename ARCHIVE ENTRY NEW     rename an entry\n"
               "  mix check ARCHIVE...             the damage report; status 1 when damaged\n"
               "         [--names FILE] [--name NAME]  more names to match the entries' IDs with\n";
    }

    // The options are bound to this object's fields by reference, so the command must stay alive
    // and in place until CLI11 has parsed the command line.
    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *m = app.add_subcommand(
            "mix", std::string("List, extract, create, edit and check the games' archives. ACTION is list, extract, "
                               "create, add, replace, remove, rename or check. An entry is named by its name or by "
                               "its ID as 8 hexadecimal digits; an archive inside another is named as a path "
                               "(tibsun.mix/cache.mix), in every command that reads a sprite or palette too. ") +
                       MixHashNote);
        // Run and CheckUsage depend on this list: their last branches take any action not tested
        // before as one of the remaining ones. A new action needs its own branch in both, or it
        // would run as an edit.
        m->add_option("ACTION", m_action, "list|extract|create|add|replace|remove|rename|check")
            ->required()
            ->check(CLI::IsMember({"list", "extract", "create", "add", "replace", "remove", "rename", "check"}));
        // Not marked required, because the number of arguments depends on the action; CheckUsage
        // counts them.
        m->add_option("ARGS", m_args, "The archive, then entries or files as the action takes them");
        m->add_flag("--json", m_json, "list, check: one JSON object per archive");
        m->add_option("--out", m_out, "extract: the folder to write into")
            ->type_name("DIR")
            ->check(NotEmpty("a folder"));
        m->add_flag("-r,--recursive", m_recursive, "extract: nested archives as folders of their entries");
        AddChoice(*m, "--game", m_game, "create: the game the archive is for (its layout, hash and name list)",
                  GameChoices(), true);
        m->add_flag("--encrypt", m_encrypt, "create, edits: encrypt the index");
        m->add_flag("--no-encrypt", m_noEncrypt, "edits: write the index in the clear");
        m->add_flag("--checksum", m_checksum, "create, edits: write the body's SHA-1 after it");
        m->add_flag("--no-checksum", m_noChecksum, "edits: write no checksum");
        m->add_flag("--no-names", m_noNames, "create: no name list entry");
        m->add_option("--names", m_nameFiles, "A global name list file (as other tools keep one)")
            ->type_name("FILE")
            ->check(NotEmpty("a file"));
        m->add_option("--name", m_names, "A name an entry may have (may be given again)")->type_name("NAME");
        return m;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        // Stands outside the try blocks, so a usage error reaches the caller of Run and is not
        // reported here as a failure of an archive.
        CheckUsage();
        // Names given with --name come first, then those of the --names files in the order given,
        // then those of the data folder's global list.
        std::vector<std::string> names = m_names;
        std::vector<std::string> lists = m_nameFiles;
        const std::string global = DataFolderOf(context) + "/" + GlobalNameListFileName;
        std::error_code ec;
        // The error code overload does not throw, so a data folder without a global list is simply
        // passed over. A file named with --names gets no such test and has to be readable.
        if (std::filesystem::is_regular_file(global, ec))
            lists.push_back(global);
        // All lists are read before the action starts, so one that fails to load ends the command
        // with status 1 before an archive is opened or written.
        for (const std::string &file : lists) {
            try {
                const std::vector<std::string> more = ReadGlobalNameListFile(file);
                names.insert(names.end(), more.begin(), more.end());
            } catch (const ESpriteError &e) {
                err << "korvane-cli: " << e.what() << "\n";
                return 1;
            }
        }
        try {
            // Create is the one action that gets no names: it stores files under names it already
            // has and matches no IDs.
            if (m_action == "list" || m_action == "check")
                return ListOrCheck(names, out, err);
            if (m_action == "extract")
                return Extract(names, out, err);
            if (m_action == "create")
                return Create(out);
            return Edit(names, out);
        } catch (const ESpriteError &e) {
            // The first argument is the archive, or OUT for create. ListOrCheck catches errors per
            // archive itself, since for check the failing one need not be the first.
            err << "korvane-cli: " << (m_args.empty() ? std::string() : m_args.front() + ": ") << e.what() << "\n";
            return 1;
        }
    }

private:
    void CheckUsage() const
    {
        // The least number of arguments, the archive included. "mix add a.mix" has one where two
        // are needed, so it is refused; rename needs exactly three and list exactly one, which the
        // next test adds.
        const size_t least = m_action == "rename"                                                 ? 3
                             : m_action == "list" || m_action == "check" || m_action == "extract" ? 1
                                                                                                  : 2;
        if (m_args.size() < least || (m_action == "rename" && m_args.size() != 3) ||
            (m_action == "list" && m_args.size() != 1))
            throw TUsageError{"mix " + m_action + " takes " +
                              (m_action == "list"      ? "one ARCHIVE"
                               : m_action == "check"   ? "ARCHIVE..."
                               : m_action == "extract" ? "ARCHIVE [ENTRY...]"
                               : m_action == "create"  ? "OUT FILE..."
                               : m_action == "rename"  ? "ARCHIVE ENTRY NEW"
                               : m_action == "remove"  ? "ARCHIVE ENTRY..."
                                                       : "ARCHIVE FILE...")};
        if (m_action == "extract" && m_out.empty())
            throw TUsageError{"mix extract needs --out DIR"};
        // CLI11 knows one set of options for the whole mix command and accepts them with any
        // action, so the pairing is tested here. "mix add --json" with its files ends as "--json
        // does not go with mix add".
        const auto only = [&](bool given, const char *option, bool allowed) {
            if (given && !allowed)
                throw TUsageError{std::string(option) + " does not go with mix " + m_action};
        };
        const bool edit = m_action == "add" || m_action == "replace" || m_action == "remove" || m_action == "rename";
        const bool create = m_action == "create";
        only(m_json, "--json", m_action == "list" || m_action == "check");
        only(!m_out.empty(), "--out", m_action == "extract");
        only(m_recursive, "--recursive", m_action == "extract");
        // Relies on m_game starting at -1 and on the choices being numbered from 0: any value from
        // 0 up means the option was given.
        only(m_game >= 0, "--game", create);
        only(m_noNames, "--no-names", create);
        only(m_encrypt, "--encrypt", create || edit);
        only(m_checksum, "--checksum", create || edit);
        // The two --no- forms are for edits only, where giving neither form differs from saying
        // no. For create, leaving out --encrypt or --checksum already means off.
        only(m_noEncrypt, "--no-encrypt", edit);
        only(m_noChecksum, "--no-checksum", edit);
        if (m_encrypt && m_noEncrypt)
            throw TUsageError{"--encrypt and --no-encrypt exclude each other"};
        if (m_checksum && m_noChecksum)
            throw TUsageError{"--checksum and --no-checksum exclude each other"};
        if (m_action == "create" && m_game < 0)
            throw TUsageError{"mix create needs --game td|ra1|ts|ra2"};
    }

    // The archive a path names (a file, or an archive inside archives).
    static TMixArchive Open(const TFileSource &source, const TArchivePath &where, const TMixReadOptions &options)
    {
        // For a nested archive, Start and Size mark its bytes within the outer file, so source
        // must be opened on where.File and not on the path the user typed.
        return where.InArchive ? ReadMix(source, where.Start, where.Size, options) : ReadMix(source, options);
    }

    // Each archive is handled on its own: an error is printed with its path, sets the status to 1
    // and lets the loop go on. Later archives never set the status back to 0.
    int ListOrCheck(const std::vector<std::string> &names, std::ostream &out, std::ostream &err) const
    {
        TMixReadOptions options;
        options.Names = names;
        int status = 0;
        for (const std::string &path : m_args) {
            try {
                // The options already carry the names here, as both the search along the path and
                // the reading of the archive take them.
                const TArchivePath where = ResolveArchivePath(path, options);
                const TFileSource source(where.File);
                const TMixArchive archive = Open(source, where, options);
                const std::vector<std::string> damage = MixDamageReport(archive);
                if (m_action == "list") {
                    if (m_json) {
                        nlohmann::ordered_json json = {{"file", path}};
                        json.update(ArchiveJson(archive));
                        out << JsonLine(json) << "\n";
                    } else {
                        out << path << ": " << Summary(archive) << "\n";
                        PrintArchiveText(archive, "  ", out);
                        for (const std::string &line : damage)
                            out << "  problem: " << line << "\n";
                    }
                    // Skips the status change below, so list returns 0 for a damaged archive that
                    // could still be read. Only check turns reported damage into status 1.
                    continue;
                }
                if (m_json) {
                    // One object per line and per archive, so the output for several archives is
                    // read line by line and is not one JSON document.
                    out << JsonLine({{"file", path}, {"damaged", !damage.empty()}, {"problems", damage}}) << "\n";
                } else {
                    for (const std::string &line : damage)
                        out << path << ": " << line << "\n";
                    out << path << ": " << Summary(archive) << ", "
                        << (damage.empty()
                                ? std::string("no damage found")
                                : std::to_string(damage.size()) + (damage.size() == 1 ? " problem" : " problems"))
                        << "\n";
                }
                if (!damage.empty())
                    status = 1;
            } catch (const ESpriteError &e) {
                err << "korvane-cli: " << path << ": " << e.what() << "\n";
                status = 1;
            }
        }
        return status;
    }

    int Extract(const std::vector<std::string> &names, std::ostream &out, std::ostream &err) const
    {
        TMixReadOptions options;
        options.Names = names;
        // No checksum result is shown by extract, so the reader is told not to verify one.
        options.VerifyChecksum = false;
        const std::string &path = m_args.front();
        const TArchivePath where = ResolveArchivePath(path, options);
        const TFileSource source(where.File);
        const TMixArchive archive = Open(source, where, options);
        TMixExtractOptions extract;
        // The first argument is the archive and the rest are entries: "mix extract a.mix x.shp
        // y.pal" gives two, and without entries the list stays empty.
        extract.Only.assign(m_args.begin() + 1, m_args.end());
        extract.Recursive = m_recursive;
        // Takes source as well as archive, so the file object has to live until the extraction is
        // done.
        const TMixExtractResult result = ExtractMix(source, archive, m_out, extract);
        for (const std::string &note : result.Notes)
            err << "korvane-cli: note: " << path << ": " << note << "\n";
        for (const std::string &missing : result.Missing)
            err << "korvane-cli: " << path << ": no entry " << missing << "\n";
        out << result.Written.size() << (result.Written.size() == 1 ? " file" : " files") << " written to " << m_out
            << "\n";
        // A missing entry gives status 1 although other entries may have been written. Notes go to
        // err but leave the status alone.
        return result.Missing.empty() ? 0 : 1;
    }

    int Create(std::ostream &out) const
    {
        TMixWriteOptions options;
        // CheckUsage has made sure that m_game is set. The cast needs TMixGame to be numbered like
        // the entries of GameChoices.
        options.Game = static_cast<TMixGame>(m_game);
        options.Encrypt = m_encrypt;
        options.Checksum = m_checksum;
        options.NameList = !m_noNames;
        std::vector<TMixNewEntry> entries;
        // Every entry is made before WriteMix is called, so an exception for one input file means
        // that OUT has not been touched.
        for (size_t i = 1; i < m_args.size(); ++i)
            entries.push_back(MixEntryFromFile(m_args[i]));
        WriteMix(m_args.front(), entries, options);
        out << m_args.front() << ": " << entries.size() << (entries.size() == 1 ? " file" : " files") << " written\n";
        return 0;
    }

    int Edit(const std::vector<std::string> &names, std::ostream &out) const
    {
        std::vector<TMixEdit> edits;
        // Add and replace name the entry after the file without its folders: "art/gun.shp" is
        // stored as "gun.shp", while the full path goes along as the file to read.
        const auto fileName = [](const std::string &file) { return std::filesystem::path(file).filename().string(); };
        if (m_action == "rename") {
            // The fields are filled by position: kind, entry, new name, file. Those a kind has no
            // use for are empty strings.
            edits.push_back({TMixEdit::TKind::Rename, m_args[1], m_args[2], ""});
        } else {
            for (size_t i = 1; i < m_args.size(); ++i) {
                if (m_action == "remove")
                    edits.push_back({TMixEdit::TKind::Remove, m_args[i], "", ""});
                else
                    edits.push_back({m_action == "add" ? TMixEdit::TKind::Add : TMixEdit::TKind::Replace,
                                     fileName(m_args[i]), "", m_args[i]});
            }
        }
        TMixEditOptions options;
        options.Names = names;
        // Set only when one of the two flags was given, otherwise the default of TMixEditOptions
        // stands. Since both together are refused, m_encrypt alone gives the value: --no-encrypt
        // leaves it false. The checksum pair works the same way.
        if (m_encrypt || m_noEncrypt)
            options.Encrypt = m_encrypt;
        if (m_checksum || m_noChecksum)
            options.Checksum = m_checksum;
        // All edits go into a single call, not one call per file.
        const TMixEditResult result = EditMix(m_args.front(), edits, options);
        for (const std::string &note : result.Notes)
            out << m_args.front() << ": " << note << "\n";
        return 0;
    }

    std::string m_action, m_out;
    std::vector<std::string> m_args, m_nameFiles, m_names;
    bool m_json = false, m_recursive = false, m_encrypt = false, m_noEncrypt = false, m_checksum = false,
         m_noChecksum = false, m_noNames = false;
    // -1 means that --game was not given.
    int m_game = -1;
};

} // namespace

TCommandPtr MakeMixCommand()
{
    return std::make_unique<TMixCommand>();
}

} // namespace korvane::cli
