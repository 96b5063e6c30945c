// SPDX-License-Identifier: MIT
// The archive reader: header and index, damage report, types, names, nested
// archives.
#include "Mix.h"

#include "ByteOrder.h"
#include "Detect.h"
#include "MixNames.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace korvane {

namespace {

// Reads an archive into a tree of TMixArchive objects and tells what kind of data a byte range
// holds. ReadMix checks the range and calls ReadOne, which reads the header, filters the entries,
// detects types, matches names and then enters nested archives through ReadNested. One TReadState
// goes through the whole recursion, so its limits count for the tree, not for one archive.
// Problems that leave other entries usable become Damage lines; an unreadable header throws
// EMixError, which ReadNested turns into a Damage line of the outer archive.
constexpr size_t EntryBytes = 12;
// An entry with either ID is tried as a name list, and which of the two it has picks the hash when
// the list's game number is not a known one.
constexpr uint32_t NameListIdTD = 0x54C2D545, NameListIdTS = 0x366E051F;
// Archives nested deeper than this are listed as entries, not read.
constexpr int MaxNesting = 64;
// The most bytes of INI files one archive reads for names.
constexpr uint64_t MaxINIBytes = 16u << 20;

std::string Hex32(uint32_t value)
{
    return "0x" + FormatMixId(value);
}

// Index holds exactly Count records of EntryBytes bytes, already decrypted and without the count
// and body size before them. Key is filled for the encrypted layout only.
struct THeader {
    TMixLayout Layout = TMixLayout::TD;
    uint32_t Flags = 0;
    uint32_t Count = 0;
    uint32_t BodySize = 0;
    uint64_t BodyOffset = 0; // from the archive's start
    std::vector<uint8_t> Index;
    std::vector<uint8_t> Key;
};

// The first 16-bit word tells the layouts apart: a nonzero one is the first layout's count, zero
// begins a flags word. On return the index lies inside the range and BodyOffset is at most size,
// so callers may subtract it without a check.
THeader ReadHeader(const TByteSource &source, uint64_t start, uint64_t size)
{
    THeader h;
    uint8_t head[10] = {};
    const size_t got = source.ReadAt(start, head, static_cast<size_t>(std::min<uint64_t>(size, sizeof head)));
    if (got < 6)
        throw EMixError("The archive is too short for its header (" + std::to_string(got) + " bytes).");
    const uint16_t first = GetU16(head);
    uint64_t indexAt = 6;
    if (first != 0 || got < 10) {
        // The first game's layout: a count (an empty archive is six zero
        // bytes, too short for a flags word and an index).
        h.Count = first;
        h.BodySize = GetU32(head + 2);
    } else {
        h.Flags = GetU32(head);
        // The message names the lowest unknown bit: for unknown = 0x18, 0x18 & (~0x18 + 1) leaves
        // 0x08.
        if (const uint32_t unknown = h.Flags & ~MixKnownFlags; unknown != 0)
            throw EMixError("The archive header has the unknown flag " + Hex32(unknown & (~unknown + 1)) + " (flags " +
                            Hex32(h.Flags) + "); the archive is not read.");
        if (h.Flags & MixFlagEncrypted) {
            h.Layout = TMixLayout::Encrypted;
            std::array<uint8_t, 80> keySource{};
            uint8_t block[8] = {};
            // The index begins at 84, after 4 bytes of flags and the 80-byte key source, and needs
            // at least one cipher block to tell its count.
            if (size < 84 + 8 || source.ReadAt(start + 4, keySource.data(), keySource.size()) != keySource.size() ||
                source.ReadAt(start + 84, block, sizeof block) != sizeof block)
                throw EMixError("The archive is too short for its encrypted index.");
            const std::array<uint8_t, 56> key = MixKeyFromSource(keySource);
            h.Key.assign(key.begin(), key.end());
            const TBlowfish cipher(key);
            // ECB decrypts a block without its neighbours, so the first one alone gives the count,
            // and with it the number of blocks to read.
            cipher.DecryptECB(block);
            h.Count = GetU16(block);
            h.BodySize = GetU32(block + 2);
            // Rounds up to whole cipher blocks: 3 entries take 6 + 36 = 42 bytes, stored as 48.
            const uint64_t padded = (6 + uint64_t(h.Count) * EntryBytes + 7) / 8 * 8;
            if (padded > size - 84)
                throw EMixError("The index claims " + std::to_string(h.Count) + " entries, more than the archive's " +
                                std::to_string(size) + " bytes can hold.");
            // The first block is read again with the rest, since its last 2 bytes already belong
            // to the first entry.
            std::vector<uint8_t> index = source.ReadRange(start + 84, static_cast<size_t>(padded));
            if (index.size() != padded)
                throw EMixError("The archive ends inside its index.");
            cipher.DecryptECB(index);
            // Cuts off the 6 bytes of count and body size in front and the padding behind.
            h.Index.assign(index.begin() + 6, index.begin() + 6 + ptrdiff_t(h.Count * EntryBytes));
            h.BodyOffset = 84 + padded;
            return h;
        }
        h.Layout = TMixLayout::Flagged;
        h.Count = GetU16(head + 4);
        h.BodySize = GetU32(head + 6);
        indexAt = 10;
    }
    const uint64_t indexSize = uint64_t(h.Count) * EntryBytes;
    // Tested before the read, so a false count asks for no more memory than the range has bytes.
    // The subtraction can't wrap: the 6 or 10 header bytes were read from within size.
    if (indexSize > size - indexAt)
        throw EMixError("The index claims " + std::to_string(h.Count) + " entries, more than the archive's " +
                        std::to_string(size) + " bytes can hold.");
    h.Index = source.ReadRange(start + indexAt, static_cast<size_t>(indexSize));
    if (h.Index.size() != indexSize)
        throw EMixError("The archive ends inside its index.");
    h.BodyOffset = indexAt + indexSize;
    return h;
}

// The part of a read that nested archives share. Source and Options are references and must
// outlive the read. EntryBudget is what all archives still to come may claim together, and it only
// goes down.
struct TReadState {
    const TByteSource &Source;
    const TMixReadOptions &Options;
    std::set<uint64_t> Seen; // starts of the archives read
    uint64_t EntryBudget = 0;
};

bool IsText(std::span<const uint8_t> bytes)
{
    // Bytes from 0x80 up pass, so text in any 8-bit code page or UTF-8 counts as text; a NUL or
    // another control character fails it. An empty span passes, so callers must look for content
    // themselves.
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t c) {
        return c == '\t' || c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F) || c >= 0x80;
    });
}

