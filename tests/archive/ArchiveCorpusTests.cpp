// SPDX-License-Identifier: MIT
// The real archives of the shared corpus against the independent reader's
// listing: every entry's ID, offset, size, name and SHA-256, nested archives
// included, and the published key inside the encrypted one.
#include "ArchivePath.h"
#include "Mix.h"
#include "MixCrypto.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>

using namespace korvane;

namespace {

// Compares one archive with its listing and calls itself for a nested one. The same source goes
// down unchanged, so a nested entry is read straight from the outermost file by what its own
// record holds. A failed ASSERT leaves just the current call, and the loop of the archive around
// it carries on.
void ExpectArchive(const TByteSource &source, const TMixArchive &archive, const nlohmann::json &expected)
{
    EXPECT_EQ(MixLayoutName(archive.Layout), expected.at("layout").get<std::string>());
    EXPECT_EQ(archive.Count, expected.at("count").get<uint32_t>());
    EXPECT_EQ(archive.BodySize, expected.at("body_size").get<uint32_t>());
    EXPECT_EQ(archive.Flags, std::stoul(expected.at("flags").get<std::string>(), nullptr, 16));
    EXPECT_EQ(archive.SortedSigned, expected.at("sorted_signed").get<bool>());
    // The checksum has three states: null in the listing means the reader must give no verdict at
    // all, while false means it gave one and the sums differ. Comparing whole optionals keeps
    // "absent" from passing as "wrong".
    if (expected.at("checksum").is_null()) {
        EXPECT_FALSE(archive.ChecksumMatches.has_value());
    } else {
        EXPECT_EQ(archive.ChecksumMatches, std::optional<bool>(expected.at("checksum").get<bool>()));
    }
    if (expected.contains("lmd_game")) {
        EXPECT_EQ(archive.NameListGame, std::optional<int32_t>(expected.at("lmd_game").get<int32_t>()));
    }
    // The streamed front() is evaluated only when the expectation fails, which is when Damage has
    // a first element.
    EXPECT_TRUE(archive.Damage.empty()) << archive.Damage.front();
    const auto &entries = expected.at("entries");
    // The loop indexes both lists by position, so the sizes must agree before it starts, and the
    // order of the entries is compared along with their contents.
    ASSERT_EQ(archive.Entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const TMixEntry &e = archive.Entries[i];
        const auto &x = entries[i];
        // Traces stack up through the recursion, so a failure deep inside prints the file and then
        // the ID of each archive on the way down.
        SCOPED_TRACE(x.at("id").get<std::string>());
        EXPECT_EQ(FormatMixId(e.Id), x.at("id").get<std::string>());
        EXPECT_EQ(e.Offset, x.at("offset").get<uint32_t>());
        EXPECT_EQ(e.Size, x.at("size").get<uint32_t>());
        if (x.contains("name")) {
            EXPECT_EQ(e.Name, x.at("name").get<std::string>());
        }
        const std::vector<uint8_t> bytes = ReadEntryBytes(source, e);
        if (x.contains("sha256")) {
            EXPECT_EQ(Sha256Hex(bytes.data(), bytes.size()), x.at("sha256").get<std::string>());
        }
        if (x.contains("archive")) {
            EXPECT_EQ(e.Type, TMixEntryType::Archive);
            ASSERT_TRUE(e.Archive);
            ExpectArchive(source, *e.Archive, x.at("archive"));
        } else {
            EXPECT_FALSE(e.Archive);
        }
    }
}

TEST(ArchiveCorpus, EveryArchiveMatchesTheIndependentReader)
{
    const auto dir = MixCorpus();
    if (!dir)
        GTEST_SKIP() << "no archive corpus";
    std::ifstream in(*dir + "/expected.json");
    // A listing that is missing or empty makes parse throw, so the test fails instead of passing
    // with no archive compared.
    const nlohmann::json expected = nlohmann::json::parse(in);
    for (const auto &x : expected.at("archives")) {
        const std::string file = x.at("file");
        SCOPED_TRACE(file);
        const TFileSource source(*dir + "/" + file);
        ExpectArchive(source, ReadMix(source), x);
    }
}

// The published key in the real key file: "1=" then base64 of a DER integer
// (02, length 40, the number big-endian).
TKeyNumber KeyFromINI(const std::string &text, const std::string &section)
{
    // Both sections use the key "1=", so the search for it starts at the section's header. The
    // checks here are EXPECT because ASSERT needs a function returning void.
    const size_t at = text.find("[" + section + "]");
    EXPECT_NE(at, std::string::npos);
    const size_t value = text.find("1=", at) + 2;
    const std::string base64 = text.substr(value, text.find_first_of("\r\n", value) - value);
    std::vector<uint8_t> der(base64.size());
    const int n =
        EVP_DecodeBlock(der.data(), reinterpret_cast<const unsigned char *>(base64.data()), int(base64.size()));
    // Two header bytes and 40 of the number make 42, which is 56 base64 characters.
    // EVP_DecodeBlock also counts padding as decoded bytes, hence "at least".
    EXPECT_GE(n, 42);
    EXPECT_EQ(der[0], 2);
    EXPECT_EQ(der[1], 40);
    TKeyNumber number{};
    // Turns the number little-endian: number[0] takes der[41], the last byte, and number[39] takes
    // der[2].
    for (size_t i = 0; i < 40; ++i)
        number[i] = der[2 + 39 - i];
    return number;
}

TEST(ArchiveCorpus, TheKeyFileHoldsTheLibrarysKey)
{
    const auto dir = MixCorpus();
    if (!dir)
        GTEST_SKIP() << "no archive corpus";
    const TFileSource source(*dir + "/cache.mix");
    const TMixArchive archive = ReadMix(source);
    std::string text;
    // The key file is recognised by its text, not by a name or ID, so the archive needs no name
    // list for this.
    for (const TMixEntry &e : archive.Entries) {
        const std::vector<uint8_t> bytes = ReadEntryBytes(source, e);
        const std::string s(bytes.begin(), bytes.end());
        if (s.find("[PublicKey]") != std::string::npos)
            text = s;
    }
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(KeyFromINI(text, "PublicKey"), MixPublicModulus());
    EXPECT_EQ(KeyFromINI(text, "PrivateKey"), MixPrivateExponent());
}

TEST(ArchiveCorpus, PathsReachNestedEntriesByNameAndId)
{
    const auto dir = MixCorpus();
    if (!dir)
        GTEST_SKIP() << "no archive corpus";
    // A name the archive's list knows, one it doesn't (found by its hash),
    // and an entry by its ID.
    const std::vector<uint8_t> icon = ReadPathBytes(*dir + "/expand37.mix/ecache37.mix/sgicon.shp");
    EXPECT_EQ(Sha256Hex(icon.data(), icon.size()), "e4319392106e854edd0613fe107fea1fe7aee146308a1914c9cc1c995f421788");
    const std::vector<uint8_t> byHash = ReadPathBytes(*dir + "/cache.mix/unittem.pal");
    EXPECT_EQ(Sha256Hex(byHash.data(), byHash.size()),
              "7bb9cfb60ff9be15b78b62481ff92c0d13bfc7ae57ff4e3bf624d190b6edc057");
    // The same icon reached by IDs alone, eight hex digits for the nested archive and for the
    // entry; it must give the same bytes as the path by names.
    EXPECT_EQ(ReadPathBytes(*dir + "/expand37.mix/0BD8533A/9442AB2D"), icon);
    const TLoadResult sprite = LoadSpriteFromPath(*dir + "/cc1.mix/5tnk.shp");
    EXPECT_TRUE(OpensAsSprite(sprite));
    TPalette palette{};
    // 63DA7359 is the ID of unittem.pal, read by name above. Nothing is compared here: the call
    // has to get through without throwing.
    ReadPaletteFromPath(*dir + "/cache.mix/63DA7359", palette);
    // A name that isn't there and a path that goes on past an entry which is no archive are both
    // refused with EMixError.
    EXPECT_THROW(ReadPathBytes(*dir + "/cc1.mix/nothing.shp"), EMixError);
    EXPECT_THROW(ReadPathBytes(*dir + "/cc1.mix/5tnk.shp/inner"), EMixError);
}

} // namespace
