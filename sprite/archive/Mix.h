// SPDX-License-Identifier: MIT
// Reading the games' archives. An archive is an index of (ID, offset, size)
// and a body; an entry is a byte range of the body, read in place. The
// reader reads the index, the name list and a few bytes of each entry (its
// type) through positioned reads, never the whole archive, and reads an
// entry that is itself an archive in the same way, inside its range.
//
// Layouts, every number little-endian:
//   td        u16 count, u32 body size, count x {u32 id, u32 offset, u32 size}
//   flagged   u32 flags (low 16 bits 0), then the td index
//   encrypted u32 flags, 80 bytes of key source, the td index padded to 8
//             bytes and Blowfish-encrypted (MixCrypto.h)
// then the body; with the checksum flag a SHA-1 of the body follows it.
#pragma once

#include "ByteSource.h"
#include "Errors.h"
#include "MixCrypto.h"
#include "MixId.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Every refusal of the archive reader and writer; what() is the message.
class EMixError : public ESpriteError {
public:
    using ESpriteError::ESpriteError;
};

enum class TMixLayout { TD, Flagged, Encrypted };
// "td", "flagged", "encrypted".
const char *MixLayoutName(TMixLayout layout);

inline constexpr uint32_t MixFlagChecksum = 0x00010000;
inline constexpr uint32_t MixFlagEncrypted = 0x00020000;
inline constexpr uint32_t MixKnownFlags = MixFlagChecksum | MixFlagEncrypted;
// The largest count an index can hold (a u16).
inline constexpr size_t MixMaxEntries = 0xFFFF;

// The name list entry's name, and the IDs it has under either hash.
inline constexpr const char *MixNameListName = "local mix database.dat";

// What an entry's bytes are, found from the bytes alone.
enum class TMixEntryType { Unknown, ShpTD, ShpTS, Palette, PCX, INI, Archive, Voxel, Sound, NameList };
// "unknown", "shp-td", "shp-ts", "palette", "pcx", "ini", "archive", "voxel",
// "sound", "names".
const char *MixEntryTypeName(TMixEntryType type);
// The file extension an entry of that type usually has (".shp", ".pal", ...;
// empty for unknown).
const char *MixEntryTypeExtension(TMixEntryType type);

struct TMixArchive;

struct TMixEntry {
    uint32_t Id = 0;
    uint32_t Offset = 0; // from the body's start, as the index holds it
    uint32_t Size = 0;
    uint64_t Start = 0; // the entry's first byte in the source
    std::string Name;   // empty when no name list knows it
    TMixEntryType Type = TMixEntryType::Unknown;
    // The entry read as an archive (Type Archive, when nested archives are
    // read); null otherwise.
    std::shared_ptr<TMixArchive> Archive;

    // The name, or the ID as 8 hexadecimal digits.
    std::string DisplayName() const;
};

struct TMixArchive {
    TMixLayout Layout = TMixLayout::TD;
    uint32_t Flags = 0;
    uint64_t Start = 0, Size = 0; // the archive's range in the source
    uint64_t BodyStart = 0;       // in the source
    uint32_t BodySize = 0;        // as the index says
    uint32_t Count = 0;           // entries the index holds, also those left out
    // With the checksum flag: whether the SHA-1 after the body matches it;
    // nothing when not checked (or no flag).
    std::optional<bool> ChecksumMatches;
    bool SortedSigned = true; // the index in the order the games search it
    // The hash the names were matched with, and the game of the archive's
    // own name list when it has one.
    TMixHash Hash = TMixHash::TD;
    std::optional<int32_t> NameListGame;
    // The entries the archive holds, in index order; entries the damage
    // report leaves out are not here.
    std::vector<TMixEntry> Entries;
    // The damage report: one sentence each, in the order found, nested
    // archives' own in their Archive.
    std::vector<std::string> Damage;
    // The 56-byte Blowfish key of an encrypted index.
    std::vector<uint8_t> Key;