// The entries' IDs in an open-addressing table: every known name is looked
// up twice (once a hash), so the lookup must be cheap. The first entry of
// an ID is the one found.
class TIdTable {
public:
    static constexpr size_t None = SIZE_MAX;

    explicit TIdTable(const std::vector<TMixEntry> &entries)
    {
        // The slot count is a power of two, so that a mask can replace a division, and at least
        // twice the entry count: 100 entries get 256 slots. At least half the slots stay empty,
        // which is what ends a search for an ID that isn't there.
        size_t slots = 16;
        while (slots < 2 * entries.size())
            slots *= 2;
        m_mask = slots - 1;
        m_slots.assign(slots, {0, Empty});
        for (size_t i = 0; i < entries.size(); ++i) {
            // Steps on from the home slot until it meets the ID or a free slot. A slot that
            // already has the ID is not overwritten, which keeps the first entry.
            size_t at = Slot(entries[i].Id);
            while (m_slots[at].Index != Empty && m_slots[at].Id != entries[i].Id)
                at = (at + 1) & m_mask;
            if (m_slots[at].Index == Empty)
                m_slots[at] = {entries[i].Id, uint32_t(i)};
        }
    }

    // The index of the first entry of id, or None.
    size_t Find(uint32_t id) const
    {
        for (size_t at = Slot(id);; at = (at + 1) & m_mask) {
            if (m_slots[at].Index == Empty)
                return None;
            if (m_slots[at].Id == id)
                return m_slots[at].Index;
        }
    }

private:
    // An index holds at most 65,535 entries, so an index fits in 32 bits
    // and a slot in 8 bytes.
    static constexpr uint32_t Empty = UINT32_MAX;
    struct TSlot {
        uint32_t Id, Index;
    };

    // The multiplication spreads IDs that differ in few bits over the table; the shift drops the
    // lowest product bits, which depend only on the lowest ID bits.
    size_t Slot(uint32_t id) const { return (size_t(id) * 0x9E3779B97F4A7C15ull >> 20) & m_mask; }

    std::vector<TSlot> m_slots;
    size_t m_mask = 0;
};

// A byte range of the body, for finding overlaps.
struct TSpan {
    // End is one past the last byte and can exceed 32 bits, as it is the sum of two 32-bit
    // numbers.
    uint64_t Begin, End;
    uint32_t Id;
};

