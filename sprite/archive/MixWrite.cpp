// SPDX-License-Identifier: MIT
#include "MixWrite.h"

#include "ByteOrder.h"
#include "FileWrite.h"
#include "MixNames.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <unordered_set>

namespace korvane {

namespace {

// One entry as it will be written: its ID, its name when known, its size
// and how its bytes get written.
struct TPlanned {
    uint32_t Id = 0;
    std::string Name;
    uint64_t Size = 0;
    // Must write exactly Size bytes, because the index is built from Size before this runs. The
    // callables made in this file share ownership of their source, so a plan can be copied and
    // outlive the function that made it.
    std::function<void(TStream &)> Write;
};

// Passes writes on and feeds them to a SHA-1.
class THashingStream : public TStream {
public:
    // With a null sha the stream only counts. It keeps a reference to out, which has to outlive
    // it.
    THashingStream(TStream &out, TSha1 *sha) : m_out(out), m_sha(sha) {}
    size_t Read(void *, size_t) override { return 0; }
    void Write(const void *buffer, size_t count) override
    {
        m_out.Write(buffer, count);
        if (m_sha)
            m_sha->Update(std::span<const uint8_t>(static_cast<const uint8_t *>(buffer), count));
        m_written += count;
    }
    // Counts from zero at construction, whatever out already holds, so the header written before
    // it is not included.
    uint64_t Position() const override { return m_written; }
    void Seek(uint64_t) override {}
    uint64_t Size() const override { return m_written; }

private:
    TStream &m_out;
    TSha1 *m_sha;
    uint64_t m_written = 0;
};

// Copies in pieces of at most 1 MiB: 2.5 MiB goes as 1, 1 and 0.5. A size of zero gives an empty
// buffer and no pass through the loop. A short read throws, since the size is already promised in
// the index.
void CopyRange(const TByteSource &source, uint64_t start, uint64_t size, TStream &out, const std::string &what)
{
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(size, 1u << 20)));
    for (uint64_t done = 0; done < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - done));
        if (source.ReadAt(start + done, chunk.data(), n) != n)
            throw EFileError("\"" + what + "\" changed while the archive was written.");
        out.Write(chunk.data(), n);
        done += n;
    }
}

TPlanned PlanFile(uint32_t id, std::string name, const std::string &path)
{
    // std::function needs a copyable callable, so the source is held by shared_ptr. The size is
    // taken once here, and both the index and the copy use that value.
    auto file = std::make_shared<TFileSource>(path);
    TPlanned p;
    p.Id = id;
    p.Name = std::move(name);
    p.Size = file->Size();
    p.Write = [file, size = p.Size](TStream &out) { CopyRange(*file, 0, size, out, file->Path()); };
    return p;
}

TPlanned PlanBytes(uint32_t id, std::string name, std::vector<uint8_t> bytes)
{
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    TPlanned p;
    p.Id = id;
    p.Name = std::move(name);
    p.Size = shared->size();
    p.Write = [shared](TStream &out) { out.Write(shared->data(), shared->size()); };
    return p;
}

void PutU32Back(std::vector<uint8_t> &bytes, uint32_t v)
{
    // Lowest byte first: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(v >> (8 * i)));
}

