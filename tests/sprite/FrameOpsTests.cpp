// SPDX-License-Identifier: MIT
// Frame operations, palette conversion, palette usage and the sprite
// comparison: identities that must give the sprite back exactly, shadow pairs
// kept right, every refusal leaving the sprite as it was, the OKLab mapping on
// hand-computed and real palettes.
#include "Diff.h"
#include "Errors.h"
#include "FrameOps.h"
#include "Palette.h"
#include "Repalette.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

using enum TFrameAddressing;

// A sprite of count frames on an 8 x 6 canvas whose frames all differ: frame
// f has a box of its own whose pixels start with its tag, 10 + f. With
// shadows it is a TS unit (shadow frames in the second half), else a TD
// animation.
TSHP MakeSprite(int count, bool shadows, int tagBase = 10)
{
    // Boxes stay inside the 8 x 6 canvas whatever the count: X is at most 2 and the width at most
    // 4, Y at most 1 and the height at most 4, so no box reaches past 6 across or 5 down. Tests
    // that shift, flip or crop rely on that free margin.
    TSHP sprite;
    sprite.Game = shadows ? TS : TD;
    sprite.SpriteType = shadows ? stUnit : stAnimation;
    sprite.Width = 8;
    sprite.Height = 6;
    sprite.Frames.resize(static_cast<size_t>(count));
    for (int f = 0; f < count; ++f) {
        // The box follows from the frame number. Frame 5, for example, sits at 2,1 and is 4 wide
        // and 4 high. Boxes repeat every six frames, so frame 6 has the box of frame 0 and only
        // its pixels tell the two apart.
        SetFrameBox(sprite, f, f % 3, f % 2, 3 + f % 2, 2 + f % 3, 0);
        TSHPFrame &frame = sprite.GetFrame(f);
        // The fill runs from 1 to 200 and is never 0, so no edge of a box is transparent and the
        // boxes start out as tight as a crop would make them. Frame 0 gets 10, 2, 3, 4, 5, 6.
        for (size_t k = 0; k < frame.Pixels.size(); ++k)
            frame.Pixels[k] = static_cast<uint8_t>(k == 0 ? tagBase + f : (f * 7 + k) % 200 + 1);
    }
    // One palette entry gets a recognisable colour, so an operation that put another palette in
    // place of the sprite's own would fail the equality checks.
    sprite.Palette[77] = RGBTriple(1, 2, 3);
    return sprite;
}

// The tag of a frame (its first pixel), -1 for a blank frame.
int Tag(const TSHPFrame &frame)
{
    // The empty check has to come first, since front() on an empty vector is undefined. A blank
    // frame holds no pixels, and -1 can't clash with a real tag because pixels are bytes.
    return frame.Pixels.empty() ? -1 : frame.Pixels.front();
}

std::vector<int> Tags(const TSHP &sprite)
{
    std::vector<int> tags;
    for (const TSHPFrame &frame : sprite.Frames)
        tags.push_back(Tag(frame));
    return tags;
}

// ---------------------------------------------------------------------------
// Identities: each pair of operations gives the sprite back exactly.

struct TIdentityCase {
    const char *Name;
    std::function<void(TSHP &)> Apply;
};

// The parameters are the pair of operations, the frame count and whether the sprite has shadow
// frames. Six and seven frames with shadows both give three body frames; the seventh is an odd
// last frame without a partner.
class FrameIdentity : public testing::TestWithParam<std::tuple<TIdentityCase, int, bool>> {};

TEST_P(FrameIdentity, GivesTheSpriteBackExactly)
{
    const auto &[c, count, shadows] = GetParam();
    const TSHP original = MakeSprite(count, shadows);
    TSHP sprite = original;
    c.Apply(sprite);
    // Equality is the stricter check, as it sees boxes and stored pixels too. DiffSprites compares
    // pictures, so it would accept a frame that came back with a looser box; running both also
    // shows that it reports nothing for equal sprites.
    EXPECT_EQ(sprite, original);
    EXPECT_TRUE(DiffSprites(sprite, original).Equal());
}