// Sorts spans by Begin (which fits in 32 bits): a radix sort, since the body
// order of a large index is usually not its ID order.
void SortByBegin(std::vector<TSpan> &spans)
{
    if (spans.size() < 256) {
        std::sort(spans.begin(), spans.end(), [](const TSpan &x, const TSpan &y) { return x.Begin < y.Begin; });
        return;
    }
    // Four passes sort by one byte of Begin each, the lowest first. This works only because a pass
    // keeps the order of spans with equal bytes.
    std::vector<TSpan> other(spans.size());
    for (int shift = 0; shift < 32; shift += 8) {
        std::array<size_t, 257> counts{};
        for (const TSpan &span : spans)
            ++counts[((span.Begin >> shift) & 0xFF) + 1];
        // Counts were stored one place up, so the running sum makes counts[b] the first position
        // for byte b. For the bytes 2, 0, 2 it gives 0 for byte 0 and 1 for byte 2, which then
        // fills positions 1 and 2.
        for (size_t i = 1; i < counts.size(); ++i)
            counts[i] += counts[i - 1];
        for (const TSpan &span : spans)
            other[counts[(span.Begin >> shift) & 0xFF]++] = span;
        spans.swap(other);
    }
}

TMixArchive ReadOne(TReadState &state, uint64_t start, uint64_t size,
                    const std::vector<std::string_view> &inheritedNames, std::optional<TMixHash> inheritedHash,
                    int depth);

void ReadNested(TReadState &state, TMixArchive &archive, const std::vector<std::string_view> &names, int depth)
{
    for (TMixEntry &entry : archive.Entries) {
        // An archive that begins where another one already read begins is passed over. Without
        // this, an entry that points back at an archive around it would be read again at every
        // level.
        if (entry.Type != TMixEntryType::Archive || !state.Seen.insert(entry.Start).second)
            continue;
        // The outermost archive has depth 0, so the deepest one read has depth 63.
        if (depth + 1 >= MaxNesting) {
            archive.Damage.push_back("Entry " + entry.DisplayName() + " is an archive nested more than " +
                                     std::to_string(MaxNesting) + " levels deep: not read.");
            continue;
        }
        // One bad nested archive costs only its own contents: the entry stays listed with Archive
        // empty, and the loop goes on.
        try {
            auto nested =
                std::make_shared<TMixArchive>(ReadOne(state, entry.Start, entry.Size, names, archive.Hash, depth + 1));
            entry.Archive = std::move(nested);
        } catch (const EMixError &e) {
            archive.Damage.push_back("Entry " + entry.DisplayName() +
                                     " looks like an archive but can't be read: " + e.what());
        }
    }
}

