// SPDX-License-Identifier: MIT
#include "ArchivePath.h"

#include "FileWrite.h"
#include "MixWrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace korvane {

namespace {

// Turns a path such as "tibsun.mix/cache.mix/x.shp" into a byte range of one file on disk, then
// reads, lists or replaces what lies there. SplitAtFile cuts the path at the file, and
// ResolveArchivePath walks the remaining parts, narrowing the range at each index. The readers and
// the listing functions start from that range, while WriteIntoArchivePath goes the other way,
// rebuilding from the innermost archive outwards. A path that exists on disk takes precedence over
// its reading as an archive path. Nothing is cached between calls, so each one resolves its path
// afresh.
bool IsRegularFile(const std::string &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Exists(const std::string &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The "/"-separated parts of path after the leading file, and that file;
// false when no leading part is a regular file.
bool SplitAtFile(const std::string &path, std::string &file, std::vector<std::string> &parts)
{
    // The search starts at 1 so that the root slash of an absolute path doesn't yield an empty
    // head. In "d/a.mix//b.shp" the head "d" is a folder and is passed over, "d/a.mix" is the
    // file, and parts becomes {"b.shp"}.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string head = path.substr(0, slash);
        if (!IsRegularFile(head))
            continue;
        file = head;
        parts.clear();
        size_t from = slash + 1;
        while (from <= path.size()) {
            const size_t next = std::min(path.find('/', from), path.size());
            // Doubled and trailing slashes give empty parts, which are dropped; "a.mix/" therefore
            // returns true with no parts.
            if (next > from)
                parts.push_back(path.substr(from, next - from));
            from = next + 1;
        }
        return true;
    }
    return false;
}

TMixReadOptions IndexOnly(const TMixReadOptions &options)
{
    // Works on a copy, so the caller's options still apply to the final read. Nested reading can
    // be off because ResolveArchivePath opens the one nested archive it needs by its range, and
    // skipping the checksum avoids hashing a whole body per level.
    TMixReadOptions o = options;
    o.DetectTypes = false;
    o.ReadNested = false;
    o.VerifyChecksum = false;
    o.NamesFromINI = false;
    // A name is found by its ID, so the name lists along the way are not
    // needed.
    o.ReadNames = false;
    return o;
}

// An entry's path part: its name, or its ID when the name can't be one.
std::string PathPart(const TMixEntry &entry)
{
    // A "/" in a name would be split into two parts when the path is resolved again. The ID
    // fallback keeps a listed path usable as input, since Find accepts an ID as well.
    if (entry.Name.empty() || entry.Name.find('/') != std::string::npos || SafeEntryFileName(entry.Name) != entry.Name)
        return FormatMixId(entry.Id);
    return entry.Name;
}

void CollectEntries(const TMixArchive &archive, const std::string &prefix, bool (*wanted)(TMixEntryType),
                    std::vector<std::string> &paths)
{
    // Depth first: an entry that is wanted comes just before the contents of its own nested
    // archive. Archive is null unless nested archives were read, so ReadNested decides whether the
    // recursion happens.
    for (const TMixEntry &e : archive.Entries) {
        if (wanted(e.Type))
            paths.push_back(prefix + "/" + PathPart(e));
        if (e.Archive)
            CollectEntries(*e.Archive, prefix + "/" + PathPart(e), wanted, paths);
    }
}

std::vector<std::string> ListInArchive(const std::string &path, const TMixReadOptions &options,
                                       bool (*wanted)(TMixEntryType))
{
    const TArchivePath where = ResolveArchivePath(path, options);
    const TFileSource source(where.File);
    // A path that is the file itself comes back with Size 0, hence the size from the source in
    // that case. The caller's full options are used here because the filter looks at entry types.
    const TMixArchive archive = ReadMix(source, where.Start, where.InArchive ? where.Size : source.Size(), options);
    std::vector<std::string> paths;
    std::string prefix = path;
    // Without the trimming, "a.mix/" would list "a.mix//NAME". The size test leaves a lone "/" as
    // it is.
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    CollectEntries(archive, prefix, wanted, paths);
    return paths;
}

} // namespace

bool IsArchivePath(const std::string &path)
{
    // An existing path wins, so a real folder named "cache.mix" is treated as a folder. "-" is
    // excluded by name before the disk is asked.
    if (path.empty() || path == "-" || Exists(path))
        return false;
    std::string file;
    std::vector<std::string> parts;
    return SplitAtFile(path, file, parts);
}

TArchivePath ResolveArchivePath(const std::string &path, const TMixReadOptions &options)
{
    TArchivePath where;
    std::vector<std::string> parts;
    // Two cases meet here, a path that exists and one with no file in front, and the second Exists
    // below tells them apart. Start and Size stay 0 for a plain file, so callers must test
    // InArchive before using them.
    if (Exists(path) || !SplitAtFile(path, where.File, parts)) {
        where.File = path;
        where.Name = path;
        if (!Exists(path))
            throw EFileError("Cannot open \"" + path + "\". " + SystemErrorText(ENOENT));
        return where;
    }
    const TFileSource source(where.File);
    where.InArchive = true;
    where.Start = 0;
    where.Size = source.Size();
    const TMixReadOptions indexOnly = IndexOnly(options);
    std::string inside = where.File;
    // Each round reads the index of the current range and narrows the range to the entry named by
    // part. The first round covers the whole file. A part that isn't last must itself parse as an
    // archive in the next round.
    for (const std::string &part : parts) {
        TMixArchive archive;
        try {
            archive = ReadMix(source, where.Start, where.Size, indexOnly);
        } catch (const EMixError &e) {
            throw EMixError("\"" + inside + "\" is not an archive that can be read: " + e.what());
        }
        // The pointer refers to the archive of this round, so Start and Size are copied out before
        // the round ends. Start already counts from the beginning of the source, so no offsets are
        // added up across levels.
        const TMixEntry *entry = archive.Find(part);
        if (!entry) {
            std::string message = "\"";
            message.append(inside).append("\" holds no entry \"").append(part).append("\".");
            throw EMixError(message);
        }
        where.Start = entry->Start;
        where.Size = entry->Size;
        where.Name = part;
        inside += "/" + part;
    }
    // Only slashes followed the file, as in "a.mix/": the path means the file itself.
    if (parts.empty())
        where.InArchive = false;
    return where;
}

std::vector<uint8_t> ReadPathBytes(const std::string &path, uint64_t limit)
{
    const TArchivePath where = ResolveArchivePath(path);
    if (!where.InArchive) {
        const TFileSource file(where.File);
        if (file.Size() > limit)
            throw EFileError("\"" + path + "\" holds more than " + std::to_string(limit) + " bytes.");
        return file.ReadRange(0, static_cast<size_t>(file.Size()));
    }
    // Checked before the read, so an oversized entry is refused without allocating its bytes.
    if (where.Size > limit)
        throw EFileError("\"" + path + "\" holds more than " + std::to_string(limit) + " bytes.");
    const TFileSource file(where.File);
    std::vector<uint8_t> bytes = file.ReadRange(where.Start, static_cast<size_t>(where.Size));
    // ReadRange shortens its result at the end of the file instead of throwing, so a cut-off entry
    // is noticed only through this comparison.
    if (bytes.size() != where.Size)
        throw EFileError("Cannot read \"" + path + "\": the archive ends inside it.");
    return bytes;
}

TLoadResult LoadSpriteFromPath(const std::string &path, const TLoadOptions &options)
{
    if (!IsArchivePath(path))
        return LoadFromFile(path, options);
    const TArchivePath where = ResolveArchivePath(path);
    // This resolves the path a second time; the range found above serves only for the entry's
    // name. The default limit of ReadPathBytes applies.
    const std::vector<uint8_t> bytes = ReadPathBytes(path);
    return LoadFromBytes(bytes, where.Name, options);
}

void ReadPaletteFromPath(const std::string &path, TPalette &destination)
{
    if (!IsArchivePath(path)) {
        ReadPaletteFile(path, destination);
        return;
    }
    // Any palette format (the text ones and swatches are larger than the
    // game's 768 bytes), within the largest palette file read.
    ReadAnyPaletteBytes(ReadPathBytes(path, MaxPaletteFileSize), path, destination);
}

std::vector<std::string> ListArchiveSprites(const std::string &path, const TMixReadOptions &options)
{
    return ListInArchive(path, options,
                         [](TMixEntryType t) { return t == TMixEntryType::ShpTD || t == TMixEntryType::ShpTS; });
}

std::vector<std::string> FindArchivesBelow(const std::string &folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::string extension = it->path().extension().string();
        // The lambda takes unsigned char because std::tolower is undefined for negative values,
        // which a plain char can hold for non-ASCII bytes.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // Kept apart from ec, which controls the loop: a file whose type can't be read is skipped
        // without ending the walk.
        std::error_code typeError;
        if (extension == ".mix" && it->is_regular_file(typeError))
            found.push_back(it->path().string());
    }
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> ListArchivePalettes(const std::string &path, const TMixReadOptions &options)
{
    return ListInArchive(path, options, [](TMixEntryType t) { return t == TMixEntryType::Palette; });
}

TArchiveChain ArchiveChainOf(const std::string &path)
{
    TArchiveChain chain;
    std::string file;
    std::vector<std::string> parts;
    if (!IsArchivePath(path) || !SplitAtFile(path, file, parts) || parts.empty())
        return chain;
    chain.Archives.push_back(file);
    // Stops before the last part, which is the entry. For "t.mix/c.mix/g.shp" the parts are
    // {"c.mix", "g.shp"}, giving Archives {"t.mix", "t.mix/c.mix"} and Entry "g.shp".
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        chain.Archives.push_back(chain.Archives.back() + "/" + parts[i]);
    chain.Entry = parts.back();
    return chain;
}

namespace {

// A folder of its own under the temporary folder, removed with what it holds.
class TTemporaryFolder {
public:
    TTemporaryFolder()
    {
        // mkdtemp overwrites the six X in place, so it needs a writable string that ends with
        // them; afterwards pattern holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane-archive-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw EFileError("Cannot make a temporary folder. " + SystemErrorText(errno));
        m_path = pattern;
    }
    ~TTemporaryFolder()
    {
        // The overload with an error code is used because an exception must not leave the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    TTemporaryFolder(const TTemporaryFolder &) = delete;
    TTemporaryFolder &operator=(const TTemporaryFolder &) = delete;
    // Files are named by number, so entry names from an archive never become file names here.
    std::string File(size_t n) const { return m_path + "/" + std::to_string(n); }

private:
    std::string m_path;
};

// The last "/"-separated part of path.
std::string LastPart(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void WriteIntoArchivePath(const std::string &path, std::span<const uint8_t> bytes)
{
    const TArchiveChain chain = ArchiveChainOf(path);
    if (chain.Archives.empty())
        throw EMixError("\"" + path + "\" is not inside an archive.");
    // Refused before anything is made: the file on disk has to be writable.
    const std::string &outer = chain.Archives.front();
    if (::access(outer.c_str(), W_OK) != 0)
        throw EFileError("Cannot write \"" + outer + "\". " + SystemErrorText(errno));
    // The entry exists in its archive (EMixError naming it otherwise).
    (void)ResolveArchivePath(path);

    TTemporaryFolder temporary;
    // The new bytes of the innermost entry, then of each archive around it.
    std::string replacement = temporary.File(chain.Archives.size());
    WriteFileReplacing(replacement, bytes);
    std::string entry = chain.Entry;
    // For "t.mix/c.mix/g.shp" the new sprite is file 2. Level 1 copies the old c.mix to file 1 and
    // replaces g.shp in it; then file 1 becomes the replacement for entry "c.mix" of t.mix. With a
    // single archive the loop doesn't run.
    for (size_t level = chain.Archives.size() - 1; level > 0; --level) {
        const std::string inner = temporary.File(level);
        // The outer file is still unedited at this point, so this reads the old nested archive.
        // The limit is the largest size an index can record, in place of the sprite default.
        WriteFileReplacing(inner, ReadPathBytes(chain.Archives[level], uint64_t(UINT32_MAX)));
        EditMix(inner, {TMixEdit{TMixEdit::TKind::Replace, entry, {}, replacement}});
        replacement = inner;
        entry = LastPart(chain.Archives[level]);
    }
    // The only step that touches the user's file, and it comes last, so a failure while preparing
    // the nested levels leaves that file as it was.
    EditMix(outer, {TMixEdit{TMixEdit::TKind::Replace, entry, {}, replacement}});
}

} // namespace korvane