// Each case runs with and without shadows, so fixed ranges must fit the smallest addressable
// count. With Pairs, the addressing used when none is given, 6 or 7 frames with shadows offer only
// body frames 0 to 2. Ranges include both ends.
const TIdentityCase IdentityCases[] = {
    {"ReverseTwice",
     [](TSHP &s) {
         ReverseFrames(s, {1, 2});
         ReverseFrames(s, {1, 2});
         ReverseFrames(s, AllFrames(s, Pairs));
         ReverseFrames(s, AllFrames(s, Pairs));
     }},
    {"ReverseStoredTwice",
     [](TSHP &s) {
         // With Stored the whole list is turned round, so shadow frames and an odd last frame
         // change places with body frames until the second call restores them.
         ReverseFrames(s, AllFrames(s, Stored), Stored);
         ReverseFrames(s, AllFrames(s, Stored), Stored);
     }},
    {"DeleteAfterInsert",
     [](TSHP &s) {
         // Two blanks go in at position 1 and so become frames 1 and 2. In a shadow sprite each
         // brings a blank shadow: six frames grow to ten, and deleting the two bodies must take
         // their shadows out as well.
         InsertBlankFrames(s, 1, 2);
         const std::vector<int> inserted{1, 2};
         DeleteFrames(s, inserted);
     }},
    {"DeleteAfterInsertAtTheEnd",
     [](TSHP &s) {
         // The end is read before the insertion because it serves twice: as the position one past
         // the last frame, and then as the index of the new blank. With three body frames both are
         // 3.
         const int end = AddressableFrames(s, Pairs);
         InsertBlankFrames(s, end, 1);
         const std::vector<int> inserted{end};
         DeleteFrames(s, inserted);
     }},
    {"DeleteTheCopiesOfADuplicate",
     [](TSHP &s) {
         // The copies land straight behind the range, giving 0 1 0 1 2, so positions 2 and 3 hold
         // them.
         DuplicateFrames(s, {0, 1});
         const std::vector<int> copies{2, 3};
         DeleteFrames(s, copies);
     }},
    {"MoveAndBack",
     [](TSHP &s) {
         // The target is the position of the block's first frame after the move. For three frames,
         // 0 1 2 becomes 2 0 1, and moving positions 1 to 2 back to 0 restores the order.
         MoveFrames(s, {0, 1}, 1);
         MoveFrames(s, {1, 2}, 0);
     }},
    {"AppendThenKeep",
     [](TSHP &s) {
         // The count is taken before appending, so that KeepFrames can cut at the old end. The
         // appended sprites have even frame counts because a sprite with shadow pairs refuses an
         // odd one.
         const int count = AddressableFrames(s, Pairs);
         const std::vector<TSHP> others{MakeSprite(4, false, 50), MakeSprite(2, false, 60)};
         AppendFrames(s, others);
         KeepFrames(s, {0, count - 1});
     }},
    {"FlipTwice",
     [](TSHP &s) {
         // A flip is its own inverse. The first two calls cover pairs; the vertical ones use
         // Stored and so touch frames 1 and 2 alone, without the shadows that belong to them.
         FlipFrames(s, AllFrames(s, Pairs), TFlip::Horizontal);
         FlipFrames(s, AllFrames(s, Pairs), TFlip::Horizontal);
         FlipFrames(s, {1, 2}, TFlip::Vertical, Stored);
         FlipFrames(s, {1, 2}, TFlip::Vertical, Stored);
     }},
    {"GrowTheCanvasAndShrinkBack",
     [](TSHP &s) {
         // The differences of 5 and 3 are odd on purpose for the centred anchors. Growing places
         // the old canvas at 5 / 2 = 2, so shrinking must take off 2 again: -5 / 2 has to round
         // towards zero, as rounding down would give -3 and cut a column.
         for (int anchor = 0; anchor < AnchorCount; ++anchor) {
             ResizeCanvas(s, 13, 9, static_cast<TAnchor>(anchor));
             ResizeCanvas(s, 8, 6, static_cast<TAnchor>(anchor));
         }
     }},
    {"ShiftAndBack",
     [](TSHP &s) {
         // The canvas grows first because a shift cuts off what leaves it. Boxes reach 6 across
         // and 5 down, so after a shift by 3,2 they reach 9 and 7, too far for 8 x 6 but well
         // inside 12 x 10.
         ResizeCanvas(s, 12, 10, TAnchor::TopLeft);
         ShiftFrames(s, AllFrames(s, Pairs), 3, 2);
         ShiftFrames(s, AllFrames(s, Pairs), -3, -2);
         ResizeCanvas(s, 8, 6, TAnchor::TopLeft);
     }},
    {"RepaletteToTheSamePalette", [](TSHP &s) { RepaletteSprite(s, s.Palette, s.Game); }},
    {"SplitThenMerge",
     [](TSHP &s) {
         // Splitting needs shadow frames and equal halves, so the other parameter sets return with
         // the sprite untouched and pass without testing anything. Of the four sets, only six
         // frames with shadows goes on, giving two sprites of three frames.
         if (!s.HasShadowFrames() || s.FrameCount() % 2 != 0)
             return;
         const TShadowSplit split = SplitShadowFrames(s);
         EXPECT_EQ(split.Body.FrameCount(), s.FrameCount() / 2);
         s = MergeShadowFrames(split.Body, split.Shadow);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameIdentity,
                         testing::Combine(testing::ValuesIn(IdentityCases), testing::Values(6, 7), testing::Bool()),
                         [](const auto &row) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them to be unique, so the name is built from all
                             // three parameters.
                             return std::string(std::get<0>(row.param).Name) + "_" +
                                    std::to_string(std::get<1>(row.param)) + "Frames" +
                                    (std::get<2>(row.param) ? "WithShadows" : "");
                         });

// ---------------------------------------------------------------------------
// Shadow pairs: every operation moves each body frame's shadow with it and
// leaves the odd last frame last.

struct TPairCase {
    const char *Name;
    std::function<void(TSHP &)> Apply;
    std::vector<int> Bodies; // the source body frames in the result's order; -1 blank, 5 and 6 appended
};

// Both counts have three body frames, so one list of bodies serves for 6 and 7. The lists are
// written for exactly that number.
class ShadowPairs : public testing::TestWithParam<std::tuple<TPairCase, int>> {};

TEST_P(ShadowPairs, StayRight)
{
    const auto &[c, count] = GetParam();
    TSHP sprite = MakeSprite(count, true);
    c.Apply(sprite);
    // The half is that of the source sprite, not of the result, since tags are given before the
    // operation runs. Body b carries tag 10 + b and its shadow 10 + b + half.
    const int half = count / 2;
    // The expected order is all bodies, then their shadows in the same order, then the odd last
    // frame. Reversing seven frames gives 12 11 10, 15 14 13, 16.
    std::vector<int> expected;
    for (const int body : c.Bodies)
        expected.push_back(body < 0 ? -1 : 10 + body);
    // Bodies 5 and 6 come from Appended(), whose own half is 2, so their shadows carry 17 and 18
    // instead of following the source's half.
    for (const int body : c.Bodies)
        expected.push_back(body < 0 ? -1 : body >= 5 ? 10 + body + 2 : 10 + body + half);
    if (count % 2 != 0)
        expected.push_back(10 + count - 1);
    EXPECT_EQ(Tags(sprite), expected);
}

// A TS unit of two body frames tagged 15 and 16 and their shadows 17 and 18.
TSHP Appended()
{
    // Left alone, the tags would be 10 to 13 and look like the receiving sprite's own frames. Some
    // new tags still occur in the source, such as 15 for its last shadow with six frames, so it's
    // the position in the list that tells them apart.
    TSHP other = MakeSprite(4, true, 10);
    for (int f = 0; f < 4; ++f)
        other.GetFrame(f).Pixels[0] = static_cast<uint8_t>(15 + f);
    return other;
}

const TPairCase PairCases[] = {
    {"Reverse",
     [](TSHP &s) {
         // The two halves are reversed each for itself, so a shadow never ends up among the body
         // frames.
         ReverseFrames(s, {0, 2});
     },
     {2, 1, 0}},
    {"Delete", [](TSHP &s) { DeleteFrames(s, std::vector<int>{1}); }, {0, 2}},
    {"Insert", [](TSHP &s) { InsertBlankFrames(s, 1, 1); }, {0, -1, 1, 2}},
    {"Duplicate",
     [](TSHP &s) {
         DuplicateFrames(s, {1, 1});
     },
     {0, 1, 1, 2}},
    {"Move",
     [](TSHP &s) {
         // Body 0 goes to position 2 and the others close up, giving 1 2 0. The target counts
         // positions in the result, not gaps in the source.
         MoveFrames(s, {0, 0}, 2);
     },
     {1, 2, 0}},
    {"Keep",
     [](TSHP &s) {
         KeepFrames(s, {1, 2});
     },
     {1, 2}},
    {"Append", [](TSHP &s) { AppendFrames(s, std::vector<TSHP>{Appended()}); }, {0, 1, 2, 5, 6}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShadowPairs, testing::Combine(testing::ValuesIn(PairCases), testing::Values(6, 7)),
                         [](const auto &row) {
                             return std::string(std::get<0>(row.param).Name) + "_" +
                                    std::to_string(std::get<1>(row.param)) + "Frames";
                         });

// The picture check alone would not show a box that was rebuilt larger, so the box's X is checked
// as well. Frame 1 lies at 1 and is 4 wide, so it moves to 8 - 1 - 4 = 3; its shadow, frame 4, is
// 3 wide and moves to 4.
TEST(ShadowPairs, FlipMirrorsTheBodyFrameAndItsShadowAlike)
{
    for (const int count : {6, 7}) {
        TSHP sprite = MakeSprite(count, true);
        const TSHP original = sprite;
        FlipFrames(sprite, {1, 1}, TFlip::Horizontal);
        for (int f = 0; f < count; ++f) {
            // The shadow of body 1 is found half the count further on: frame 4 for both 6 and 7
            // frames, as the division drops the odd frame.
            const bool flipped = f == 1 || f == 1 + count / 2;
            const TSHPFrame &was = original.GetFrame(f);
            EXPECT_EQ(sprite.GetFrame(f).X, flipped ? 8 - was.X - was.Width : was.X) << count << " frames, " << f;
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(sprite.GetPixelIndex(f, x, y), original.GetPixelIndex(f, flipped ? 7 - x : x, y));
        }
    }
}

TEST(ShadowPairs, StoredAddressingTakesTheStoredFramesOneByOne)
{
    TSHP sprite = MakeSprite(7, true);
    // With pairs this range would be out of bounds, as seven frames have three bodies. Stored lets
    // the odd last frame take part, so tag 16 comes first.
    ReverseFrames(sprite, {0, 6}, Stored);
    EXPECT_EQ(Tags(sprite), (std::vector<int>{16, 15, 14, 13, 12, 11, 10}));
    // Both indices mean positions before the deletion. Tags 16 and 10 go; if index 6 were applied
    // after removing index 0, it would lie past the end.
    DeleteFrames(sprite, std::vector<int>{0, 6}, Stored);
    EXPECT_EQ(Tags(sprite), (std::vector<int>{15, 14, 13, 12, 11}));
}

// ---------------------------------------------------------------------------
// Refusals: a clear message, and the sprite exactly as it was.

struct TRefusalCase {
    const char *Name;
    bool Shadows;
    std::function<void(TSHP &)> Apply;
};

class Refusal : public testing::TestWithParam<TRefusalCase> {};

TEST_P(Refusal, ChangesNothing)
{
    const TRefusalCase &c = GetParam();
    for (const int count : {6, 7}) {
        TSHP sprite = MakeSprite(count, c.Shadows);
        const TSHP original = sprite;
        // An exception of another type isn't caught here and fails the test by itself. ADD_FAILURE
        // doesn't end the test, so the comparison below still runs when the call was wrongly
        // accepted.
        try {
            c.Apply(sprite);
            ADD_FAILURE() << "no failure with " << count << " frames";
        } catch (const ESpriteError &e) {
            EXPECT_GT(std::string(e.what()).size(), 20u) << e.what();
        }
        // Comparing after the catch shows that an operation checks all its arguments before it
        // changes anything, or else undoes its work.
        EXPECT_EQ(sprite, original) << count << " frames";
    }
}

// Each case must be refused with 6 and with 7 frames. Cases with shadows see three body frames
// either way, so index 3 is the first one out of range for them, though a stored frame 3 exists.
const TRefusalCase RefusalCases[] = {
    {"DeleteBeforeTheFirstFrame", false,
     [](TSHP &s) {
         // The valid index comes first, so code that deleted while it was still checking would
         // have removed frame 0 before meeting -1.
         DeleteFrames(s, std::vector<int>{0, -1});
     }},
    {"DeletePastTheLastBodyFrame", true, [](TSHP &s) { DeleteFrames(s, std::vector<int>{3}); }},
    {"DeleteEveryFrame", false,
     [](TSHP &s) {
         // With seven frames this would leave none; with six, index 6 is already past the end.
         // Both have to be refused.
         DeleteFrames(s, std::vector<int>{0, 1, 2, 3, 4, 5, 6});
     }},
    {"DeleteEveryBodyFrame", true,
     [](TSHP &s) {
         // With seven frames the odd last one would remain, yet a sprite without any body frame is
         // refused all the same.
         DeleteFrames(s, std::vector<int>{0, 1, 2});
     }},
    {"DeleteNothing", false, [](TSHP &s) { DeleteFrames(s, std::vector<int>{}); }},
    {"KeepAReversedRange", false,
     [](TSHP &s) {
         KeepFrames(s, {3, 1});
     }},
    {"KeepPastTheEnd", true,
     [](TSHP &s) {
         KeepFrames(s, {1, 3});
     }},
    {"InsertBeforeTheStart", false, [](TSHP &s) { InsertBlankFrames(s, -1, 1); }},
    {"InsertPastTheEnd", true, [](TSHP &s) { InsertBlankFrames(s, 4, 1); }},
    {"InsertNoFrames", false, [](TSHP &s) { InsertBlankFrames(s, 0, 0); }},
    {"InsertMoreThanASpriteHolds", false, [](TSHP &s) { InsertBlankFrames(s, 0, 65530); }},
    {"DuplicatePastTheEnd", true,
     [](TSHP &s) {
         DuplicateFrames(s, {2, 3});
     }},
    {"MovePastTheEnd", false,
     [](TSHP &s) {
         // The block of two must fit at its target. Frames 6 and 7 would be needed, while the last
         // index is 5 or 6; the highest valid targets are 4 and 5.
         MoveFrames(s, {0, 1}, 6);
     }},
    {"MoveBeforeTheStart", true,
     [](TSHP &s) {
         MoveFrames(s, {0, 1}, -1);
     }},
    {"ReversePastTheEnd", false,
     [](TSHP &s) {
         ReverseFrames(s, {0, 7});
     }},
    {"AppendAnotherCanvas", false,
     [](TSHP &s) {
         // The first sprite fits and only the second has another width, so every sprite has to be
         // checked before the first is appended.
         std::vector<TSHP> others{MakeSprite(2, false), MakeSprite(2, false)};
         others[1].Width = 9;
         AppendFrames(s, others);
     }},
    {"AppendAnOddCountToPairs", true, [](TSHP &s) { AppendFrames(s, std::vector<TSHP>{MakeSprite(3, true)}); }},
    {"SplitWithoutShadowFrames", false, [](TSHP &s) { SplitShadowFrames(s); }},
    {"SplitOrMergeUnequalHalves", true,
     [](TSHP &s) {
         // With seven frames the split throws and the merge is never reached. With six the split
         // is skipped, and the merge of six frames with five is what gets refused.
         if (s.FrameCount() % 2 != 0)
             SplitShadowFrames(s);
         MergeShadowFrames(s, MakeSprite(5, true));
     }},
    {"MergeAnotherCanvas", true,
     [](TSHP &s) {
         // The copy has the same frame count, which leaves the height as the only reason to
         // refuse.
         TSHP shadow = s;
         shadow.Height = 7;
         MergeShadowFrames(s, shadow);
     }},
    {"ResizeToNothing", false, [](TSHP &s) { ResizeCanvas(s, 0, 6); }},
    {"ResizePastTheLargestSide", false, [](TSHP &s) { ResizeCanvas(s, 8, 65536); }},
    {"FlipPastTheEnd", true,
     [](TSHP &s) {
         FlipFrames(s, {0, 3}, TFlip::Vertical);
     }},
    {"ShiftPastTheEnd", false,
     [](TSHP &s) {
         ShiftFrames(s, {-1, 2}, 1, 1);
     }},
    {"RepaletteKeepingAnIndexOutOfRange", false,
     [](TSHP &s) { RepaletteSprite(s, s.Palette, TD, std::vector<int>{256}); }},
    {"RepaletteOntoAKeptSideColour", false, [](TSHP &s) { RepaletteSprite(s, s.Palette, RA1, std::vector<int>{80}); }},
    {"RepaletteToAGameOutOfRange", true, [](TSHP &s) { RepaletteSprite(s, s.Palette, static_cast<TGame>(4)); }},
    {"RepaletteKeepingEveryOrdinaryIndex", false,
     [](TSHP &s) {
         // TD's 16 to 31 are ordinary, TS's side colours: no index is left for them.
         std::vector<int> keep;
         for (int i = 0; i < 256; ++i)
             if (IndexClassOf(TS, i) == TIndexClass::Ordinary)
                 keep.push_back(i);
         // A kept index takes no colours from other indices, as the hand-computed case below shows
         // with index 6, so keeping all ordinary ones closes every target for colours that need
         // one.
         RepaletteSprite(s, s.Palette, TS, keep);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Refusal, testing::ValuesIn(RefusalCases),
                         [](const auto &row) { return std::string(row.param.Name); });

TEST(Refusal, DuplicatingPastTheLargestFrameCountChangesNothing)
{
    TSHP sprite = MakeSprite(2, false);
    // Inserting is allowed here: 40002 frames. Doubling 40000 of them would give 80002, beyond
    // what a sprite holds. The copy is taken after the insertion, so the comparison covers the
    // blanks too.
    InsertBlankFrames(sprite, 0, 40000);
    const TSHP original = sprite;
    EXPECT_THROW(DuplicateFrames(sprite, {0, 39999}), ESpriteError);
    EXPECT_EQ(sprite, original);
}

// ---------------------------------------------------------------------------
// Canvas, crop, shift.

TEST(Canvas, ResizePlacesTheOldCanvasByItsAnchor)
{
    struct TCase {
        TAnchor Anchor;
        int Width, Height, X, Y; // where the old canvas's top left corner lands
    };
    // Offsets are the size difference scaled by the anchor: none for left or top, half for the
    // centre, all for right or bottom. Bottom at 4 x 4 gives (4 - 8) / 2 = -2 and 4 - 6 = -2.
    // Centre at 5 x 3 gives -3 / 2 = -1, rounded towards zero.
    for (const TCase &c : {TCase{TAnchor::Centre, 13, 9, 2, 1}, TCase{TAnchor::TopLeft, 13, 9, 0, 0},
                           TCase{TAnchor::BottomRight, 13, 9, 5, 3}, TCase{TAnchor::Bottom, 4, 4, -2, -2},
                           TCase{TAnchor::Right, 10, 6, 2, 0}, TCase{TAnchor::Centre, 5, 3, -1, -1}}) {
        SCOPED_TRACE(AnchorNames[ToIndex(c.Anchor)]);
        const TSHP original = MakeSprite(3, false);
        TSHP sprite = original;
        ResizeCanvas(sprite, c.Width, c.Height, c.Anchor);
        ASSERT_EQ(sprite.Width, c.Width);
        ASSERT_EQ(sprite.Height, c.Height);
        // The loop runs over the new canvas, so for a larger one it also reads the original at
        // coordinates outside 8 x 6, such as -2. The new margin has to read the same as that
        // outside.
        for (int f = 0; f < 3; ++f)
            for (int y = 0; y < c.Height; ++y)
                for (int x = 0; x < c.Width; ++x)
                    ASSERT_EQ(sprite.GetPixelIndex(f, x, y), original.GetPixelIndex(f, x - c.X, y - c.Y))
                        << f << " " << x << "," << y;
    }
}

TEST(Canvas, CropShrinksTheBoxesAndKeepsThePictures)
{
    TSHP sprite = MakeSprite(3, false);
    // Frame 1 gets a box of the whole canvas with a single visible pixel, frame 2 one with none.
    // The crop must shrink the first to 1 x 1 at 5,2 and turn the second into an empty box at 0,0.
    SetFrameBox(sprite, 1, 0, 0, 8, 6, 0);
    SetCanvasPixel(sprite, 1, 5, 2, 9);
    SetFrameBox(sprite, 2, 0, 0, 8, 6, 0);
    const TSHP original = sprite;
    CropFrames(sprite);
    EXPECT_TRUE(DiffSprites(sprite, original).Equal());
    EXPECT_EQ(BoxOf(sprite.GetFrame(1)), (std::vector<int>{5, 2, 1, 1}));
    EXPECT_EQ(BoxOf(sprite.GetFrame(2)), (std::vector<int>{0, 0, 0, 0}));
}

TEST(Canvas, ShiftCutsOffWhatLeavesTheCanvas)
{
    TSHP sprite = MakeSprite(1, false);
    const TSHP original = sprite;
    // Frame 0 is 3 x 2 at the top left corner. Moved by 6,-1 it loses its top row and its last
    // column, leaving two pixels at 6,0 and 7,0.
    ShiftFrames(sprite, {0, 0}, 6, -1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(sprite.GetPixelIndex(0, x, y), original.GetPixelIndex(0, x - 6, y + 1)) << x << "," << y;
    // This shift pushes the rest past the right edge. A frame with nothing left ends with a box of
    // zeros, not one lying outside the canvas.
    ShiftFrames(sprite, {0, 0}, 9, 0);
    EXPECT_EQ(BoxOf(sprite.GetFrame(0)), (std::vector<int>{0, 0, 0, 0}));
}

// ---------------------------------------------------------------------------
// OKLab and the palette mapping.

TEST(OKLab, MatchesThePublishedValues)
{
    struct TCase {
        TRGB Colour;
        double L, A, B;
    };
    for (const TCase &c : {TCase{RGBTriple(255, 255, 255), 1.0, 0.0, 0.0}, TCase{RGBTriple(0, 0, 0), 0.0, 0.0, 0.0},
                           TCase{RGBTriple(255, 0, 0), 0.627955, 0.224863, 0.125846},
                           TCase{RGBTriple(0, 255, 0), 0.866440, -0.233888, 0.179498},
                           TCase{RGBTriple(0, 0, 255), 0.452014, -0.032457, -0.311528}}) {
        // The expected numbers are rounded to six decimals, so the tolerance can't be much tighter
        // than one unit of the last place.
        const TOKLab lab = ToOKLab(c.Colour);
        EXPECT_NEAR(lab.L, c.L, 1e-6);
        EXPECT_NEAR(lab.A, c.A, 1e-6);
        EXPECT_NEAR(lab.B, c.B, 1e-6);
    }
    // Grey 40 lies nearer to grey 90 than to black in OKLab (0.03639 against
    // 0.07664, squared), though nearer to black in sRGB values.
    EXPECT_NEAR(OKLabDistance2(RGBTriple(40, 40, 40), RGBTriple(0, 0, 0)), 0.0766449, 1e-6);
    // In sRGB steps the grey is 40 away from black and 50 from grey 90, so a mapping on plain RGB
    // distance would choose the other target.
    EXPECT_NEAR(OKLabDistance2(RGBTriple(40, 40, 40), RGBTriple(90, 90, 90)), 0.0363869, 1e-6);
}

// A hand-computed RA1 to RA1 case: a target palette of white but for black
// at 5, grey 90 at 6 and 7, and red at 9.
TEST(MapPalette, HandComputedCase)
{
    TPalette from{}, to{};
    to.fill(RGBTriple(255, 255, 255));
    to[5] = RGBTriple(0, 0, 0);
    to[6] = to[7] = RGBTriple(90, 90, 90);
    to[9] = RGBTriple(200, 0, 0);
    // Copying first gives every index left alone below an exact match at its own position, so only
    // the changed entries can move or add to the error.
    from = to;
    from[1] = RGBTriple(40, 40, 40);      // nearer to grey 90 than to black in OKLab
    from[8] = RGBTriple(90, 90, 90);      // ties 6 and 7, neither itself: the lower
    from[9] = RGBTriple(250, 250, 250);   // every white ties: the lowest ordinary index
    from[4] = RGBTriple(255, 0, 0);       // shadow: by position whatever its colour
    from[85] = RGBTriple(0, 0, 0);        // side colour: by position
    from[100] = RGBTriple(255, 255, 255); // ties every white, itself among them

    TRepaletteReport report = MapPalette(from, RA1, to, RA1);
    // Index 9 goes to 1 because 0 is transparent and not open to nearest colours, which makes 1
    // the lowest white. Index 100 is the same white as 1 but stays, since an exact match at its
    // own index wins a tie.
    const std::vector<std::pair<int, int>> expected{{0, 0}, {1, 6}, {4, 4}, {5, 5},   {6, 6},
                                                    {7, 7}, {8, 6}, {9, 1}, {85, 85}, {100, 100}};
    for (const auto &[i, j] : expected)
        EXPECT_EQ(report.Map[static_cast<size_t>(i)], j) << "index " << i;
    EXPECT_EQ(report.Rule[4], TMapRule::Position);
    EXPECT_EQ(report.Rule[1], TMapRule::Nearest);
    // Only colours matched by nearness count. Index 85 turns from black to white by position, a
    // far larger change than that of index 1, and yet doesn't show up here.
    EXPECT_NEAR(report.LargestError, std::sqrt(0.0363869), 1e-6);
    EXPECT_EQ(report.LargestErrorIndex, 1);
    // 1 and 8 went to 6 besides 6 itself; 9 went to 1, which went elsewhere.
    ASSERT_EQ(report.Merged.size(), 1u);
    EXPECT_EQ(report.Merged[0].Target, 6);
    EXPECT_EQ(report.Merged[0].Sources, (std::vector<uint8_t>{1, 6, 8}));
    // Index 9 is missing because 250 is very close to white, and 4 and 85 because they are mapped
    // by position.
    EXPECT_EQ(report.PoorMatches, (std::vector<uint8_t>{1}));

    // Keeping 6 keeps others off it: 1 and 8 go to 7.
    report = MapPalette(from, RA1, to, RA1, std::vector<int>{6});
    EXPECT_EQ(report.Map[6], 6);
    EXPECT_EQ(report.Rule[6], TMapRule::Kept);
    // Index 7 holds the same grey as 6, so it's the next best target once 6 is closed to others.
    EXPECT_EQ(report.Map[1], 7);
    EXPECT_EQ(report.Map[8], 7);
}

// Target is read only for rows with the Position rule. The others carry a 0 that isn't checked;
// the test looks at the class of the index they land on instead.
struct TClassCase {
    TGame From, To;
    int Index;
    TMapRule Rule;
    int Target; // for a mapping by position
};

class ClassRules : public testing::TestWithParam<TClassCase> {};

TEST_P(ClassRules, MapByTheTable)
{
    const TClassCase &c = GetParam();
    TPalette palette{};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = RGBTriple(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7));
    // The same palette stands on both sides and its colours are all distinct, red being the index
    // itself. Differences in the rule therefore come from the games' classes and not from the
    // colours.
    const TRepaletteReport report = MapPalette(palette, c.From, palette, c.To);
    const auto at = static_cast<size_t>(c.Index);
    EXPECT_EQ(report.Rule[at], c.Rule);
    if (c.Rule == TMapRule::Position)
        EXPECT_EQ(report.Map[at], c.Target);
    else if (c.Rule == TMapRule::NearestInClass)
        EXPECT_EQ(IndexClassOf(c.To, report.Map[at]), TIndexClass::Unlit);
    else
        EXPECT_EQ(IndexClassOf(c.To, report.Map[at]), TIndexClass::Ordinary);
}

// Side colours keep their place within the range: 85 is the sixth of 80 to 95 and becomes 21, the
// sixth of 16 to 31. A class the target game lacks falls back to the nearest ordinary colour, as
// with 4 from TD to TS or 240 from TS to TD.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassRules,
    testing::Values(TClassCase{TD, RA1, 176, TMapRule::Position, 80}, TClassCase{TD, RA1, 191, TMapRule::Position, 95},
                    TClassCase{RA1, TS, 85, TMapRule::Position, 21}, TClassCase{TS, TD, 31, TMapRule::Position, 191},
                    TClassCase{TD, RA1, 4, TMapRule::Position, 4}, TClassCase{TD, TS, 4, TMapRule::Nearest, 0},
                    TClassCase{TS, RA2, 240, TMapRule::NearestInClass, 0},
                    TClassCase{TS, TD, 240, TMapRule::Nearest, 0}, TClassCase{TD, TD, 33, TMapRule::Position, 33},
                    TClassCase{TD, RA1, 33, TMapRule::Nearest, 0}, TClassCase{RA2, TD, 0, TMapRule::Position, 0},
                    TClassCase{TS, TD, 80, TMapRule::Nearest, 0}));

TEST(MapPalette, APaletteToItselfChangesNothingEvenWhereColoursRepeat)
{
    // Each colour fills four neighbouring indices, for example 4 to 7. If ties went to the lowest
    // index, 5 to 7 would collapse onto 4, so this holds the rule that an index prefers itself.
    TPalette palette{};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = RGBTriple(static_cast<uint8_t>(i / 4 * 4), 0, static_cast<uint8_t>(i / 8));
    for (const TGame game : {TD, RA1, TS, RA2}) {
        const TRepaletteReport report = MapPalette(palette, game, palette, game);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(report.Map[static_cast<size_t>(i)], i) << GameShortName(game) << " " << i;
        // An exact comparison works here because every index maps to an identical colour, whose
        // distance is zero without rounding.
        EXPECT_EQ(report.LargestError, 0.0);
    }
}

TEST(RepaletteSprite, MapsEveryPixelButTheShadowFramesAndTakesTheTarget)
{
    // With four frames, frame 2 is the shadow of frame 0. Both get the value 40 below, so the test
    // can show that one is remapped and the other is not.
    TSHP sprite = MakeSprite(4, true);
    sprite.EmbeddedPalette = true;
    TPalette to = sprite.Palette;
    std::swap(to[40], to[41]); // the frames' colours at 40 and 41 trade places
    sprite.GetFrame(0).Pixels[1] = 40;
    sprite.GetFrame(2).Pixels[1] = 40; // a shadow frame
    const TSHP original = sprite;
    const TRepaletteReport report = RepaletteSprite(sprite, to, RA2);
    EXPECT_EQ(report.Map[40], 41);
    EXPECT_EQ(sprite.GetFrame(0).Pixels[1], 41);
    EXPECT_EQ(sprite.GetFrame(2).Pixels[1], 40);
    EXPECT_EQ(sprite.Palette, to);
    EXPECT_EQ(sprite.Game, RA2);
    EXPECT_TRUE(sprite.EmbeddedPalette);
    EXPECT_EQ(sprite.SpriteType, original.SpriteType);
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(BoxOf(sprite.GetFrame(f)), BoxOf(original.GetFrame(f)));
    // The report speaks of the used indices only.
    EXPECT_TRUE(report.Used[40]);
    // The pixels set by MakeSprite stay far below 250 in so small a sprite, and none is changed to
    // it.
    EXPECT_FALSE(report.Used[250]);
}

// The real TS and RA2 unit palettes of the data folder: classes by the table,
// every other index a nearest colour, and each palette onto itself unchanged.
TEST(RepaletteSprite, RealPalettePairOfTheDataFolder)
{
    const fs::path folder = fs::path(KORVANE_BIN_DIR) / "palette";
    TPalette ts{}, ra2{};
    ReadPaletteFile((folder / "TS" / "unittem.pal").string(), ts);
    ReadPaletteFile((folder / "RA2" / "unittem.pal").string(), ra2);
    ASSERT_NE(ts, ra2);
    const TRepaletteReport report = MapPalette(ts, TS, ra2, RA2);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const int j = report.Map[static_cast<size_t>(i)];
        const TIndexClass indexClass = IndexClassOf(TS, i);
        // These two classes keep their index whatever the colours are, so no distance is checked
        // for them. TS has no shadow index or cycling water, which leaves the unlit and the
        // ordinary colours for the search below.
        if (indexClass == TIndexClass::Transparent || indexClass == TIndexClass::SideColour) {
            EXPECT_EQ(j, i);
            continue;
        }
        EXPECT_EQ(IndexClassOf(RA2, j), indexClass);
        const double d = OKLabDistance2(ts[static_cast<size_t>(i)], ra2[static_cast<size_t>(j)]);
        // An exhaustive search over the target's class: no candidate may be closer than the chosen
        // one. Comparing distances instead of indices leaves ties open.
        for (int k = 0; k < 256; ++k) {
            if (IndexClassOf(RA2, k) == indexClass) {
                ASSERT_LE(d, OKLabDistance2(ts[static_cast<size_t>(i)], ra2[static_cast<size_t>(k)])) << k;
            }
        }
    }
    // The TS palette is mapped under RA2 as well. Onto itself a palette must stay put whatever its
    // colours, as long as both sides name the same game.
    for (const TPalette *palette : {&ts, &ra2}) {
        const TRepaletteReport same = MapPalette(*palette, RA2, *palette, RA2);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(same.Map[static_cast<size_t>(i)], i);
    }
}

// The TD palettes of the corpus, when it is there: the side colours and
// cycling water by position, TD to TD.
TEST(RepaletteSprite, RealPalettePairOfTheCorpus)
{
    const std::optional<std::string> corpus = CorpusDir();
    // The empty optional is tested first, so it is never dereferenced. GTEST_SKIP returns from the
    // test, so the palettes below are read only when the folder is there.
    if (!corpus || !fs::exists(fs::path(*corpus) / "cnc" / "snow.pal"))
        GTEST_SKIP() << "no corpus";
    TPalette snow{}, jungle{};
    ReadPaletteFile((fs::path(*corpus) / "cnc" / "snow.pal").string(), snow);
    ReadPaletteFile((fs::path(*corpus) / "cnc" / "jungle" / "jungle.pal").string(), jungle);
    const TRepaletteReport report = MapPalette(snow, TD, jungle, TD);
    for (int i = 0; i < 256; ++i) {
        const TIndexClass indexClass = IndexClassOf(TD, i);
        if (indexClass != TIndexClass::Ordinary)
            EXPECT_EQ(report.Map[static_cast<size_t>(i)], i) << i;
        else
            EXPECT_EQ(IndexClassOf(TD, report.Map[static_cast<size_t>(i)]), TIndexClass::Ordinary) << i;
    }
}

TEST(IndexClasses, TheTableShowsEveryClassInEveryGame)
{
    // The lines are searched as substrings, so their order and any heading are left open, but the
    // column spacing is fixed. The columns stand for TD, RA1, and TS with RA2.
    const std::string table = IndexClassTable();
    for (const char *line : {"transparent    0        0       0                to 0",
                             "shadow         4        4       (shadow frames)  4 to 4 between TD and RA1",
                             "side colour    176-191  80-95   16-31            position by position",
                             "unlit          -        -       240-254          nearest within the class",
                             "cycling water  32-38    -       -                position by position"})
        EXPECT_NE(table.find(line), std::string::npos) << line << "\n" << table;
}

TEST(PaletteUsage, PerFrameInTotalAndByClass)
{
    TSHP sprite;
    sprite.Game = TS;
    sprite.SpriteType = stAnimation;
    sprite.AddFrames(2, 4, 1);
    sprite.GetFrame(0).Pixels = {0, 16, 17, 240};
    sprite.GetFrame(1).Pixels = {5, 6, 7, 31};
    const TPaletteUsage usage = PaletteUsage(sprite);
    ASSERT_EQ(usage.Frames.size(), 2u);
    EXPECT_EQ(usage.Frames[1], (std::vector<uint8_t>{5, 6, 7, 31}));
    // The total is the sorted union of both frames, and neighbouring indices are written as a run:
    // 5, 6 and 7 become 5-7, while 31 stands alone.
    EXPECT_EQ(IndexRunsText(usage.Total), "0 5-7 16-17 31 240");
    // Ordinary indices get no entry of their own. TS has three special classes: transparent, side
    // colour and unlit, in that order here.
    ASSERT_EQ(usage.Classes.size(), 3u);
    EXPECT_EQ(usage.Classes[1].Class, TIndexClass::SideColour);
    EXPECT_EQ(usage.Classes[1].Indices, (std::vector<uint8_t>{16, 17, 31}));
    EXPECT_EQ(usage.Classes[2].Indices, (std::vector<uint8_t>{240}));
    // Seen as TD, the same pixels use no shadow, side colour or cycling water index, yet four
    // classes are listed. A class of the game appears even when nothing uses it.
    EXPECT_EQ(PaletteUsage(sprite, TD).Classes.size(), 4u);
}

// ---------------------------------------------------------------------------
// The comparison.

TEST(DiffSprites, ComparesPicturesNotBoxes)
{
    TSHP a = MakeSprite(3, false);
    TSHP b = a;
    ResizeCanvas(b, 8, 6); // the same canvas: nothing moves
    // Frame 1 is rewritten with a box of the whole canvas and the same pixel at every canvas
    // position, so box and stored pixels differ while the picture doesn't.
    SetFrameBox(b, 1, 0, 0, 8, 6, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            SetCanvasPixel(b, 1, x, y, a.GetPixelIndex(1, x, y));
    EXPECT_TRUE(DiffSprites(a, b).Equal());

    // The two changed pixels touch only at a corner, and the report gives the smallest rectangle
    // around both: 2 x 2 at 6,4.
    SetCanvasPixel(b, 1, 6, 4, 99);
    SetCanvasPixel(b, 1, 7, 5, 98);
    // Appending an element of the same vector is allowed by the standard even when the storage has
    // to grow.
    b.Frames.push_back(b.Frames.front());
    const TSpriteDifference difference = DiffSprites(a, b);
    EXPECT_FALSE(difference.Equal());
    EXPECT_EQ(DifferenceLines(difference),
              (std::vector<std::string>{"frames: 3 in A, 4 in B", "frame 1: 2 pixels differ in 2 x 2 at 6,4",
                                        "frame 3: only in B"}));
    // In the picture of frame 1, a differing pixel is opaque magenta and an equal one is fully
    // transparent.
    const TPNGImage image = DifferenceImage(a, b, 1);
    EXPECT_EQ(At(image, 7, 5), (TRGBA{255, 0, 255, 255}));
    EXPECT_EQ(At(image, 0, 5).A, 0);
}

TEST(DiffSprites, PaletteGameAndTypeCountWhenEmbedded)
{
    TSHP a = MakeSprite(1, false);
    TSHP b = a;
    b.Game = RA2;
    EXPECT_TRUE(DiffSprites(a, b).Equal()); // guesses of a loader, not the file's
    // An embedded palette makes both palette and game part of what is compared, even if only one
    // side has it.
    b.EmbeddedPalette = true;
    EXPECT_EQ(DifferenceLines(DiffSprites(a, b)),
              (std::vector<std::string>{"palette: embedded in B only", "game: TD in A, RA2 in B"}));
    a.EmbeddedPalette = true;
    a.Game = RA2;
    // With both palettes embedded the entries themselves are compared, and neighbours are joined
    // into runs. The games now agree, so their line disappears, while the wider canvas is reported
    // without any frame line, as the pictures haven't changed.
    b.Palette[3] = b.Palette[4] = b.Palette[9] = RGBTriple(1, 1, 1);
    b.Width = 9;
    EXPECT_EQ(DifferenceLines(DiffSprites(a, b)),
              (std::vector<std::string>{"canvas: 8 x 6 in A, 9 x 6 in B", "palette: entries 3-4 9 differ"}));
}

} // namespace