TMixArchive ReadOne(TReadState &state, uint64_t start, uint64_t size,
                    const std::vector<std::string_view> &inheritedNames, std::optional<TMixHash> inheritedHash,
                    int depth)
{
    const TByteSource &source = state.Source;
    const TMixReadOptions &options = state.Options;
    THeader h = ReadHeader(source, start, size);
    // Many small overlapping entries could otherwise each claim a large index over the same bytes.
    // Entries claimed by an archive that fails later on are not given back.
    if (h.Count > state.EntryBudget)
        throw EMixError("The nested archives claim more entries than the file's bytes can hold.");
    state.EntryBudget -= h.Count;

    TMixArchive a;
    a.Layout = h.Layout;
    a.Flags = h.Flags;
    a.Start = start;
    a.Size = size;
    a.BodyStart = start + h.BodyOffset;
    a.BodySize = h.BodySize;
    a.Count = h.Count;
    a.Key = std::move(h.Key);
    const bool checksum = (h.Flags & MixFlagChecksum) != 0;
    // The bytes that are really there after the index, trailing checksum included. The header's
    // BodySize is only a claim, and the two are used for different tests below.
    const uint64_t available = size - h.BodyOffset;
    const uint64_t expected = uint64_t(h.BodySize) + (checksum ? 20 : 0);
    if (expected != available)
        a.Damage.push_back("The index gives the body as " + std::to_string(h.BodySize) + " bytes" +
                           (checksum ? " and a 20-byte checksum" : "") + ", but " + std::to_string(available) +
                           " bytes follow the index.");

    // The entries, damaged ones left out; the first of an ID kept. A
    // strictly sorted index has no duplicates; another one is searched for
    // them in a sorted copy of its IDs.
    std::vector<bool> duplicate;
    {
        // Sorted means strictly rising as signed numbers, so 0x80000000 comes before 0. Equal
        // neighbours fail the test as well and lead to the duplicate search.
        bool sorted = true;
        for (uint32_t i = 1; i < h.Count && sorted; ++i)
            sorted = static_cast<int32_t>(GetU32(h.Index.data() + size_t(i - 1) * EntryBytes)) <
                     static_cast<int32_t>(GetU32(h.Index.data() + size_t(i) * EntryBytes));
        if (!sorted) {
            a.SortedSigned = false;
            std::vector<std::pair<uint32_t, uint32_t>> byId(h.Count);
            for (uint32_t i = 0; i < h.Count; ++i)
                byId[i] = {GetU32(h.Index.data() + size_t(i) * EntryBytes), i};
            // Pairs sort by ID, then by place in the index, so the first entry of an ID leads its
            // group and only the later ones are marked. The IDs 5, 3, 5 become (3,1), (5,0),
            // (5,2), and entry 2 is the duplicate.
            std::sort(byId.begin(), byId.end());
            duplicate.assign(h.Count, false);
            for (size_t i = 1; i < byId.size(); ++i)
                duplicate[byId[i].second] = byId[i].first == byId[i - 1].first;
        }
    }
    a.Entries.reserve(h.Count);
    // The 64-bit type leaves room for two marks outside the range of IDs: INT64_MIN lets the first
    // entry pass, INT64_MAX means that the disorder has been reported.
    int64_t previous = INT64_MIN;
    for (uint32_t i = 0; i < h.Count; ++i) {
        const uint8_t *p = h.Index.data() + size_t(i) * EntryBytes;
        TMixEntry e;
        e.Id = GetU32(p);
        e.Offset = GetU32(p + 4);
        e.Size = GetU32(p + 8);
        e.Start = a.BodyStart + e.Offset;
        const int64_t signedId = static_cast<int32_t>(e.Id);
        if (signedId <= previous && previous != INT64_MAX) {
            a.Damage.push_back("The index is not sorted by signed ID, the order the games search it in (first out "
                               "of order: " +
                               FormatMixId(e.Id) + ").");
            previous = INT64_MAX; // said once
        } else if (previous != INT64_MAX) {
            previous = signedId;
        }
        // Added in 64 bits, since a large offset plus a size could wrap in 32 and seem to fit.
        // Measured against the bytes present, not against BodySize, so that a wrong body size in
        // the header doesn't cost readable entries.
        if (uint64_t(e.Offset) + e.Size > available) {
            a.Damage.push_back("Entry " + FormatMixId(e.Id) + " (offset " + std::to_string(e.Offset) + ", " +
                               std::to_string(e.Size) + " bytes) runs past the end of the archive: left out.");
            continue;
        }
        if (!duplicate.empty() && duplicate[i]) {
            a.Damage.push_back("The ID " + FormatMixId(e.Id) + " appears more than once: the first kept.");
            continue;
        }
        // Such an entry is still kept, because its bytes exist.
        if (uint64_t(e.Offset) + e.Size > h.BodySize)
            a.Damage.push_back("Entry " + FormatMixId(e.Id) + " lies partly outside the body the index gives.");
        a.Entries.push_back(std::move(e));
    }
    {
        std::vector<TSpan> spans;
        spans.reserve(a.Entries.size());
        for (const TMixEntry &e : a.Entries) {
            // An entry of 0 bytes covers nothing and can't overlap.
            if (e.Size > 0)
                spans.push_back({e.Offset, uint64_t(e.Offset) + e.Size, e.Id});
        }
        if (!std::is_sorted(spans.begin(), spans.end(),
                            [](const TSpan &x, const TSpan &y) { return x.Begin < y.Begin; }))
            SortByBegin(spans);
        // The span that ends furthest so far, which need not be the one before. With 0-100, 10-20
        // and 50-60 the third is compared with the first; its neighbour 10-20 would hide the
        // overlap. Spans that merely touch, such as 0-10 and 10-20, don't overlap. The pointer
        // stays good because spans no longer changes.
        const TSpan *reach = nullptr;
        for (const TSpan &span : spans) {
            if (reach && span.Begin < reach->End)
                a.Damage.push_back("Entries " + FormatMixId(reach->Id) + " and " + FormatMixId(span.Id) + " overlap.");
            if (!reach || span.End > reach->End)
                reach = &span;
        }
    }

    if (checksum && options.VerifyChecksum) {
        // ChecksumMatches gets a value only inside this block, so an archive without a checksum,
        // or one read without VerifyChecksum, leaves it unset.
        if (available < expected) {
            a.ChecksumMatches = false;
            a.Damage.emplace_back("The checksum can't be checked: the archive ends before it.");
        } else {
            TSha1 sha;
            // The hash runs over BodySize bytes in pieces of at most 1 MiB, so a large body is not
            // held in memory. Header and index are not part of it.
            std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(h.BodySize, 1u << 20)));
            uint64_t done = 0;
            while (done < h.BodySize) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), h.BodySize - done));
                if (source.ReadAt(a.BodyStart + done, chunk.data(), n) != n)
                    throw EMixError("The archive ends inside its body.");
                sha.Update(std::span<const uint8_t>(chunk.data(), n));
                done += n;
            }
            TSha1Digest stored{};
            source.ReadAt(a.BodyStart + h.BodySize, stored.data(), stored.size());
            a.ChecksumMatches = sha.Finish() == stored;
            if (!*a.ChecksumMatches)
                a.Damage.emplace_back("The checksum after the body does not match the body.");
        }
    }

    if (options.DetectTypes) {
        for (TMixEntry &e : a.Entries)
            e.Type = DetectEntryType(source, e.Start, e.Size);
    }

    // Names: the archive's own list decides the hash when it says its game.
    // The names are views of strings that outlive the nested reads below.
    std::vector<std::string_view> names = inheritedNames;
    // Must be complete before names takes views of it: adding a string later could move the others
    // and leave those views dangling.
    std::vector<std::string> ownNames;
    std::optional<TMixHash> hash;
    for (TMixEntry &e : a.Entries) {
        if (!options.ReadNames || (e.Id != NameListIdTD && e.Id != NameListIdTS))
            continue;
        std::optional<TMixNameList> list = ParseMixNameList(ReadEntryBytes(source, e));
        // An entry can have the ID by chance; when its bytes are no name list, it keeps its type
        // and the search goes on.
        if (!list)
            continue;
        e.Type = TMixEntryType::NameList;
        a.NameListGame = list->Game;
        hash = HashOfNameListGame(list->Game);
        if (!hash)
            hash = e.Id == NameListIdTD ? TMixHash::TD : TMixHash::TS;
        ownNames = std::move(list->Names);
        ownNames.emplace_back(MixNameListName);
        break;
    }
    if (options.NamesFromINI && options.DetectTypes) {
        uint64_t budget = MaxINIBytes;
        for (const TMixEntry &e : a.Entries) {
            // An INI file larger than what is left of the budget is skipped, while later, smaller
            // ones can still be read.
            if (e.Type != TMixEntryType::INI || e.Size > budget)
                continue;
            budget -= e.Size;
            const std::vector<uint8_t> text = ReadEntryBytes(source, e);
            std::vector<std::string> found =
                NamesFromINI(std::string_view(reinterpret_cast<const char *>(text.data()), text.size()));
            ownNames.insert(ownNames.end(), std::make_move_iterator(found.begin()),
                            std::make_move_iterator(found.end()));
        }
    }
    // The inherited names stay in front, so where two names share an ID, one handed in from
    // outside wins over one found in this archive.
    names.insert(names.end(), ownNames.begin(), ownNames.end());
    // Each entry's name under either hash: the first known name of its ID,
    // looked up in a table of the entries' IDs.
    const size_t count = a.Entries.size();
    // Built after the damaged entries were dropped, so its indices fit a.Entries as well as the
    // two name vectors below.
    const TIdTable table(a.Entries);
    std::vector<std::string_view> tdNames(count), tsNames(count);
    size_t tdMatches = 0, tsMatches = 0;
    const auto match = [&table](uint32_t id, std::string_view name, std::vector<std::string_view> &slots,
                                size_t &matches) {
        const size_t at = table.Find(id);
        // A slot that has a name keeps it, so the counters tell how many entries got a name, not
        // how many names matched.
        if (at != TIdTable::None && slots[at].empty()) {
            slots[at] = name;
            ++matches;
        }
    };
    // With the hash known from the name list, the names are matched under
    // it alone.
    const bool tryTD = !hash || *hash == TMixHash::TD, tryTS = !hash || *hash == TMixHash::TS;
    for (std::string_view name : names) {
        if (tryTD)
            match(MixIdTD(name), name, tdNames, tdMatches);
        if (tryTS)
            match(MixIdTS(name), name, tsNames, tsMatches);
    }
    // Without a name list the hash that names more entries wins: 5 matches under TD against 2
    // under TS make it TD. On a tie, as when no name is known, the outer archive's hash decides,
    // and for the outermost archive its layout.
    if (!hash) {
        if (tdMatches != tsMatches)
            hash = tdMatches > tsMatches ? TMixHash::TD : TMixHash::TS;
        else if (inheritedHash)
            hash = inheritedHash;
        else
            hash = a.Layout == TMixLayout::TD ? TMixHash::TD : TMixHash::TS;
    }
    a.Hash = *hash;
    const std::vector<std::string_view> &chosen = a.Hash == TMixHash::TD ? tdNames : tsNames;
    // Copies the text into the entry; the views in chosen may point into ownNames, which ends with
    // this call.
    for (size_t i = 0; i < count; ++i)
        a.Entries[i].Name = chosen[i];

    // Comes last because the nested reads take over this archive's names and hash, and the damage
    // lines about them show the entries' names.
    if (options.ReadNested && options.DetectTypes)
        ReadNested(state, a, names, depth);
    return a;
}

} // namespace

