// SPDX-License-Identifier: MIT
// The check of names derived from inputs: what may name a file or folder
// inside the folder the user chose, and what would leave it.
#include "SafeDerivedName.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

struct TNameCase {
    // A std::string and not a C string, because one case has a zero byte inside the name.
    std::string Name;
    bool Allowed;
};

class DerivedNameTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(DerivedNameTest, AllowsOnlyOnePlainName)
{
    const TNameCase &c = GetParam();
    // An empty problem text means that the name is allowed.
    EXPECT_EQ(DerivedNameProblem(c.Name).empty(), c.Allowed) << QuotedName(c.Name);
}

// Only the exact names "." and ".." are refused for their dots, so "..." and "tank." pass. Bytes
// above 0x7F pass even where they are not valid UTF-8, as the lone \xE9. The explicit length 5
// keeps the zero byte and the "x" after it.
INSTANTIATE_TEST_SUITE_P(Names, DerivedNameTest,
                         ::testing::Values(TNameCase{"tank", true}, TNameCase{"...", true}, TNameCase{".tank", true},
                                           TNameCase{"tank.", true}, TNameCase{"\xC3\xA9t\xE9", true},
                                           TNameCase{"a b", true}, TNameCase{"", false}, TNameCase{".", false},
                                           TNameCase{"..", false}, TNameCase{"a/b", false}, TNameCase{"/", false},
                                           TNameCase{"a\\b", false}, TNameCase{"..\\x", false},
                                           TNameCase{"tab\tname", false}, TNameCase{"line\nend", false},
                                           TNameCase{std::string("nul\0x", 5), false}, TNameCase{"del\x7F", false}));

TEST(DerivedPath, ChecksEveryPart)
{
    // The path is split at "/" and the parts are checked one by one. A leading, doubled or
    // trailing slash leaves an empty part, which also rules out absolute paths.
    EXPECT_EQ(DerivedPathProblem("units/tank"), "");
    EXPECT_EQ(DerivedPathProblem("units/../tank"), "it is \"..\"");
    EXPECT_EQ(DerivedPathProblem("units/.."), "it is \"..\"");
    EXPECT_EQ(DerivedPathProblem("/etc"), "it holds an empty part");
    EXPECT_EQ(DerivedPathProblem("units//tank"), "it holds an empty part");
    EXPECT_EQ(DerivedPathProblem("units/"), "it holds an empty part");
    EXPECT_EQ(DerivedPathProblem("a\nb/c"), "it holds a control character");
}

TEST(DerivedName, QuotesWhatAMessageCannotShow)
{
    EXPECT_EQ(QuotedName("tank"), "\"tank\"");
    // A newline, a backslash and a quote become \x0A, \x5C and \x22, while the byte 0xE9 below is
    // passed through.
    EXPECT_EQ(QuotedName("a\nb\\\""), "\"a\\x0Ab\\x5C\\x22\"");
    EXPECT_EQ(QuotedName("\xE9"), "\"\xE9\"");
}

} // namespace
} // namespace korvane
