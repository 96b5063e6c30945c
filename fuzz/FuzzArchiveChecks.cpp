// SPDX-License-Identifier: MIT
// The archive reader's checks: index, decryption, name lists, nesting.
#include "FuzzChecks.h"

#include "Mix.h"
#include "MixNames.h"
#include "MixWrite.h"

#include <string_view>

using namespace korvane;

namespace {

// Each check file names its helpers apart: a unity build compiles them as one file.
void Expects(bool condition, const std::string &what)
{
    if (!condition)
        throw TFuzzFinding(what);
}

// Every entry lies inside its archive's range, and its archive inside the
// source; the counts stay within what the bytes can describe.
void CheckArchive(const TByteSource &source, const TMixArchive &archive, uint64_t &entries)
{
    Expects(archive.Start + archive.Size <= source.Size(), "archive range outside the source");
    Expects(archive.Entries.size() <= archive.Count, "more entries than the index holds");
    entries += archive.Entries.size();
    Expects(entries <= source.Size() / 6 + 1024, "more entries than the bytes can describe");
    for (const TMixEntry &e : archive.Entries) {
        Expects(e.Start >= archive.BodyStart && e.Start + e.Size <= archive.Start + archive.Size,
                "entry outside its archive");
        Expects(ReadEntryBytes(source, e).size() == e.Size, "entry bytes not readable");
        Expects(archive.Find(e.DisplayName()) != nullptr, "an entry's own name doesn't find it");
        const std::string safe = SafeEntryFileName(e.DisplayName());
        Expects(!safe.empty() && safe != "." && safe != ".." && safe.find('/') == std::string::npos,
                "unsafe file name from " + e.DisplayName());
        if (e.Archive) {
            Expects(e.Archive->Start == e.Start && e.Archive->Size == e.Size, "nested archive outside its entry");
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
            Expects(back.Entries.size() == again.size() && !back.Damaged(), "written archive reads back damaged");
            for (const TMixNewEntry &n : again) {
                const TMixEntry *e = back.Find(FormatMixId(n.Id));
                Expects(e && ReadEntryBytes(writtenSource, *e) == n.Bytes, "written entry differs");
            }
        }
    }
    // The same bytes as a name list, a global name list and an INI file.
    if (const auto list = ParseMixNameList(input)) {
        size_t bytes = 0;
        for (const std::string &name : list->Names)
            bytes += name.size() + 1;
        Expects(bytes <= input.size(), "name list longer than its bytes");
    }
    size_t names = 0;
    for (const auto &list : ParseGlobalNameList(input))
        names += list.size();
    Expects(names <= input.size() / 2, "more global names than the bytes hold");
    (void)NamesFromINI(std::string_view(reinterpret_cast<const char *>(input.data()), input.size()));
}