const char *MixLayoutName(TMixLayout layout)
{
    switch (layout) {
    case TMixLayout::TD:
        return "td";
    case TMixLayout::Flagged:
        return "flagged";
    default:
        return "encrypted";
    }
}

const char *MixEntryTypeName(TMixEntryType type)
{
    // Indexed by the enumerator's value, so the order must follow TMixEntryType, and a new type
    // needs a string here and in the extensions below.
    static const char *const names[] = {"unknown", "shp-td",  "shp-ts", "palette", "pcx",
                                        "ini",     "archive", "voxel",  "sound",   "names"};
    return names[static_cast<size_t>(type)];
}

const char *MixEntryTypeExtension(TMixEntryType type)
{
    static const char *const extensions[] = {"",     ".shp", ".shp", ".pal", ".pcx",
                                             ".ini", ".mix", ".vxl", ".aud", ".dat"};
    return extensions[static_cast<size_t>(type)];
}

std::string TMixEntry::DisplayName() const
{
    // An unnamed entry shows its ID in a form that Find accepts again through ParseMixId.
    return Name.empty() ? FormatMixId(Id) : Name;
}

// Tries the known names first, then the text as a written ID, then its hash. A file whose name is
// itself 8 hexadecimal digits is thus found by name before those digits are taken for an ID. The
// result points into Entries and is good only while that vector is unchanged.
const TMixEntry *TMixArchive::Find(std::string_view nameOrId) const
{
    const auto same = [](std::string_view x, std::string_view y) {
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char c, char d) {
                   return std::tolower(static_cast<unsigned char>(c)) == std::tolower(static_cast<unsigned char>(d));
               });
    };
    const auto byId = [this](uint32_t id) -> const TMixEntry * {
        for (const TMixEntry &e : Entries) {
            if (e.Id == id)
                return &e;
        }
        return nullptr;
    };
    for (const TMixEntry &e : Entries) {
        if (!e.Name.empty() && same(e.Name, nameOrId))
            return &e;
    }
    if (const std::optional<uint32_t> id = ParseMixId(nameOrId)) {
        if (const TMixEntry *e = byId(*id))
            return e;
    }
    // The hash may have been chosen from few or no matches, so the other one is tried too, after
    // the archive's own.
    const TMixHash other = Hash == TMixHash::TD ? TMixHash::TS : TMixHash::TD;
    if (const TMixEntry *e = byId(MixId(nameOrId, Hash)))
        return e;
    return byId(MixId(nameOrId, other));
}