// Writes the archive of the planned entries (in body order) to out.
void WritePlanned(TStream &out, const std::vector<TPlanned> &body, TMixLayout layout, bool checksum)
{
    if (body.size() > MixMaxEntries)
        throw EMixError("An archive holds at most " + std::to_string(MixMaxEntries) + " entries, not " +
                        std::to_string(body.size()) + ".");
    struct TIndexEntry {
        uint32_t Id, Offset, Size;
    };
    std::vector<TIndexEntry> index;
    index.reserve(body.size());
    // Offsets count from the start of the body, not of the file. The sum is kept in 64 bits so
    // that it can be tested before it is narrowed to the 32-bit index fields.
    uint64_t offset = 0;
    std::unordered_set<uint32_t> ids;
    for (const TPlanned &p : body) {
        if (!ids.insert(p.Id).second)
            throw EMixError("Two entries have the ID " + FormatMixId(p.Id) +
                            (p.Name.empty() ? std::string() : " (\"" + p.Name + "\")") + ".");
        if (offset + p.Size > UINT32_MAX)
            throw EMixError("The entries come to 4 GiB or more, more than an archive holds.");
        index.push_back({p.Id, uint32_t(offset), uint32_t(p.Size)});
        offset += p.Size;
    }
    // IDs are ordered as signed numbers, so 0x80000000 comes before 0x00000001. Only the index is
    // sorted. The body keeps its own order, which the offsets above already describe.
    std::sort(index.begin(), index.end(), [](const TIndexEntry &a, const TIndexEntry &b) {
        return static_cast<int32_t>(a.Id) < static_cast<int32_t>(b.Id);
    });
    std::vector<uint8_t> plain;
    // The plain header is a 16-bit count, a 32-bit body size and 12 bytes per entry, so two
    // entries take 6 + 24 = 30 bytes.
    plain.push_back(uint8_t(index.size()));
    plain.push_back(uint8_t(index.size() >> 8));
    PutU32Back(plain, uint32_t(offset));
    for (const TIndexEntry &e : index) {
        PutU32Back(plain, e.Id);
        PutU32Back(plain, e.Offset);
        PutU32Back(plain, e.Size);
    }
    std::vector<uint8_t> header;
    // This layout has no flags word and so can't record that a checksum follows. The callers pick
    // it only when checksum is false.
    if (layout == TMixLayout::TD) {
        header = std::move(plain);
    } else {
        // The flags go in front of the encrypted part and stay readable, as a reader needs them to
        // know what follows.
        PutU32Back(header, (checksum ? MixFlagChecksum : 0) | (layout == TMixLayout::Encrypted ? MixFlagEncrypted : 0));
        if (layout == TMixLayout::Encrypted) {
            // Each write draws a new key, so writing the same entries twice normally gives
            // different header bytes. The file gets the 80 bytes derived from the key, not the key
            // itself.
            std::array<uint8_t, 56> key{};
            std::random_device random;
            for (uint8_t &b : key)
                b = uint8_t(random());
            const std::array<uint8_t, 80> source = MixSourceFromKey(key);
            header.insert(header.end(), source.begin(), source.end());
            // Blowfish works on blocks of 8 bytes, so the header is padded with zeros: 30 bytes
            // become 32, and 32 would stay 32. Entry data is not encrypted.
            plain.resize((plain.size() + 7) / 8 * 8, 0);
            TBlowfish(key).EncryptECB(plain);
        }
        header.insert(header.end(), plain.begin(), plain.end());
    }
    out.Write(header.data(), header.size());
    // The digest covers the body alone: the header has gone straight to out, and the digest itself
    // later does too.
    TSha1 sha;
    THashingStream hashing(out, checksum ? &sha : nullptr);
    for (const TPlanned &p : body) {
        const uint64_t before = hashing.Position();
        p.Write(hashing);
        if (hashing.Position() - before != p.Size)
            throw EFileError("An entry's file changed while the archive was written.");
    }
    if (checksum) {
        const TSha1Digest digest = sha.Finish();
        out.Write(digest.data(), digest.size());
    }
}

// Adds the name list of the named entries of body (replacing one there).
void AddNameList(std::vector<TPlanned> &body, TMixHash hash, int32_t game)
{
    const uint32_t listId = MixId(MixNameListName, hash);
    // The old list goes first, so that its name is not gathered below and its ID is not there
    // twice.
    std::erase_if(body, [listId](const TPlanned &p) { return p.Id == listId; });
    std::vector<std::string> names;
    for (const TPlanned &p : body) {
        if (!p.Name.empty())
            names.push_back(p.Name);
    }
    // Sorting makes the list independent of body order. The list's own name is then added last,
    // and the list becomes the last entry of the body.
    std::sort(names.begin(), names.end());
    names.emplace_back(MixNameListName);
    body.push_back(PlanBytes(listId, MixNameListName, MakeMixNameList(names, game)));
}

TMixLayout LayoutFor(TMixGame game, bool encrypt, bool checksum)
{
    // Encryption decides first. Otherwise a TD archive with a checksum has to be Flagged, since
    // only that layout has room for the flag.
    if (encrypt)
        return TMixLayout::Encrypted;
    return game == TMixGame::TD && !checksum ? TMixLayout::TD : TMixLayout::Flagged;
}

std::vector<TPlanned> PlanNew(const std::vector<TMixNewEntry> &entries, const TMixWriteOptions &options)
{
    const TMixHash hash = HashOfGame(options.Game);
    std::vector<TPlanned> body;
    for (const TMixNewEntry &e : entries) {
        // A name wins over a given ID: e.Id counts only when the name is empty. In the same way,
        // Bytes is used only when Path is empty.
        const uint32_t id = e.Name.empty() ? e.Id : MixId(e.Name, hash);
        body.push_back(e.Path.empty() ? PlanBytes(id, e.Name, e.Bytes) : PlanFile(id, e.Name, e.Path));
    }
    if (options.NameList)
        AddNameList(body, hash, NameListGameOf(options.Game));
    return body;
}

} // namespace

