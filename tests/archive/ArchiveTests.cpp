// SPDX-License-Identifier: MIT
// The archive level: its cryptography against OpenSSL's on random data, the
// ID hashes, name lists, write -> read round trips in every layout, edits
// that keep the other entries' bytes, the damage report, extraction and
// paths into archives.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "ArchivePath.h"
#include "Mix.h"
#include "MixCrypto.h"
#include "MixNames.h"
#include "MixWrite.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <filesystem>
#include <random>

using namespace korvane;

namespace {

// Takes the low byte of one draw for each byte and moves the caller's generator on. The callers
// use fixed seeds, so the same data comes back on every run, but adding or reordering a call
// changes all the data after it.
std::vector<uint8_t> RandomBytes(std::mt19937 &random, size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (uint8_t &b : bytes)
        b = uint8_t(random());
    return bytes;
}

TEST(ArchiveCrypto, BlowfishMatchesOpenSSLOnRandomKeysAndBlocks)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        // Key lengths run from 1 to 56 bytes. The data is 1 to 8 whole blocks of 8 bytes, since
        // ECB works on complete blocks and nothing here pads.
        const std::vector<uint8_t> key = RandomBytes(random, 1 + random() % 56);
        std::vector<uint8_t> data = RandomBytes(random, 8 * (1 + random() % 8));
        BF_KEY reference;
        BF_set_key(&reference, int(key.size()), key.data());
        std::vector<uint8_t> expected(data.size());
        // OpenSSL's call handles a single 8-byte block, so the reference walks the buffer, while
        // EncryptECB takes the whole buffer and works in place.
        for (size_t i = 0; i < data.size(); i += 8)
            BF_ecb_encrypt(&data[i], &expected[i], &reference, BF_ENCRYPT);
        const TBlowfish cipher(key);
        std::vector<uint8_t> ours = data;
        cipher.EncryptECB(ours);
        ASSERT_EQ(ours, expected) << "round " << round;
        cipher.DecryptECB(ours);
        ASSERT_EQ(ours, data) << "round " << round;
    }
}

TEST(ArchiveCrypto, BlowfishGivesThePublishedTestVector)
{
    const std::vector<uint8_t> key(8, 0);
    uint32_t left = 0, right = 0;
    TBlowfish(key).EncryptBlock(left, right);
    EXPECT_EQ(left, 0x4EF99745u);
    EXPECT_EQ(right, 0x6198DD78u);
}