bool TMixArchive::Damaged() const
{
    if (!Damage.empty())
        return true;
    return std::any_of(Entries.begin(), Entries.end(),
                       [](const TMixEntry &e) { return e.Archive && e.Archive->Damaged(); });
}

TMixArchive ReadMix(const TByteSource &source, uint64_t start, uint64_t size, const TMixReadOptions &options)
{
    // Written as a subtraction because start + size could wrap around.
    if (start > source.Size() || size > source.Size() - start)
        throw EMixError("The archive's range lies outside the file.");
    // Seen begins with this archive's own start, so an entry that points back at it is not
    // entered. A file of 600,000 bytes allows 100,000 + 1,024 entries over all levels.
    TReadState state{source, options, {start}, source.Size() / 6 + 1024};
    // These views point into options.Names, which the caller keeps alive during the call.
    const std::vector<std::string_view> names(options.Names.begin(), options.Names.end());
    return ReadOne(state, start, size, names, std::nullopt, 0);
}

TMixArchive ReadMix(const TByteSource &source, const TMixReadOptions &options)
{
    return ReadMix(source, 0, source.Size(), options);
}

namespace {

// Whether the first bytes of a range can start an archive that about fills
// it; the encrypted layout can't be told before its index is decrypted.
bool HeaderFits(std::span<const uint8_t> head, uint64_t size)
{
    if (head.size() < 6)
        return false;
    // Up to 64 spare bytes are allowed after the end. Two entries, a body of 100 bytes and a
    // checksum need 10 + 24 + 100 + 20 = 154 bytes, so sizes from 154 to 218 fit. An empty archive
    // never fits, since almost nothing would tell it from other data.
    const auto fits = [size](uint64_t header, uint64_t count, uint64_t body, uint64_t trailer) {
        const uint64_t least = header + 12 * count + body + trailer;
        return count > 0 && least <= size && size - least <= 64;
    };
    if (GetU16(head.data()) != 0)
        return fits(6, GetU16(head.data()), GetU32(head.data() + 2), 0);
    if (head.size() < 10)
        return false;
    const uint32_t flags = GetU32(head.data());
    if (flags & ~MixKnownFlags)
        return false;
    // Only the least size can be tested here: 4 bytes of flags, 80 of key source and one 8-byte
    // block. LooksLikeMixAfterHead then decrypts the index.
    if (flags & MixFlagEncrypted)
        return size >= 92;
    return fits(10, GetU16(head.data() + 4), GetU32(head.data() + 6), (flags & MixFlagChecksum) ? 20 : 0);
}

bool LooksLikeMixAfterHead(const TByteSource &source, uint64_t start, uint64_t size)
{
    THeader h;
    try {
        // In a range that is merely being tested, a header that throws ESpriteError means "no
        // archive" and is not passed on.
        h = ReadHeader(source, start, size);
    } catch (const ESpriteError &) {
        return false;
    }
    if (h.Count == 0)
        return false;
    // The body about fills the range (a little padding allowed) and holds
    // every entry.
    const uint64_t trailer = (h.Flags & MixFlagChecksum) ? 20 : 0;
    // Keeps the next subtraction from wrapping.
    if (size - h.BodyOffset < trailer)
        return false;
    const uint64_t available = size - h.BodyOffset - trailer;
    if (h.BodySize > available || available - h.BodySize > 64)
        return false;
    for (uint32_t i = 0; i < h.Count; ++i) {
        const uint8_t *p = h.Index.data() + size_t(i) * EntryBytes;
        // Stricter than ReadOne, which keeps entries that reach beyond BodySize: here one such
        // entry is enough to take the range for something else.
        if (uint64_t(GetU32(p + 4)) + GetU32(p + 8) > h.BodySize)
            return false;
    }
    return true;
}

// A stream over a range whose first bytes are already in memory: the file
// tests read the header from there and only what lies further from the
// source.
class THeadStream : public TStream {
public:
    // Keeps a reference to source and a view of head, so both must outlive the stream.
    THeadStream(const TByteSource &source, uint64_t start, uint64_t size, std::span<const uint8_t> head)
        : m_source(source), m_start(start), m_size(size), m_head(head)
    {
    }
    size_t Read(void *buffer, size_t count) override
    {
        // Seek accepts any position, also one past the end; this test makes such a read give 0
        // bytes and keeps the subtraction below from wrapping.
        if (m_pos >= m_size)
            return 0;
        count = static_cast<size_t>(std::min<uint64_t>(count, m_size - m_pos));
        size_t got = 0;
        if (count == 0) {
            return 0;
        } else if (m_pos + count <= m_head.size()) {
            std::memcpy(buffer, m_head.data() + m_pos, count);
            got = count;
        } else {
            // A read that reaches beyond the head goes to the source as a whole, including the
            // part that is in memory.
            got = m_source.ReadAt(m_start + m_pos, buffer, count);
        }
        m_pos += got;
        return got;
    }
    void Write(const void *, size_t) override { throw EFileError("An archive entry is read in place."); }
    uint64_t Position() const override { return m_pos; }
    void Seek(uint64_t position) override { m_pos = position; }
    uint64_t Size() const override { return m_size; }

private:
    const TByteSource &m_source;
    uint64_t m_start, m_size, m_pos = 0;
    std::span<const uint8_t> m_head;
};

} // namespace