TMixHash HashOfGame(TMixGame game)
{
    return game == TMixGame::TD || game == TMixGame::RA1 ? TMixHash::TD : TMixHash::TS;
}

int32_t NameListGameOf(TMixGame game)
{
    switch (game) {
    case TMixGame::TD:
        return NameListTD;
    case TMixGame::RA1:
        return NameListRA1;
    case TMixGame::TS:
        return NameListTS;
    default:
        return NameListRA2;
    }
}

TMixNewEntry MixEntryFromFile(const std::string &path)
{
    TMixNewEntry entry;
    entry.Path = path;
    const std::string name = std::filesystem::path(path).filename().string();
    // A file name that reads as an ID sets the ID and leaves the name empty, so the entry is not
    // hashed again and stays out of the name list.
    if (const std::optional<uint32_t> id = ParseMixId(name))
        entry.Id = *id;
    else
        entry.Name = name;
    return entry;
}

void WriteMix(const std::string &path, const std::vector<TMixNewEntry> &entries, const TMixWriteOptions &options)
{
    // Planning comes before the target is touched, so an error thrown here leaves it alone. The
    // checks on IDs and total size come later, in WritePlanned.
    const std::vector<TPlanned> body = PlanNew(entries, options);
    WriteFileReplacing(path, [&](TStream &out) {
        WritePlanned(out, body, LayoutFor(options.Game, options.Encrypt, options.Checksum), options.Checksum);
    });
}

std::vector<uint8_t> MakeMix(const std::vector<TMixNewEntry> &entries, const TMixWriteOptions &options)
{
    TMemoryStream out;
    WritePlanned(out, PlanNew(entries, options), LayoutFor(options.Game, options.Encrypt, options.Checksum),
                 options.Checksum);
    return std::move(out.Data());
}