    // The entry a name (any case) or an 8-digit ID names: the name's ID
    // under the archive's hash first, then under the other one. Null when
    // none.
    const TMixEntry *Find(std::string_view nameOrId) const;
    // Whether this archive or one nested in it has damage.
    bool Damaged() const;
};

struct TMixReadOptions {
    // Names to match against the IDs besides the archive's own name list
    // (a global list, the command line): tried under both hashes.
    std::vector<std::string> Names;
    bool DetectTypes = true;    // read a few bytes of each entry for its type
    bool ReadNested = true;     // read entries that are archives (needs DetectTypes)
    bool VerifyChecksum = true; // hash the body when the archive has a checksum
    // Work out names from the rules and art INI files in the archive (their
    // object and image names with the sprite extensions).
    bool NamesFromINI = true;
    // Read the archive's own name list. Without it (and without Names) the
    // entries have no names, but Find still finds an entry by its name's ID.
    bool ReadNames = true;
};

// Reads the archive in size bytes of source from start. EMixError for what
// can't be read at all: too short for its header, an unknown flag (the
// message names the bit), an index that claims more entries than the bytes
// can hold (before anything is allocated). Everything else is read as far
// as it goes and reported in Damage: a body size that disagrees with the
// bytes, entries running past the end (left out), duplicate IDs and
// overlapping entries (the first kept), a wrong checksum, an unsorted
// index. Nothing in the bytes makes the reader allocate more than they can
// describe: nested archives already read at the same position are not read
// again, and the entries of all nested archives together are bounded by
// the source's size.
TMixArchive ReadMix(const TByteSource &source, uint64_t start, uint64_t size, const TMixReadOptions &options = {});
TMixArchive ReadMix(const TByteSource &source, const TMixReadOptions &options = {});

// Whether the bytes look like an archive: a header of a known layout whose
// index fits and whose entries lie inside a body that about fills the range.
bool LooksLikeMix(const TByteSource &source, uint64_t start, uint64_t size);

// The type of size bytes of source from start.
TMixEntryType DetectEntryType(const TByteSource &source, uint64_t start, uint64_t size);

// An entry's bytes, size bytes from start; EMixError when the source holds
// fewer.
std::vector<uint8_t> ReadEntryBytes(const TByteSource &source, const TMixEntry &entry);

// The damage report of an archive and its nested ones, one line each,
// nested lines prefixed with the entry's path ("ecache37.mix: ...").
std::vector<std::string> MixDamageReport(const TMixArchive &archive);

// A name from an archive made safe as one file name in a folder: separators
// and control characters become "_", a leading "." of ".." (and of a name
// of dots only) "_", an empty name "_". Returns the name unchanged when it
// is already safe.
std::string SafeEntryFileName(std::string_view name);

struct TMixExtractOptions {
    // Entries to extract, by name or ID; empty for every entry.
    std::vector<std::string> Only;
    // Nested archives as folders of their entries (named as the entry)
    // instead of as files.
    bool Recursive = false;
};

struct TMixExtractResult {
    std::vector<std::string> Written; // paths relative to the folder, "/"-separated
    // Names that were changed to be safe file names ("NAME" saved as "SAFE")
    // and entries asked for that the archive doesn't hold.
    std::vector<std::string> Notes;
    std::vector<std::string> Missing;
};

// Writes entries of the archive (read from source) into folder, each
// through the replacing writer, named by SafeEntryFileName of its
// DisplayName (or of the name it was asked for by, when the archive doesn't
// know its name); two entries whose names come out alike get " (2)", " (3)"
// ... An entry asked for twice is written once. Never writes outside folder,
// nor through a symbolic link at an entry's name or a nested archive's
// folder (EFileError naming it).
// The new files are synced to disk once, at the end (TDeferredSync). EFileError when a file can't be written
// (the ones before it stay).
TMixExtractResult ExtractMix(const TByteSource &source, const TMixArchive &archive, const std::string &folder,
                             const TMixExtractOptions &options = {});

} // namespace korvane
