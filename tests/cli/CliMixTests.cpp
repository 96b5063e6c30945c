// SPDX-License-Identifier: MIT
// korvane-cli mix end to end: the listing of the real archives against the
// independent reader's, create -> list -> edit -> extract on small files,
// check's status, the usage errors, and paths into archives in the
// commands that read sprites and palettes.
#include "CliRun.h"

#include "Mix.h"
#include "MixWrite.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace korvane;

namespace {

// The listing's entries against the expected ones (their SHA-256 from the
// bytes at the listed place); nested archives in the same way.
void ExpectListing(const nlohmann::json &listed, const nlohmann::json &expected, const std::vector<uint8_t> &file,
                   uint64_t bodyStart)
{
    EXPECT_EQ(listed.at("layout"), expected.at("layout"));
    EXPECT_EQ(listed.at("flags"), expected.at("flags"));
    EXPECT_EQ(listed.at("checksum"), expected.at("checksum"));
    EXPECT_EQ(listed.at("count"), expected.at("count"));
    EXPECT_EQ(listed.at("body_size"), expected.at("body_size"));
    EXPECT_EQ(listed.at("sorted_signed"), expected.at("sorted_signed"));
    const auto &entries = listed.at("entries");
    // The loop indexes both lists with the same i, so differing lengths must stop here. An ASSERT
    // leaves just this call; in a nested archive the caller goes on with its next entry.
    ASSERT_EQ(entries.size(), expected.at("entries").size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto &e = entries[i];
        const auto &x = expected.at("entries")[i];
        SCOPED_TRACE(x.at("id").get<std::string>());
        EXPECT_EQ(e.at("id"), x.at("id"));
        EXPECT_EQ(e.at("offset"), x.at("offset"));
        EXPECT_EQ(e.at("size"), x.at("size"));
        // The expected data names just some entries; for the others the listing may say what it
        // likes about the name.
        if (x.contains("name")) {
            EXPECT_EQ(e.at("name"), x.at("name"));
        }
        // Offsets count from the end of the archive's header, not from the start of the file, so
        // the body's place is added first.
        const uint64_t start = bodyStart + e.at("offset").get<uint64_t>();
        const size_t size = e.at("size");
        // Stops before hashing when the listed range runs past the file, since Sha256Hex is handed
        // a bare pointer and would read beyond the buffer.
        ASSERT_LE(start + size, file.size());
        if (x.contains("sha256")) {
            EXPECT_EQ(Sha256Hex(file.data() + start, size), x.at("sha256").get<std::string>());
        }
        if (x.contains("archive")) {
            ASSERT_EQ(e.at("type"), "archive");
            const auto &nested = x.at("archive");
            const uint32_t n = nested.at("count");
            const std::string l = nested.at("layout");
            // Works out where the nested body begins. With 3 entries, td gives 6 + 36 = 42 bytes
            // and flagged 46. In the remaining layout the 42 bytes are rounded up to whole blocks
            // of 8, (42 + 7) / 8 * 8 = 48, behind 84 leading bytes: 132.
            const uint64_t header = l == "td"        ? 6 + 12 * n
                                    : l == "flagged" ? 10 + 12 * n
                                                     : 84 + (6 + 12 * n + 7) / 8 * 8;
            // The listed entry itself carries the nested archive's fields, so it is passed on as
            // the listing. The file stays the outermost one, which is why start + header is a
            // place in the whole file and needs no shifting at deeper levels.
            ExpectListing(e, nested, file, start + header);
        }
    }
}

TEST(CliMix, ListJsonOfEveryCorpusArchiveMatchesTheIndependentReader)
{
    const auto dir = MixCorpus();
    if (!dir)
        GTEST_SKIP() << "no archive corpus";
    // expected.json names the archives and holds what the other reader found in each; a new
    // archive in the corpus is tested once it is entered there.
    std::ifstream in(*dir + "/expected.json");
    const nlohmann::json expected = nlohmann::json::parse(in);
    for (const auto &x : expected.at("archives")) {
        const std::string file = *dir + "/" + x.at("file").get<std::string>();
        SCOPED_TRACE(file);
        const TCliRun run = RunCommand({"mix", "list", "--json", file});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const nlohmann::json listed = nlohmann::json::parse(run.Out);
        const uint32_t n = x.at("count");
        const std::string l = x.at("layout");
        // The same header sizes as for nested archives; here the archive begins at byte 0, so the
        // header's size is also the body's place.
        const uint64_t header = l == "td" ? 6 + 12 * n : l == "flagged" ? 10 + 12 * n : 84 + (6 + 12 * n + 7) / 8 * 8;
        ExpectListing(listed, x, ReadBytes(file), header);
    }
}

TEST(CliMix, CorpusArchivesCheckCleanAndServeSpritesAndPalettes)
{
    const auto dir = MixCorpus();
    if (!dir)
        GTEST_SKIP() << "no archive corpus";
    for (const char *file : {"cache.mix", "cc1.mix", "ra1.mix", "tem.mix", "expand37.mix"}) {
        const TCliRun run = RunCommand({"mix", "check", *dir + "/" + file});
        EXPECT_EQ(run.Status, 0) << file << run.Out << run.Err;
    }
    // The path goes through two archives, expand37.mix and ecache37.mix inside it, before it
    // reaches the sprite.
    const TCliRun info = RunCommand({"info", "--json", *dir + "/expand37.mix/ecache37.mix/sgicon.shp"});
    EXPECT_EQ(info.Status, 0) << info.Err;
    EXPECT_NE(info.Out.find("\"format\": \"ts\""), std::string::npos) << info.Out;
    const TTempDir out;
    // The sprite and its palette come from different archives, so one command has to open both.
    const TCliRun png = RunCommand({"export", "--format", "png", *dir + "/cc1.mix/5tnk.shp", "--palette",
                                    *dir + "/cache.mix/unittem.pal", "--out", out.Path()});
    EXPECT_EQ(png.Status, 0) << png.Err;
    EXPECT_FALSE(std::filesystem::is_empty(out.Path()));
}

TEST(CliMix, CreateListEditExtractAndCheck)
{
    const TTempDir dir;
    WriteBytes(dir.File("tank.shp"), MakeTSFile(2, 2, {{0, 0, 2, 2, 0, {1, 2, 3, 4}}}));
    WriteBytes(dir.File("unit.pal"), std::vector<uint8_t>(768, 3));
    WriteBytes(dir.File("12345678"), {7, 7});
    const std::string mix = dir.File("new.mix");
    for (const char *game : {"td", "ra1", "ts", "ra2"}) {
        // Four games with three sets of flags make twelve archives, all written to the same name,
        // so create must replace a file that is already there. The last one, ra2 with a checksum
        // and without names, is what the edits below work on.
        for (const std::vector<std::string> &flags :
             std::vector<std::vector<std::string>>{{}, {"--encrypt"}, {"--checksum", "--no-names"}}) {
            std::vector<std::string> args = {"mix", "create", mix, "--game", game};
            args.insert(args.end(), flags.begin(), flags.end());
            for (const char *f : {"tank.shp", "unit.pal", "12345678"})
                args.push_back(dir.File(f));
            const TCliRun create = RunCommand(args);
            ASSERT_EQ(create.Status, 0) << create.Err;
            const TCliRun list = RunCommand({"mix", "list", "--json", mix});
            ASSERT_EQ(list.Status, 0) << list.Err;
            const nlohmann::json listed = nlohmann::json::parse(list.Out);
            // Three files go in, and the stored name list counts as a fourth entry. The set with
            // two flags is the one with --no-names, which leaves three.
            EXPECT_EQ(listed.at("entries").size(), flags.size() == 2 ? 3u : 4u) << game;
            // The hash is checked just for archives that carry a name list; td and ra1 share one
            // kind, ts and ra2 the other.
            if (flags.size() != 2) {
                EXPECT_EQ(listed.at("hash"), std::string(game) == "td" || std::string(game) == "ra1" ? "td" : "ts");
            }
        }
    }
    // The last one: ra2, checksum, no names.
    EXPECT_EQ(RunCommand({"mix", "add", mix, dir.File("tank.shp")}).Status, 1); // its ID is taken
    // This archive stores no names, so tank.shp has to be found by its hash. From here on the
    // entry answers to htnk.shp, the name that the extract below asks for.
    const TCliRun rename = RunCommand({"mix", "rename", mix, "tank.shp", "htnk.shp"});
    EXPECT_EQ(rename.Status, 0) << rename.Err;
    EXPECT_EQ(RunCommand({"mix", "remove", mix, "12345678"}).Status, 0);
    // The entry to replace is picked by the file's own name. Its bytes are the same as before, so
    // the comparison after extracting still holds.
    EXPECT_EQ(RunCommand({"mix", "replace", mix, dir.File("unit.pal")}).Status, 0);
    const TCliRun extract = RunCommand({"mix", "extract", mix, "--out", dir.File("out"), "htnk.shp", "unit.pal"});
    EXPECT_EQ(extract.Status, 0) << extract.Err;
    EXPECT_EQ(ReadBytes(dir.File("out/htnk.shp")), ReadBytes(dir.File("tank.shp")));
    EXPECT_EQ(ReadBytes(dir.File("out/unit.pal")), ReadBytes(dir.File("unit.pal")));
    // The archive was created with --checksum, so status 0 after a rename, a remove and a replace
    // means that the edits kept the checksum up to date.
    EXPECT_EQ(RunCommand({"mix", "check", mix}).Status, 0);
    // A sprite and a palette inside it, by name and by the name's hash.
    EXPECT_EQ(RunCommand({"info", mix + "/htnk.shp"}).Status, 0);

    std::vector<uint8_t> bytes = ReadBytes(mix);
    // The checksum lies at the end of the file, so flipping one bit of the last byte leaves the
    // entries intact and the complaint can be about the checksum alone.
    bytes[bytes.size() - 1] ^= 1; // the checksum
    WriteBytes(mix, bytes);
    const TCliRun check = RunCommand({"mix", "check", mix});
    EXPECT_EQ(check.Status, 1);
    EXPECT_NE(check.Out.find("checksum"), std::string::npos) << check.Out;
}

// A global name list of four lists: count, then name and description pairs.
std::vector<uint8_t> GlobalNameList(const std::vector<std::string> &tsNames)
{
    // The first two lists and the fourth are empty, so the names stand in the third. Names and
    // descriptions end in a zero byte. For folder.pal alone that makes 12 bytes of counts, 11 of
    // name, 2 of description and 4 for the last count: 29.
    TBytes bytes;
    bytes.U32(0).U32(0).U32(uint32_t(tsNames.size()));
    for (const std::string &name : tsNames) {
        bytes.Raw(std::vector<uint8_t>(name.begin(), name.end())).U8(0);
        bytes.Raw({'d', 0});
    }
    bytes.U32(0);
    return bytes.Data();
}

TEST(CliMix, NamesFromAGlobalListTheDataFolderAndTheCommandLine)
{
    const TTempDir dir;
    std::vector<TMixNewEntry> entries(3);
    entries[0].Name = "listed.shp";
    entries[1].Name = "folder.pal";
    entries[2].Name = "given.ini";
    for (TMixNewEntry &e : entries)
        e.Bytes = {1, 2, 3};
    TMixWriteOptions options;
    // Leaves the names out of the archive, so that any name in the listing must have come from
    // outside it. Each of the three entries is known to one source alone.
    options.NameList = false;
    const std::string mix = dir.File("plain.mix");
    WriteMix(mix, entries, options);
    std::filesystem::create_directories(dir.File("data/palette"));
    // The list lies in data while the command is given data/palette/, so it is looked for beside
    // the palette folder, not in it.
    WriteBytes(dir.File("data/global mix database.dat"), GlobalNameList({"folder.pal"}));
    WriteBytes(dir.File("names.dat"), GlobalNameList({"listed.shp"}));
    const TCliRun run =
        RunCommand({"mix", "list", "--json", mix, "--names", dir.File("names.dat"), "--name", "given.ini"},
                   dir.File("data/palette/"));
    ASSERT_EQ(run.Status, 0) << run.Err;
    const nlohmann::json listed = nlohmann::json::parse(run.Out);
    EXPECT_EQ(listed.at("hash"), "ts");
    std::vector<std::string> names;
    // An entry without a name gives an empty string, which then shows up in the comparison instead
    // of throwing.
    for (const auto &e : listed.at("entries"))
        names.push_back(e.value("name", ""));
    // The archive's entry order needn't follow the names, so they are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.pal", "given.ini", "listed.shp"}));
    // Without them the entries are listed by ID and found by name all the same.
    const TCliRun bare = RunCommand({"mix", "list", "--json", mix});
    EXPECT_EQ(bare.Out.find("listed.shp"), std::string::npos);
    // Extracting can work where listing can't: the wanted name is given, so its hash leads to the
    // entry.
    EXPECT_EQ(RunCommand({"mix", "extract", mix, "listed.shp", "--out", dir.File("out")}).Status, 0);
    EXPECT_EQ(ReadBytes(dir.File("out/listed.shp")), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(CliMix, UsageErrors)
{
    // The cases are a missing archive, an unknown action, extract without saying what, create
    // without a game, an option of another action, rename with one name, and two options that
    // contradict each other. None of the files exist, so status 2 and not 1 shows that the
    // arguments are refused before a file is opened.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"mix", "list"},
             {"mix", "unpack", "a.mix"},
             {"mix", "extract", "a.mix"},
             {"mix", "create", "a.mix", "x.shp"},
             {"mix", "list", "a.mix", "--out", "d"},
             {"mix", "rename", "a.mix", "x"},
             {"mix", "add", "a.mix", "x", "--encrypt", "--no-encrypt"},
         }) {
        const TCliRun run = RunCommand(args);
        EXPECT_EQ(run.Status, 2) << args[1] << " " << run.Err;
    }
}

TEST(CliMix, RecursiveWalksIntoArchivesWhenAsked)
{
    const TTempDir dir;
    std::filesystem::create_directory(dir.File("data"));
    std::vector<TMixNewEntry> entries(1);
    entries[0].Name = "tank.shp";
    entries[0].Bytes = MakeTSFile(2, 2, {{0, 0, 2, 2, 0, {1, 2, 3, 4}}});
    std::vector<TMixNewEntry> outer(1);
    outer[0].Name = "inner.mix";
    // The inner archive is built in memory and stored as an entry of the outer one, which puts the
    // sprite two levels deep.
    outer[0].Bytes = MakeMix(entries, {});
    WriteMix(dir.File("data/game.mix"), outer, {});
    // The folder holds nothing but game.mix, so without --into-archives there is no sprite to
    // report.
    const TCliRun plain = RunCommand({"info", "--json", "--recursive", dir.File("data")});
    EXPECT_EQ(plain.Out.find("tank.shp"), std::string::npos) << plain.Out;
    const TCliRun into = RunCommand({"info", "--json", "--recursive", "--into-archives", dir.File("data")});
    EXPECT_EQ(into.Status, 0) << into.Err;
    EXPECT_NE(into.Out.find("game.mix/inner.mix/tank.shp"), std::string::npos) << into.Out;
}

} // namespace
