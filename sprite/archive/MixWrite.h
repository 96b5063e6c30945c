// SPDX-License-Identifier: MIT
// Writing archives: a new one from files, and edits of an existing one that
// keep every other entry's bytes as they were. Everything is written through
// the replacing writer, so a failed write leaves the old archive intact.
#pragma once

#include "Mix.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The games an archive can be made for, and what each makes by default.
enum class TMixGame { TD, RA1, TS, RA2 };

struct TMixWriteOptions {
    TMixGame Game = TMixGame::TS;
    // The index encrypted and the body's SHA-1 after it; neither exists in
    // the first game's layout, so either makes a TD archive flagged.
    bool Encrypt = false;
    bool Checksum = false;
    // A name list entry of the names (the first game's layout too).
    bool NameList = true;
};

// The hash and the name list game number of a game.
TMixHash HashOfGame(TMixGame game);
int32_t NameListGameOf(TMixGame game);

// One file of a new archive: its bytes come from Path (a file, read when the
// archive is written), or from Bytes when Path is empty. Named by Name, or
// by Id when Name is empty.
struct TMixNewEntry {
    std::string Name;
    uint32_t Id = 0;
    std::string Path;
    std::vector<uint8_t> Bytes;
};

// The name a file gets in an archive: its file name without the folders;
// a name of 8 hexadecimal digits stands for that ID (Name left empty).
TMixNewEntry MixEntryFromFile(const std::string &path);

// Writes a new archive at path. The index is sorted by signed ID; entries
// lie in the body in the order given, the name list last. EMixError for
// two entries of one ID, more entries than an index holds, or a body of 4
// GiB or more; EFileError when a file can't be read or path written.
void WriteMix(const std::string &path, const std::vector<TMixNewEntry> &entries, const TMixWriteOptions &options);
// The same into memory.
std::vector<uint8_t> MakeMix(const std::vector<TMixNewEntry> &entries, const TMixWriteOptions &options);

struct TMixEdit {
    enum class TKind { Add, Replace, Remove, Rename };
    TKind Kind = TKind::Add;
    // Add: the new entry's name (or 8-digit ID); Replace, Remove, Rename: the
    // entry, by name or ID.
    std::string Target;
    std::string NewName; // Rename: the new name (or 8-digit ID)
    std::string Path;    // Add, Replace: the file whose bytes the entry gets
};

struct TMixEditOptions {
    // Names that the archive's entries may have, besides its own name list.
    std::vector<std::string> Names;
    // The checksum and the encryption: as the archive has them unless given.
    std::optional<bool> Checksum, Encrypt;
};

struct TMixEditResult {
    std::vector<std::string> Notes; // what was done, one line each
};

// Applies the edits in order to the archive at path and writes it again in
// its layout and hash: the entries not edited keep their bytes and their
// order in the body, a replaced entry keeps its place, added ones go after
// the others, the name list (kept, or made when the archive had one or an
// entry was named) lists every known name; edits that only replace entries
// keep the name list's bytes as they are. EMixError, before anything is
// written, for an archive that can't be read or has entries the damage
// report leaves out, an entry not found, an added or renamed name whose ID
// is taken; EFileError when a file can't be read or the archive written.
TMixEditResult EditMix(const std::string &path, const std::vector<TMixEdit> &edits,
                       const TMixEditOptions &options = {});

} // namespace korvane