TEST(ArchiveCrypto, Sha1MatchesOpenSSLInPiecesOfAnySize)
{
    std::mt19937 random(11);
    // SHA-1 pads with one byte and an 8-byte length up to a multiple of 64. 55 bytes still fit one
    // block (55 + 9 = 64) and 56 need a second; 119 and 120 are the same edge one block later.
    for (size_t size : {0, 1, 55, 56, 63, 64, 65, 119, 120, 1000, 70000}) {
        const std::vector<uint8_t> data = RandomBytes(random, size);
        unsigned char expected[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(data.data(), data.size(), expected, &length, EVP_sha1(), nullptr);
        TSha1 sha;
        // Pieces of 1 to 100 bytes end inside, on and past block edges, so bytes held over between
        // calls are exercised. For size 0 the loop doesn't run, and Finish must give the digest of
        // no data.
        for (size_t at = 0; at < size;) {
            const size_t n = std::min<size_t>(size - at, 1 + random() % 100);
            sha.Update(std::span<const uint8_t>(data.data() + at, n));
            at += n;
        }
        const TSha1Digest digest = sha.Finish();
        EXPECT_TRUE(std::equal(digest.begin(), digest.end(), expected)) << size;
    }
}

// The caller owns the returned number and must release it with BN_free. The bytes are read lowest
// first, the order TKeyNumber uses.
BIGNUM *ToBN(std::span<const uint8_t> littleEndian)
{
    return BN_lebin2bn(littleEndian.data(), int(littleEndian.size()), nullptr);
}

TEST(ArchiveCrypto, ModularPowerMatchesOpenSSLOnRandomNumbers)
{
    std::mt19937 random(13);
    BN_CTX *ctx = BN_CTX_new();
    for (int round = 0; round < 60; ++round) {
        TKeyNumber base{}, modulus{};
        // The base fills all 40 bytes while the modulus may have as few as 1, the rest staying
        // zero, so the base is often far larger than the modulus and has to be reduced.
        const std::vector<uint8_t> b = RandomBytes(random, 40), m = RandomBytes(random, 1 + random() % 40);
        std::copy(b.begin(), b.end(), base.begin());
        std::copy(m.begin(), m.end(), modulus.begin());
        // The low bit keeps a random modulus odd and so never zero, which would leave the
        // remainder undefined.
        modulus[0] |= 1;
        // The published modulus, random ones of every length, and exponents
        // from one byte to as long as the private one.
        if (round % 3 == 0)
            modulus = MixPublicModulus();
        const std::vector<uint8_t> exponent = RandomBytes(random, 1 + random() % 40);
        BIGNUM *x = ToBN(base), *e = ToBN(exponent), *n = ToBN(modulus), *r = BN_new();
        BN_mod_exp(r, x, e, n, ctx);
        TKeyNumber expected{};
        // The padded form fills all 40 bytes, with zeros at the high end, so a short result
        // compares equal to the fixed-width one. The result is below the modulus and therefore
        // fits.
        BN_bn2lebinpad(r, expected.data(), int(expected.size()));
        EXPECT_EQ(ModPower(base, exponent, modulus), expected) << "round " << round;
        BN_free(x);
        BN_free(e);
        BN_free(n);
        BN_free(r);
    }
    BN_CTX_free(ctx);
}

TEST(ArchiveCrypto, KeySourceRoundTrips)
{
    std::mt19937 random(17);
    std::array<uint8_t, 56> key{};
    for (uint8_t &b : key)
        b = uint8_t(random());
    // The 56-byte key becomes an 80-byte source, and reading that source must give back the key
    // byte for byte.
    const std::array<uint8_t, 80> source = MixSourceFromKey(key);
    EXPECT_EQ(MixKeyFromSource(source), key);
}

TEST(ArchiveIds, KnownValues)
{
    EXPECT_EQ(MixIdTD("local mix database.dat"), 0x54C2D545u);
    EXPECT_EQ(MixIdTS("local mix database.dat"), 0x366E051Fu);
    EXPECT_EQ(MixIdTS("unittem.pal"), 0x63DA7359u);
    EXPECT_EQ(MixIdTS("cameo.pal"), 0x212BC496u);
    EXPECT_EQ(MixIdTD("5tnk.shp"), 0xE6E4FB98u);
    // Case does not matter; lengths of every remainder pad differently.
    EXPECT_EQ(MixIdTD("5TNK.SHP"), MixIdTD("5tnk.shp"));
    // Names of 1, 2, 3 and 4 characters cover each remainder of a division by four, and a name
    // must not hash like its own beginning.
    EXPECT_NE(MixIdTS("a"), MixIdTS("ab"));
    EXPECT_NE(MixIdTS("abc"), MixIdTS("abcd"));
    EXPECT_EQ(ParseMixId("0bd8533a"), std::optional<uint32_t>(0x0BD8533Au));
    EXPECT_EQ(ParseMixId("0x0BD8533A"), std::optional<uint32_t>(0x0BD8533Au));
    // An ID is exactly eight hex digits, with or without 0x and in either case. Seven digits or a
    // letter past F give no value, so such text can still be taken for a name.
    EXPECT_FALSE(ParseMixId("0BD8533"));
    EXPECT_FALSE(ParseMixId("0BD8533G"));
}

// The later games' ID written out plainly: the padded upper-case name, then
// CRC-32 bit by bit.
uint32_t ReferenceIdTS(const std::string &name)
{
    std::string bytes;
    // The cast matters for characters above 127: a negative char passed to toupper is undefined.
    for (char c : name)
        bytes += char(std::toupper(static_cast<unsigned char>(c)));
    if (bytes.size() % 4 != 0) {
        // The repeated character is the first of the incomplete group of four and must be read
        // before anything is appended. "abcde" has 5 characters, so index 5 / 4 * 4 = 4 gives 'E',
        // and the result is "ABCDE", a byte 1, then "EE". A length that is a multiple of four,
        // zero included, gets no padding.
        const char repeat = bytes[bytes.size() / 4 * 4];
        bytes += char(bytes.size() % 4);
        while (bytes.size() % 4 != 0)
            bytes += repeat;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    // The final inversion undoes the starting value when there was no input, so the empty name has
    // ID 0.
    return ~crc;
}

TEST(ArchiveIds, TheFastHashMatchesAPlainOneOnRandomNames)
{
    std::mt19937 random(19);
    for (size_t length = 0; length < 40; ++length) {
        for (int round = 0; round < 20; ++round) {
            std::string name;
            // Characters run from 1 to 255: no zero byte, but lower case, control characters and
            // the upper half of the byte range are all included.
            for (size_t i = 0; i < length; ++i)
                name += char(random() % 255 + 1);
            ASSERT_EQ(MixIdTS(name), ReferenceIdTS(name)) << length;
        }
    }
}

TEST(ArchiveNames, NameListsRoundTripAndBoundTheirCount)
{
    const std::vector<uint8_t> list = MakeMixNameList({"a.shp", "b.pal"}, NameListTS);
    const auto parsed = ParseMixNameList(list);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Game, NameListTS);
    EXPECT_EQ(parsed->Names, (std::vector<std::string>{"a.shp", "b.pal"}));
    // A count far beyond the bytes, and a last name cut short.
    std::vector<uint8_t> lying = list;
    // The count is a little-endian number at byte 48, and these four bytes make it 0x7FFFFFFF.
    // Dropping the last byte then removes the zero that ends "b.pal", so only "a.shp" is still
    // complete.
    lying[48] = 0xFF;
    lying[49] = 0xFF;
    lying[50] = 0xFF;
    lying[51] = 0x7F;
    lying.pop_back();
    EXPECT_EQ(ParseMixNameList(lying)->Names, (std::vector<std::string>{"a.shp"}));
    // Sixty bytes without the list's header are no name list at all, which is told apart from a
    // list that is merely damaged.
    EXPECT_FALSE(ParseMixNameList(std::vector<uint8_t>(60, 'x')));

    TBytes global;
    // Four lists in a row, each a count and then pairs of zero-ended name and description. The
    // first holds "td.shp" with description "d", the third "ts" with an empty one. The last claims
    // 0xFFFFFF names with no bytes behind it and must come out empty.
    global.U32(1).Raw({'t', 'd', '.', 's', 'h', 'p', 0, 'd', 0}).U32(0).U32(1).Raw({'t', 's', 0, 0}).U32(0xFFFFFF);
    const auto lists = ParseGlobalNameList(global.Data());
    EXPECT_EQ(lists[0], std::vector<std::string>{"td.shp"});
    EXPECT_TRUE(lists[1].empty());
    EXPECT_EQ(lists[2], std::vector<std::string>{"ts"});
    EXPECT_TRUE(lists[3].empty());
}

TEST(ArchiveNames, RulesAndArtGiveObjectAndImageNames)
{
    const std::vector<std::string> names =
        NamesFromINI("; rules\r\n[VehicleTypes]\r\n1=MTNK\r\n[MTNK]\r\nImage=HTNK ; heavy\r\n[bad name]\r\n");
    // Section names and Image values are lowered and joined with several extensions. "Image=HTNK ;
    // heavy" gives htnk.shp, so the remark after the semicolon is cut off first, and even the list
    // section yields a name of its own.
    for (const char *name : {"mtnk.shp", "htnk.shp", "htnk.vxl", "vehicletypes.shp", "mtnk.tem"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(std::find(names.begin(), names.end(), "bad name.shp"), names.end());
}

// Overwrites four bytes in little-endian order without changing the size. The caller must keep at
// + 4 within the vector.
void PutU32At(std::vector<uint8_t> &bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A small sprite file of each layout, a palette, an INI file and bytes.
std::vector<TMixNewEntry> SampleEntries()
{
    std::vector<TMixNewEntry> entries(5);
    entries[0].Name = "tank.shp";
    entries[0].Bytes = MakeTSFile(2, 2, {{0, 0, 2, 2, 0, {1, 2, 3, 4}}});
    entries[1].Name = "unittem.pal";
    entries[1].Bytes.assign(768, 10);
    entries[2].Name = "rules.ini";
    const std::string ini = "[General]\r\nName=x\r\n";
    entries[2].Bytes.assign(ini.begin(), ini.end());
    entries[3].Name = "";
    entries[3].Id = 0x80000001; // negative as a signed number: sorts first
    entries[3].Bytes = {1, 2, 3};
    entries[4].Name = "empty.bin";
    return entries;
}

// One row: the options to write with, and the layout the reader must then report. Layout is the
// expected outcome and isn't passed to the writer.
struct TRoundTripCase {
    const char *Name;
    TMixGame Game;
    bool Encrypt, Checksum, NameList;
    TMixLayout Layout;
};

class ArchiveRoundTrip : public testing::TestWithParam<TRoundTripCase> {};

TEST_P(ArchiveRoundTrip, ReadsBackWhatWasWritten)
{
    const TRoundTripCase &c = GetParam();
    TMixWriteOptions options;
    options.Game = c.Game;
    options.Encrypt = c.Encrypt;
    options.Checksum = c.Checksum;
    options.NameList = c.NameList;
    const std::vector<TMixNewEntry> entries = SampleEntries();
    const std::vector<uint8_t> bytes = MakeMix(entries, options);
    const TMemorySource source(bytes);
    const TMixArchive archive = ReadMix(source);
    EXPECT_EQ(archive.Layout, c.Layout);
    EXPECT_TRUE(archive.Damage.empty()) << archive.Damage.front();
    EXPECT_TRUE(archive.SortedSigned);
    // An archive written without a checksum must give no verdict, not a false one.
    EXPECT_EQ(archive.ChecksumMatches, c.Checksum ? std::optional<bool>(true) : std::nullopt);
    // The name list is stored as an entry of the archive itself, so asking for it adds one to the
    // count.
    EXPECT_EQ(archive.Entries.size(), entries.size() + (c.NameList ? 1 : 0));
    // The index is ordered by ID as a signed number. 0x80000001 is -2147483647, and only
    // 0x80000000 would come before it, so it leads whatever the names hash to.
    EXPECT_EQ(archive.Entries.front().Id, 0x80000001u);
    if (c.NameList) {
        EXPECT_EQ(archive.Hash, HashOfGame(c.Game));
        EXPECT_EQ(archive.NameListGame, std::optional<int32_t>(NameListGameOf(c.Game)));
    }
    for (const TMixNewEntry &e : entries) {
        // The unnamed entry is looked up by the text of its ID, which Find accepts in place of a
        // name. The pointer leads into the archive, which must outlive it.
        const TMixEntry *found = archive.Find(e.Name.empty() ? FormatMixId(e.Id) : e.Name);
        ASSERT_TRUE(found) << e.Name;
        EXPECT_EQ(ReadEntryBytes(source, *found), e.Bytes) << e.Name;
        if (c.NameList) {
            EXPECT_EQ(found->Name, e.Name);
        }
    }
    EXPECT_EQ(archive.Find("tank.shp")->Type, TMixEntryType::ShpTS);
    EXPECT_EQ(archive.Find("unittem.pal")->Type, TMixEntryType::Palette);
    EXPECT_EQ(archive.Find("rules.ini")->Type, TMixEntryType::INI);
}

// The last argument turns each row's Name into the test's name, so these must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryLayoutGameAndOption, ArchiveRoundTrip,
    testing::Values(TRoundTripCase{"td", TMixGame::TD, false, false, true, TMixLayout::TD},
                    TRoundTripCase{"td_without_names", TMixGame::TD, false, false, false, TMixLayout::TD},
                    TRoundTripCase{"ra1_checksum", TMixGame::RA1, false, true, true, TMixLayout::Flagged},
                    TRoundTripCase{"ra1_encrypted", TMixGame::RA1, true, false, true, TMixLayout::Encrypted},
                    TRoundTripCase{"ts", TMixGame::TS, false, false, true, TMixLayout::Flagged},
                    TRoundTripCase{"ts_encrypted_checksum", TMixGame::TS, true, true, true, TMixLayout::Encrypted},
                    TRoundTripCase{"ra2_without_names", TMixGame::RA2, false, false, false, TMixLayout::Flagged},
                    TRoundTripCase{"ra2_encrypted", TMixGame::RA2, true, false, true, TMixLayout::Encrypted}),
    [](const testing::TestParamInfo<TRoundTripCase> &row) { return std::string(row.param.Name); });

TEST(ArchiveRead, WithoutANameListTheHashMatchingMoreNamesIsTaken)
{
    for (TMixGame game : {TMixGame::RA1, TMixGame::TS}) {
        TMixWriteOptions options;
        options.Game = game;
        options.NameList = false;
        const std::vector<uint8_t> bytes = MakeMix(SampleEntries(), options);
        const TMemorySource source(bytes);
        TMixReadOptions read;
        // Two of these three names are in the archive and "other.shp" is not. Under the right hash
        // two IDs match, and that majority is all the reader has to tell the games' hashes apart.
        read.Names = {"tank.shp", "unittem.pal", "other.shp"};
        const TMixArchive archive = ReadMix(source, read);
        EXPECT_EQ(archive.Hash, HashOfGame(game));
        EXPECT_EQ(archive.Find("tank.shp")->Name, "tank.shp");
        // rules.ini is found without being named: by its hash.
        EXPECT_TRUE(archive.Find("RULES.INI"));
    }
}

TEST(ArchiveRead, NestedArchivesAreReadInsideTheirRange)
{
    TMixWriteOptions options;
    const std::vector<uint8_t> inner = MakeMix(SampleEntries(), options);
    std::vector<TMixNewEntry> outerEntries(1);
    outerEntries[0].Name = "inner.mix";
    outerEntries[0].Bytes = inner;
    // Encryption is switched on after the inner archive is built, so a plain archive lies inside
    // two encrypted ones.
    options.Encrypt = true;
    std::vector<uint8_t> middle = MakeMix(outerEntries, options);
    outerEntries[0].Name = "middle.mix";
    outerEntries[0].Bytes = middle;
    const std::vector<uint8_t> outer = MakeMix(outerEntries, options);
    const TMemorySource source(outer);
    const TMixArchive archive = ReadMix(source);
    const TMixEntry *m = archive.Find("middle.mix");
    ASSERT_TRUE(m && m->Archive);
    const TMixEntry *i = m->Archive->Find("inner.mix");
    ASSERT_TRUE(i && i->Archive);
    const TMixEntry *tank = i->Archive->Find("tank.shp");
    ASSERT_TRUE(tank);
    // Three levels down, the entry is still read through the outermost source and not through a
    // copy of the inner archive.
    EXPECT_EQ(ReadEntryBytes(source, *tank), SampleEntries()[0].Bytes);
}

TEST(ArchiveRead, NestingIsBoundedAndAnArchiveAtOnePlaceIsReadOnce)
{
    TMixWriteOptions options;
    options.NameList = false;
    std::vector<TMixNewEntry> one(1);
    one[0].Id = 1;
    one[0].Bytes = {'l', 'e', 'a', 'f'};
    std::vector<uint8_t> chain = MakeMix(one, options);
    // Wraps the archive holding the leaf 80 times, giving 81 archives one inside another, more
    // than the reader will open.
    for (int level = 0; level < 80; ++level) {
        one[0].Bytes = chain;
        chain = MakeMix(one, options);
    }
    const TMemorySource deep(chain);
    const TMixArchive archive = ReadMix(deep);
    int depth = 0;
    for (const TMixArchive *a = &archive; a->Entries.front().Archive; a = a->Entries.front().Archive.get())
        ++depth;
    // The loop counts the archives below the outermost: 63 and the outermost make the 64 levels
    // allowed. The next one keeps its entry but has no Archive, which ends the walk.
    EXPECT_EQ(depth, 63);
    const std::vector<std::string> report = MixDamageReport(archive);
    // The one line comes from the deepest archive opened, so the report gathers damage from nested
    // archives as well as from the one it is given.
    ASSERT_EQ(report.size(), 1u);
    EXPECT_NE(report.front().find("nested more than 64 levels"), std::string::npos) << report.front();

    // 300 IDs of one nested archive: it is read once, the others listed.
    std::vector<TMixNewEntry> many(300);
    for (uint32_t i = 0; i < many.size(); ++i) {
        many[i].Id = i + 1;
        // All 300 entries get identical bytes and so the same size, which lets each of them
        // describe the first copy once the offsets are equal.
        many[i].Bytes = MakeMix(SampleEntries(), options);
    }
    std::vector<uint8_t> aliased = MakeMix(many, options);
    // An index record is 12 bytes: ID, offset, size. For i = 2 the offset field is at 10 + 24 + 4
    // = 38. Setting them all to 0 points every entry at the start of the body.
    for (size_t i = 0; i < many.size(); ++i)
        PutU32At(aliased, 10 + 12 * i + 4, 0);
    const TMemorySource source(aliased);
    const TMixArchive outer = ReadMix(source);
    // One entry carries the parsed archive, while all 300 keep the Archive type, so code that sees
    // the type must still check the pointer.
    EXPECT_EQ(
        std::count_if(outer.Entries.begin(), outer.Entries.end(), [](const TMixEntry &e) { return bool(e.Archive); }),
        1);
    EXPECT_TRUE(std::all_of(outer.Entries.begin(), outer.Entries.end(),
                            [](const TMixEntry &e) { return e.Type == TMixEntryType::Archive; }));
}

// One damaged archive: what is done to a good one, and what the report says.
struct TDamageCase {
    const char *Name;
    // Changes the bytes in place and may also shorten them.
    std::function<void(std::vector<uint8_t> &)> Damage;
    const char *Says; // in the report; empty when the archive is refused
    size_t Entries;   // kept
};

// A flagged archive with a checksum of three entries (IDs a < b < c), each
// 4 bytes, and no name list: header 10, index 36, body 12, checksum 20.
std::vector<uint8_t> ThreeEntries()
{
    std::vector<TMixNewEntry> entries(3);
    for (uint32_t i = 0; i < 3; ++i) {
        // IDs rise with the position, so record i of the index is entry i, which the byte offsets
        // in the damage table rely on.
        entries[i].Id = i + 1;
        entries[i].Bytes = {uint8_t(i), 1, 2, 3};
    }
    TMixWriteOptions options;
    options.Checksum = true;
    options.NameList = false;
    return MakeMix(entries, options);
}

class ArchiveDamage : public testing::TestWithParam<TDamageCase> {};

TEST_P(ArchiveDamage, IsReadAsFarAsItGoesAndReported)
{
    const TDamageCase &c = GetParam();
    std::vector<uint8_t> bytes = ThreeEntries();
    c.Damage(bytes);
    const TMemorySource source(bytes);
    // An empty Says marks a row where ReadMix must throw; its Entries value is then not looked at.
    if (!*c.Says) {
        EXPECT_THROW(ReadMix(source), EMixError);
        return;
    }
    const TMixArchive archive = ReadMix(source);
    EXPECT_EQ(archive.Entries.size(), c.Entries);
    const std::vector<std::string> report = MixDamageReport(archive);
    // One matching line is enough, since a single change can cause further lines in the report.
    EXPECT_TRUE(std::any_of(report.begin(), report.end(), [&](const std::string &line) {
        return line.find(c.Says) != std::string::npos;
    })) << (report.empty() ? "no report" : report.front());
}

// Offsets follow from the 78 bytes of the sound archive: count at 4, body size at 6, index at 10,
// body at 46. Cutting 24 bytes removes the 20-byte checksum and the last entry's 4 bytes, so 2
// entries remain; cutting 10 touches the checksum alone. Size 100 runs past the end of the data,
// offset 2 puts the second entry across the first, and ID 0x80000000 is negative and so out of
// order in last place. A count of 255 needs 3060 bytes of index, and the archive is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveDamage,
    testing::Values(TDamageCase{"body_size_disagrees", [](auto &b) { PutU32At(b, 6, 11); }, "follow the index", 3},
                    TDamageCase{"entry_past_the_end", [](auto &b) { PutU32At(b, 10 + 24 + 8, 100); }, "left out", 2},
                    TDamageCase{"cut_short", [](auto &b) { b.resize(b.size() - 24); }, "left out", 2},
                    TDamageCase{"overlap", [](auto &b) { PutU32At(b, 10 + 12 + 4, 2); }, "overlap", 3},
                    TDamageCase{"duplicate_id", [](auto &b) { PutU32At(b, 10 + 12, 1); }, "first kept", 2},
                    TDamageCase{"unsorted", [](auto &b) { PutU32At(b, 10 + 24, 0x80000000); }, "not sorted", 3},
                    TDamageCase{"wrong_checksum", [](auto &b) { b[10 + 36] ^= 1; }, "checksum", 3},
                    TDamageCase{"checksum_cut_off", [](auto &b) { b.resize(b.size() - 10); }, "checksum", 3},
                    TDamageCase{"count_beyond_the_bytes", [](auto &b) { b[4] = 0xFF; }, "", 0},
                    TDamageCase{"unknown_flag", [](auto &b) { b[3] = 0x01; }, "", 0},
                    TDamageCase{"too_short", [](auto &b) { b.resize(5); }, "", 0}),
    [](const testing::TestParamInfo<TDamageCase> &row) { return std::string(row.param.Name); });

TEST(ArchiveRead, AnUnknownFlagIsRefusedByName)
{
    std::vector<uint8_t> bytes = ThreeEntries();
    // Byte 2 of the little-endian flags holds bits 16 to 23, so 0x08 there is 0x00080000. The
    // flags already set stay, and the message must name the added bit itself.
    bytes[2] |= 0x08;
    const TMemorySource source(bytes);
    try {
        ReadMix(source);
        FAIL();
    } catch (const EMixError &e) {
        EXPECT_NE(std::string(e.what()).find("0x00080000"), std::string::npos) << e.what();
    }
}

TEST(ArchiveRead, AnEncryptedCountBeyondTheBytesIsRefusedBeforeAllocating)
{
    std::vector<TMixNewEntry> entries(1);
    entries[0].Name = "a";
    TMixWriteOptions options;
    options.Encrypt = true;
    options.NameList = false;
    std::vector<uint8_t> bytes = MakeMix(entries, options);
    // Another key source decrypts the index to other numbers; whatever count
    // comes out, the reader refuses or reads within the bytes.
    for (int i = 0; i < 16; ++i) {
        // The changes add up: each round alters one more byte of the key source at 4 to 19 and
        // keeps the earlier ones. Both outcomes pass, as long as the entries returned would fit
        // the file at 12 bytes each.
        bytes[4 + size_t(i)] ^= 0x5A;
        const TMemorySource source(bytes);
        try {
            const TMixArchive archive = ReadMix(source);
            EXPECT_LE(archive.Entries.size() * 12, bytes.size());
        } catch (const EMixError &) {
        }
    }
}

TEST(ArchiveWrite, EditsKeepTheOtherEntriesBytesAndTheLayout)
{
    const TTempDir dir;
    const std::string path = dir.File("a.mix");
    TMixWriteOptions options;
    options.Encrypt = true;
    options.Checksum = true;
    WriteMix(path, SampleEntries(), options);
    WriteBytes(dir.File("new.shp"), {9, 9, 9});
    WriteBytes(dir.File("pal"), std::vector<uint8_t>(768, 1));
    const std::vector<uint8_t> tankBefore = SampleEntries()[0].Bytes;

    // Each edit gives its kind, the entry, the new name for a rename, and the file that supplies
    // the bytes for an add or replace. The entry can be named by its ID, as the removal shows.
    EditMix(path, {{TMixEdit::TKind::Add, "new.shp", "", dir.File("new.shp")},
                   {TMixEdit::TKind::Replace, "unittem.pal", "", dir.File("pal")},
                   {TMixEdit::TKind::Remove, "80000001", "", ""},
                   {TMixEdit::TKind::Rename, "rules.ini", "art.ini", ""}});
    const TFileSource source(path);
    const TMixArchive archive = ReadMix(source);
    // The edit call asked for neither encryption nor a checksum: both are carried over from the
    // archive, and the checksum is worked out again for the new body.
    EXPECT_EQ(archive.Layout, TMixLayout::Encrypted);
    EXPECT_EQ(archive.ChecksumMatches, std::optional<bool>(true));
    EXPECT_TRUE(archive.Damage.empty());
    EXPECT_EQ(ReadEntryBytes(source, *archive.Find("tank.shp")), tankBefore);
    EXPECT_EQ(ReadEntryBytes(source, *archive.Find("new.shp")), (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_EQ(ReadEntryBytes(source, *archive.Find("unittem.pal")), std::vector<uint8_t>(768, 1));
    EXPECT_FALSE(archive.Find("80000001"));
    EXPECT_FALSE(archive.Find("rules.ini"));
    ASSERT_TRUE(archive.Find("art.ini"));
    EXPECT_EQ(archive.Find("art.ini")->Name, "art.ini");

    // Refused edits leave the file as it was.
    const std::vector<uint8_t> before = ReadBytes(path);
    // Four refusals: adding a name already there, removing one that isn't, renaming onto an
    // existing entry, and a source file that can't be read, which throws EFileError instead.
    EXPECT_THROW(EditMix(path, {{TMixEdit::TKind::Add, "tank.shp", "", dir.File("new.shp")}}), EMixError);
    EXPECT_THROW(EditMix(path, {{TMixEdit::TKind::Remove, "missing.shp", "", ""}}), EMixError);
    EXPECT_THROW(EditMix(path, {{TMixEdit::TKind::Rename, "tank.shp", "new.shp", ""}}), EMixError);
    EXPECT_THROW(EditMix(path, {{TMixEdit::TKind::Add, "x.shp", "", dir.File("no such file")}}), EFileError);
    EXPECT_EQ(ReadBytes(path), before);

    // Asked for: the checksum and encryption off.
    TMixEditOptions plain;
    plain.Checksum = false;
    plain.Encrypt = false;
    // With no edits the archive is still rewritten, so the options alone can change its form. With
    // both features off the layout is Flagged and the flags are zero.
    EditMix(path, {}, plain);
    const TFileSource again(path);
    EXPECT_EQ(ReadMix(again).Layout, TMixLayout::Flagged);
    EXPECT_EQ(ReadMix(again).Flags, 0u);
}

TEST(ArchiveWrite, AFailedWriteLeavesTheOldArchive)
{
    const TTempDir dir;
    const std::string path = dir.File("a.mix");
    WriteMix(path, SampleEntries(), {});
    const std::vector<uint8_t> before = ReadBytes(path);
    std::vector<TMixNewEntry> same(2);
    // Equal names give equal IDs, which one index can't hold, so the write is refused and the file
    // on disk must keep every byte.
    same[0].Name = same[1].Name = "twice.shp";
    EXPECT_THROW(WriteMix(path, same, {}), EMixError);
    EXPECT_EQ(ReadBytes(path), before);
}

// Writing back into an entry: the chain of archives a path passes through,
// and the refusals that leave the file on disk as it was.
TEST(ArchiveWriteInto, ChainAndRefusalsLeaveTheArchive)
{
    const TTempDir dir;
    std::vector<TMixNewEntry> inner(1);
    inner[0].Name = "deep.shp";
    inner[0].Bytes = {1, 2, 3};
    std::vector<TMixNewEntry> outer(2);
    outer[0].Name = "inner.mix";
    outer[0].Bytes = MakeMix(inner, {});
    outer[1].Name = "top.shp";
    outer[1].Bytes = {4, 5};
    const std::string path = dir.File("a.mix");
    WriteMix(path, outer, {});

    const TArchiveChain chain = ArchiveChainOf(path + "/inner.mix/deep.shp");
    // The chain runs from the file on disk inward, each archive given as a full path, while Entry
    // is just the last part. A path to the file itself passes through no archive and gives an
    // empty chain.
    EXPECT_EQ(chain.Archives, (std::vector<std::string>{path, path + "/inner.mix"}));
    EXPECT_EQ(chain.Entry, "deep.shp");
    EXPECT_TRUE(ArchiveChainOf(path).Archives.empty());

    const std::vector<uint8_t> before = ReadBytes(path);
    const std::vector<uint8_t> bytes = {9, 9, 9, 9};
    EXPECT_THROW(WriteIntoArchivePath(path, bytes), EMixError);                         // not inside one
    EXPECT_THROW(WriteIntoArchivePath(path + "/inner.mix/none.shp", bytes), EMixError); // no such entry
    EXPECT_THROW(WriteIntoArchivePath(path + "/top.shp/x", bytes), EMixError);          // not an archive
    EXPECT_EQ(ReadBytes(path), before);

    // The entry grows from 3 bytes to 4, so inner.mix gets longer and the archive around it has to
    // be rebuilt too. top.shp, outside the changed archive, must come through untouched.
    WriteIntoArchivePath(path + "/inner.mix/deep.shp", bytes);
    EXPECT_EQ(ReadPathBytes(path + "/inner.mix/deep.shp"), bytes);
    EXPECT_EQ(ReadPathBytes(path + "/top.shp"), (std::vector<uint8_t>{4, 5}));
}

TEST(ArchiveExtract, NamesAreMadeSafeAndNothingLeavesTheFolder)
{
    // Slashes, backslashes and line breaks become underscores, while dots inside a longer name
    // stay, as they are harmless without a separator. A bare ".." gets an underscore in front, and
    // an empty name becomes "_".
    EXPECT_EQ(SafeEntryFileName("../../etc/passwd"), ".._.._etc_passwd");
    EXPECT_EQ(SafeEntryFileName(".."), "_..");
    EXPECT_EQ(SafeEntryFileName("/abs"), "_abs");
    EXPECT_EQ(SafeEntryFileName("a\\b\nc"), "a_b_c");
    EXPECT_EQ(SafeEntryFileName(""), "_");
    EXPECT_EQ(SafeEntryFileName("tank.shp"), "tank.shp");

    std::vector<TMixNewEntry> entries(3);
    entries[0].Name = "../evil.shp";
    entries[0].Bytes = {1};
    entries[1].Name = ".._evil.shp";
    entries[1].Bytes = {2};
    entries[2].Id = 0x12345678;
    entries[2].Bytes = {3};
    TMixWriteOptions options;
    const std::vector<uint8_t> bytes = MakeMix(entries, options);
    const TMemorySource source(bytes);
    const TTempDir dir;
    const TMixExtractResult result = ExtractMix(source, ReadMix(source), dir.File("out"));
    // Taken literally, "../evil.shp" would land here, beside the "out" folder.
    EXPECT_FALSE(std::filesystem::exists(dir.File("evil.shp")));
    EXPECT_EQ(ReadBytes(dir.File("out/.._evil.shp")), std::vector<uint8_t>{1});
    // Once its slash is replaced, the first name equals the second, so one of the two files gets "
    // (2)" instead of overwriting the other. The unnamed entry is filed under its ID.
    EXPECT_EQ(ReadBytes(dir.File("out/.._evil.shp (2)")), std::vector<uint8_t>{2});
    EXPECT_EQ(ReadBytes(dir.File("out/12345678")), std::vector<uint8_t>{3});
    EXPECT_EQ(result.Notes.size(), 2u);
}

TEST(ArchiveExtract, RecursiveMakesFoldersOfNestedArchives)
{
    TMixWriteOptions options;
    std::vector<TMixNewEntry> outer(1);
    outer[0].Name = "inner.mix";
    outer[0].Bytes = MakeMix(SampleEntries(), options);
    const std::vector<uint8_t> bytes = MakeMix(outer, options);
    const TMemorySource source(bytes);
    const TTempDir dir;
    TMixExtractOptions extract;
    extract.Recursive = true;
    ExtractMix(source, ReadMix(source), dir.Path(), extract);
    // The nested archive becomes a folder bearing its own name, and its unnamed entry is again
    // filed under its ID.
    EXPECT_EQ(ReadBytes(dir.File("inner.mix/tank.shp")), SampleEntries()[0].Bytes);
    EXPECT_EQ(ReadBytes(dir.File("inner.mix/80000001")), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(ArchivePaths, AnArchiveActsAsAFolder)
{
    const TTempDir dir;
    TMixWriteOptions options;
    std::vector<TMixNewEntry> outer(2);
    outer[0].Name = "inner.mix";
    outer[0].Bytes = MakeMix(SampleEntries(), options);
    outer[1].Name = "top.pal";
    outer[1].Bytes.assign(768, 5);
    WriteMix(dir.File("game.mix"), outer, options);
    // True needs a path that goes on inside an archive. The archive file itself and a folder that
    // doesn't exist give false without throwing.
    EXPECT_TRUE(IsArchivePath(dir.File("game.mix/inner.mix/tank.shp")));
    EXPECT_FALSE(IsArchivePath(dir.File("game.mix")));
    EXPECT_FALSE(IsArchivePath(dir.File("nothing/tank.shp")));
    const TArchivePath where = ResolveArchivePath(dir.File("game.mix/inner.mix/tank.shp"));
    EXPECT_TRUE(where.InArchive);
    EXPECT_EQ(where.File, dir.File("game.mix"));
    EXPECT_EQ(where.Name, "tank.shp");
    EXPECT_TRUE(OpensAsSprite(LoadSpriteFromPath(dir.File("game.mix/inner.mix/tank.shp"))));
    TPalette palette{};
    ReadPaletteFromPath(dir.File("game.mix/top.pal"), palette);
    // The file's value 5 comes back as 20, so colour values are multiplied by four on reading.
    EXPECT_EQ(palette[0].R, 20);
    // Nested archives are searched too, and the results are full paths that can be opened as they
    // stand.
    EXPECT_EQ(ListArchiveSprites(dir.File("game.mix")),
              std::vector<std::string>{dir.File("game.mix/inner.mix/tank.shp")});
    // The trailing slash must not show up doubled in the paths returned. The result is sorted
    // before comparing, so the order of the listing is left open.
    std::vector<std::string> palettes = ListArchivePalettes(dir.File("game.mix/"));
    std::sort(palettes.begin(), palettes.end());
    EXPECT_EQ(palettes,
              (std::vector<std::string>{dir.File("game.mix/inner.mix/unittem.pal"), dir.File("game.mix/top.pal")}));
    // Unlike IsArchivePath, resolving throws when the path runs through a palette as if it were a
    // folder, or names an entry that isn't there.
    EXPECT_THROW(ResolveArchivePath(dir.File("game.mix/top.pal/x")), EMixError);
    EXPECT_THROW(ResolveArchivePath(dir.File("game.mix/none.shp")), EMixError);
}

} // namespace
