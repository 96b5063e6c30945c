// SPDX-License-Identifier: MIT
// The archive reader's checks: index, decryption, name lists, nesting.
#include "FuzzChecks.h"

#include "Mix.h"
#include "MixNames.h"
#include "MixWrite.h"

#include <string_view>

using namespace korvane;

namespace {

void Require(bool condition, const std::string &what)
{
    if (!condition)
        throw TFuzzFinding(what);
}

// Every entry lies inside its archive's range, and its archive inside the
// source; the counts stay within what the bytes can describe.
void CheckArchive(const TByteSource &source, const TMixArchive &archive, uint64_t &entries)
{
    Require(archive.Start + archive.Size <= source.Size(), "archive range outside the source");
    Require(archive.Entries.size() <= archive.Count, "more entries than the index holds");
    entries += archive.Entries.size();
    Require(entries <= source.Size() / 6 + 1024, "more entries than the bytes can describe");
    for (const TMixEntry &e : archive.Entries) {
        Require(e.Start >= archive.BodyStart && e.Start + e.Size <= archive.Start + archive.Size,
                "entry outside its archive");
        Require(ReadEntryBytes(source, e).size() == e.Size, "entry bytes not readable");
        Require(archive.Find(e.DisplayName()) != nullptr, "an entry's own name doesn't find it");
        const std::string safe = SafeEntryFileName(e.DisplayName());
        Require(!safe.empty() && safe != "." && safe != ".." && safe.find('/') == std::string::npos,
                "unsafe file name from " + e.DisplayName());
        if (e.Archive) {
            Require(e.Archive->Start == e.Start && e.Archive->Size == e.Size, "nested archive outside its entry");
            CheckArchive(source, *e.Archive, entries);
        }
    }
}

} // namespace

void CheckReadMix(std::span<const uint8_t> input)
{
    const TMemorySource source(input);
    TMixArchive archive;
    bool read = true;
    try {
        archive = ReadMix(source);
    } catch (const EMixError &) {
        read = false;
    }
    if (read) {
        uint64_t entries = 0;
        CheckArchive(source, archive, entries);
        (void)MixDamageReport(archive);
        // An archive read without damage written again in the clear (the
        // private key's power is too slow for every input) holds the same
        // entries with the same bytes.
        if (!archive.Damaged() && archive.Entries.size() <= 64) {
            std::vector<TMixNewEntry> again;
            for (const TMixEntry &e : archive.Entries) {
                TMixNewEntry n;
                n.Id = e.Id;
                n.Bytes = ReadEntryBytes(source, e);
                again.push_back(std::move(n));
            }
            TMixWriteOptions options;
            options.NameList = false;
            options.Checksum = (archive.Flags & MixFlagChecksum) != 0;
            const std::vector<uint8_t> written = MakeMix(again, options);
            const TMemorySource writtenSource(written);
            TMixReadOptions plain;
            plain.ReadNested = false;
            const TMixArchive back = ReadMix(writtenSource, plain);
            Require(back.Entries.size() == again.size() && !back.Damaged(), "written archive reads back damaged");
            for (const TMixNewEntry &n : again) {
                const TMixEntry *e = back.Find(FormatMixId(n.Id));
                Require(e && ReadEntryBytes(writtenSource, *e) == n.Bytes, "written entry differs");
            }
        }
    }
    // The same bytes as a name list, a global name list and an INI file.
    if (const auto list = ParseMixNameList(input)) {
        size_t bytes = 0;
        for (const std::string &name : list->Names)
            bytes += name.size() + 1;
        Require(bytes <= input.size(), "name list longer than its bytes");
    }
    size_t names = 0;
    for (const auto &list : ParseGlobalNameList(input))
        names += list.size();
    Require(names <= input.size() / 2, "more global names than the bytes hold");
    (void)NamesFromINI(std::string_view(reinterpret_cast<const char *>(input.data()), input.size()));
}