TMixEditResult EditMix(const std::string &path, const std::vector<TMixEdit> &edits, const TMixEditOptions &options)
{
    // Shared with every kept entry's plan, which reads its bytes from here only when the new
    // archive is written.
    auto source = std::make_shared<TFileSource>(path);
    TMixReadOptions read;
    read.Names = options.Names;
    read.DetectTypes = false;
    read.VerifyChecksum = false;
    const TMixArchive archive = ReadMix(*source, read);
    // The new archive is built from the entries that were read, so going on would silently drop
    // the others.
    if (archive.Entries.size() != archive.Count)
        throw EMixError("\"" + path + "\" has entries that can't be read (mix check lists them); it is not changed.");
    const TMixHash hash = archive.Hash;
    const uint32_t listId = MixId(MixNameListName, hash);
    // Taken before the edits. It guards the list against being edited and means that an archive
    // without a list does not gain one.
    const bool hadList = std::any_of(archive.Entries.begin(), archive.Entries.end(),
                                     [listId](const TMixEntry &e) { return e.Id == listId; });

    // The entries in body order.
    std::vector<const TMixEntry *> order;
    for (const TMixEntry &e : archive.Entries)
        order.push_back(&e);
    // WritePlanned lays entries out in vector order, so sorting by offset keeps the present order
    // of the data. Entries with equal offsets, such as empty ones, keep their index order.
    std::stable_sort(order.begin(), order.end(),
                     [](const TMixEntry *a, const TMixEntry *b) { return a->Offset < b->Offset; });
    std::vector<TPlanned> body;
    for (const TMixEntry *e : order) {
        TPlanned p;
        p.Id = e->Id;
        p.Name = e->Name;
        p.Size = e->Size;
        p.Write = [source, start = e->Start, size = e->Size](TStream &out) {
            CopyRange(*source, start, size, out, source->Path());
        };
        body.push_back(std::move(p));
    }

    TMixEditResult result;
    // Text that parses as an ID is taken as one and clears name. Other text is hashed and kept as
    // the name.
    const auto idOf = [hash](const std::string &nameOrId, std::string &name) {
        if (const std::optional<uint32_t> id = ParseMixId(nameOrId)) {
            name.clear();
            return *id;
        }
        name = nameOrId;
        return MixId(nameOrId, hash);
    };
    // Matches by name without regard to case, or by ID, and returns the first hit. The reference
    // points into body, so it is invalid after an insertion or removal.
    const auto find = [&](const std::string &target) -> TPlanned & {
        std::string name;
        const uint32_t wanted = idOf(target, name);
        for (TPlanned &p : body) {
            const bool named =
                !p.Name.empty() && p.Name.size() == target.size() &&
                std::equal(p.Name.begin(), p.Name.end(), target.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                });
            if (named || p.Id == wanted) {
                if (hadList && p.Id == listId)
                    throw EMixError("\"" + target + "\" is the archive's name list, which is made from the names.");
                return p;
            }
        }
        throw EMixError("\"" + path + "\" holds no entry \"" + target + "\".");
    };
    // Looks at body as the earlier edits left it, so removing an entry and then adding one with
    // the same ID works.
    const auto taken = [&](uint32_t id, const std::string &name) {
        if (std::any_of(body.begin(), body.end(), [id](const TPlanned &p) { return p.Id == id; }))
            throw EMixError("\"" + path + "\" already holds an entry with the ID " + FormatMixId(id) +
                            (name.empty() ? std::string() : " (the ID of \"" + name + "\")") + ".");
    };
    for (const TMixEdit &edit : edits) {
        switch (edit.Kind) {
        case TMixEdit::TKind::Add: {
            std::string name;
            const uint32_t id = idOf(edit.Target, name);
            taken(id, name);
            body.push_back(PlanFile(id, name, edit.Path));
            result.Notes.push_back("added " + (name.empty() ? FormatMixId(id) : name));
            break;
        }
        case TMixEdit::TKind::Replace: {
            TPlanned &p = find(edit.Target);
            // Built in full before the assignment, since it takes its ID and name from p. The
            // entry keeps its place, and later offsets are worked out anew on writing.
            TPlanned replacement = PlanFile(p.Id, p.Name, edit.Path);
            p = std::move(replacement);
            result.Notes.push_back("replaced " + (p.Name.empty() ? FormatMixId(p.Id) : p.Name));
            break;
        }
        case TMixEdit::TKind::Remove: {
            const TPlanned &p = find(edit.Target);
            // The note comes before the erase, after which p no longer refers to this entry.
            result.Notes.push_back("removed " + (p.Name.empty() ? FormatMixId(p.Id) : p.Name));
            body.erase(body.begin() + (&p - body.data()));
            break;
        }
        case TMixEdit::TKind::Rename: {
            TPlanned &p = find(edit.Target);
            std::string name;
            const uint32_t id = idOf(edit.NewName, name);
            // An unchanged ID would clash with the entry itself. This allows, for example, giving
            // an unnamed entry the name that hashes to its ID.
            if (id != p.Id)
                taken(id, name);
            result.Notes.push_back("renamed " + (p.Name.empty() ? FormatMixId(p.Id) : p.Name) + " to " +
                                   (name.empty() ? FormatMixId(id) : name));
            p.Id = id;
            p.Name = name;
            break;
        }
        }
    }
    // Edits that only replace bytes leave the names as they were, and so the
    // name list entry keeps its bytes and its place.
    const bool namesChanged =
        std::any_of(edits.begin(), edits.end(), [](const TMixEdit &e) { return e.Kind != TMixEdit::TKind::Replace; });
    if (hadList && namesChanged) {
        // When the archive gives no game for its list, the hash can only narrow it down: RA1
        // stands in for the TD hash and TS for the other.
        const int32_t game = archive.NameListGame.value_or(hash == TMixHash::TD ? NameListRA1 : NameListTS);
        AddNameList(body, hash, game);
    }
    // An option left unset keeps what the archive has now.
    const bool encrypt = options.Encrypt.value_or(archive.Layout == TMixLayout::Encrypted);
    const bool checksum = options.Checksum.value_or((archive.Flags & MixFlagChecksum) != 0);
    // The layout changes only when it must: TD with a checksum becomes Flagged, as does Encrypted
    // with encryption turned off. A Flagged archive does not go back to TD when its checksum is
    // dropped.
    TMixLayout layout = archive.Layout;
    if (encrypt)
        layout = TMixLayout::Encrypted;
    else if (layout == TMixLayout::Encrypted || checksum)
        layout = TMixLayout::Flagged;
    // Kept entries are read from the old file during this call, so its content has to stay
    // readable until the callback returns.
    WriteFileReplacing(path, [&](TStream &out) { WritePlanned(out, body, layout, checksum); });
    return result;
}

} // namespace korvane
