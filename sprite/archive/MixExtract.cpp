// SPDX-License-Identifier: MIT
// Extracting entries into a folder.
#include "FileWrite.h"
#include "Mix.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace korvane {

namespace {

// Copies size bytes of source from start to out in pieces.
void CopyRange(const TByteSource &source, uint64_t start, uint64_t size, TStream &out)
{
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(size, 1u << 20)));
    for (uint64_t done = 0; done < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - done));
        if (source.ReadAt(start + done, chunk.data(), n) != n)
            throw EMixError("The archive ends inside an entry.");
        out.Write(chunk.data(), n);
        done += n;
    }
}

std::string Lower(std::string text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// An entry to write and the name it gets.
struct TChosen {
    const TMixEntry *Entry;
    std::string Name;
};

void ExtractInto(const TByteSource &source, const std::vector<TChosen> &entries, const std::filesystem::path &folder,
                 const std::string &relative, bool recursive, TMixExtractResult &result)
{
    std::filesystem::create_directories(folder);
    std::set<std::string> used;
    const auto note = [&](const std::string &wanted, const std::string &name, const char *why) {
        std::string line = "\"";
        line.append(relative).append(wanted).append("\" saved as \"").append(relative).append(name).append("\"");
        result.Notes.push_back(line.append(why));
    };
    for (const auto &[e, wanted] : entries) {
        std::string name = SafeEntryFileName(wanted);
        if (name != wanted)
            note(wanted, name, "");
        const std::string base = name;
        for (int n = 2; !used.insert(Lower(name)).second; ++n)
            name = base + " (" + std::to_string(n) + ")";
        if (name != SafeEntryFileName(wanted))
            note(wanted, name, ": another entry has that name");
        const std::filesystem::path path = folder / name;
        if (recursive && e->Archive) {
            // A folder named after an entry is never written through a link.
            if (const std::string link = DerivedFolderProblem(folder.string(), name); !link.empty())
                throw EFileError(link);
            std::vector<TChosen> nested;
            for (const TMixEntry &n : e->Archive->Entries)
                nested.push_back({&n, n.DisplayName()});
            ExtractInto(source, nested, path, relative + name + "/", recursive, result);
            continue;
        }
        // Older clang (before 16) cannot capture a structured binding.
        const TMixEntry *entry = e;
        WriteFileReplacing(path.string(), [&](TStream &out) { CopyRange(source, entry->Start, entry->Size, out); });
        result.Written.push_back(relative + name);
    }
}

} // namespace

TMixExtractResult ExtractMix(const TByteSource &source, const TMixArchive &archive, const std::string &folder,
                             const TMixExtractOptions &options)
{
    TMixExtractResult result;
    std::vector<TChosen> entries;
    if (options.Only.empty()) {
        for (const TMixEntry &e : archive.Entries)
            entries.push_back({&e, e.DisplayName()});
    } else {
        std::set<const TMixEntry *> chosen;
        for (const std::string &wanted : options.Only) {
            const TMixEntry *e = archive.Find(wanted);
            if (!e) {
                result.Missing.push_back(wanted);
            } else if (chosen.insert(e).second) {
                // An entry without a known name that was asked for by a
                // name (found by its hash) gets that name.
                const bool byName = e->Name.empty() && !ParseMixId(wanted);
                entries.push_back({e, byName ? wanted : e->DisplayName()});
            }
        }
    }
    // The new files are synced once at the end rather than one by one. Their
    // names come from the archive: none is written through a link planted
    // under it (TDerivedOutputScope).
    TDeferredSync sync;
    const TDerivedOutputScope derived;
    try {
        ExtractInto(source, entries, folder, "", options.Recursive, result);
    } catch (const std::filesystem::filesystem_error &e) {
        throw EFileError("Cannot create the folder \"" + e.path1().string() + "\". " + e.code().message() + ".");
    }
    for (const std::string &problem : sync.Finish())
        throw EFileError(problem);
    return result;
}

} // namespace korvane