bool LooksLikeMix(const TByteSource &source, uint64_t start, uint64_t size)
{
    uint8_t head[10] = {};
    const size_t got = source.ReadAt(start, head, static_cast<size_t>(std::min<uint64_t>(size, sizeof head)));
    // The cheap test comes first, so the index is read, and perhaps decrypted, only for ranges
    // whose header is plausible.
    return HeaderFits(std::span<const uint8_t>(head, got), size) && LooksLikeMixAfterHead(source, start, size);
}

// The first test that passes decides, so the order matters: exact signatures and structural tests
// come before the text test, which asks the least. Types are told from the bytes alone; neither
// names nor IDs play a part.
TMixEntryType DetectEntryType(const TByteSource &source, uint64_t start, uint64_t size)
{
    if (size == 0)
        return TMixEntryType::Unknown;
    // One read serves the tests of every type but the palette's and the
    // sprite layouts' frame tables.
    uint8_t head[256] = {};
    const size_t got = source.ReadAt(start, head, static_cast<size_t>(std::min<uint64_t>(size, sizeof head)));
    // The view for the text test only: a file is judged by its first 64 bytes at most, so binary
    // data further on goes unseen.
    const std::span<const uint8_t> bytes(head, std::min<size_t>(got, 64));
    // 52 bytes are a name list's full header, the least that ParseMixNameList accepts.
    if (got >= 52 && std::equal(MixNameListSignature.begin() + 24, MixNameListSignature.end(), head + 24))
        return TMixEntryType::NameList;
    // 256 colours of 3 bytes, each component in the 6-bit range of VGA palettes. A 768-byte file
    // with a value of 64 or more goes on to the other tests.
    if (size == 768) {
        const std::vector<uint8_t> palette = source.ReadRange(start, 768);
        if (palette.size() == 768 && std::all_of(palette.begin(), palette.end(), [](uint8_t c) { return c < 64; }))
            return TMixEntryType::Palette;
    }
    if (HeaderFits(std::span<const uint8_t>(head, got), size) && LooksLikeMixAfterHead(source, start, size))
        return TMixEntryType::Archive;
    {
        // Both sprite tests share the stream, and the first may leave its position anywhere.
        THeadStream stream(source, start, size, std::span<const uint8_t>(head, got));
        if (IsTDSHP(stream))
            return TMixEntryType::ShpTD;
        if (IsTSSHP(stream))
            return TMixEntryType::ShpTS;
    }
    // The fields of a PCX header, which is 128 bytes long: the mark 0x0A, a version up to 5 other
    // than 1, run-length encoding, and 1, 2, 4 or 8 bits per pixel.
    if (size >= 128 && got >= 4 && head[0] == 0x0A && head[1] <= 5 && head[1] != 1 && head[2] == 1 &&
        (head[3] == 1 || head[3] == 2 || head[3] == 4 || head[3] == 8))
        return TMixEntryType::PCX;
    // The text has 15 characters; the 16th byte compared is the NUL that ends the literal.
    if (got >= 16 && std::memcmp(head, "Voxel Animation", 16) == 0)
        return TMixEntryType::Voxel;
    if (got >= 12) {
        const uint16_t rate = GetU16(head);
        // This format has no signature, so several fields must agree: a sample rate from 4,000 to
        // 48,000, a data size equal to all that follows the 12-byte header, and the accepted
        // values in the last two bytes.
        const bool aud = rate >= 4000 && rate <= 48000 && GetU32(head + 2) == size - 12 && head[10] <= 3 &&
                         (head[11] == 1 || head[11] == 99);
        const bool wave = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
        if (aud || wave || (got >= 19 && std::memcmp(head, "Creative Voice File", 19) == 0))
            return TMixEntryType::Sound;
    }
    if (IsText(bytes)) {
        const auto begin = std::find_if(bytes.begin(), bytes.end(),
                                        [](uint8_t c) { return !std::isspace(static_cast<unsigned char>(c)); });
        // Plain text is not enough: the first character that isn't white space must open a section
        // or a comment. Text of white space alone stays Unknown.
        if (begin != bytes.end() && (*begin == '[' || *begin == ';'))
            return TMixEntryType::INI;
    }
    return TMixEntryType::Unknown;
}

std::vector<uint8_t> ReadEntryBytes(const TByteSource &source, const TMixEntry &entry)
{
    std::vector<uint8_t> bytes = source.ReadRange(entry.Start, entry.Size);
    // A short read throws, so callers never get part of an entry.
    if (bytes.size() != entry.Size)
        throw EMixError("The archive ends inside entry " + entry.DisplayName() + ".");
    return bytes;
}

namespace {

// Writes an archive's own lines first, then those of its nested archives in entry order. The
// prefix grows by one name a level, so a problem two levels down reads "a.mix: b.mix: ...".
void CollectDamage(const TMixArchive &archive, const std::string &prefix, std::vector<std::string> &lines)
{
    for (const std::string &d : archive.Damage)
        lines.push_back(prefix + d);
    for (const TMixEntry &e : archive.Entries) {
        if (e.Archive)
            CollectDamage(*e.Archive, prefix + e.DisplayName() + ": ", lines);
    }
}

} // namespace

std::vector<std::string> MixDamageReport(const TMixArchive &archive)
{
    std::vector<std::string> lines;
    CollectDamage(archive, "", lines);
    return lines;
}

std::string SafeEntryFileName(std::string_view name)
{
    std::string safe;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // With both kinds of slash replaced, the result is a single path component: "..\a" becomes
        // ".._a".
        safe += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
    }
    // Also catches "." and "..", which would name a folder: ".." becomes "_..", and an empty name
    // becomes "_".
    if (safe.empty() || safe.find_first_not_of('.') == std::string::npos)
        safe.insert(0, "_");
    // One file name of the system (NAME_MAX bytes).
    if (safe.size() > 255)
        safe.resize(255);
    return safe;
}

} // namespace korvane
