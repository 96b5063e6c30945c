// SPDX-License-Identifier: MIT
// Every file of the shared corpus against the independent decoder's results.
#include "Load.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace korvane;

namespace {

// Loads the files listed in the corpus's expected.json and compares format, size, frame count,
// frame boxes and pixel hashes with the values recorded there. FormatName turns the loader's
// format into the word the list uses. Without a corpus folder the test is skipped, while a missing
// or broken list makes the parse throw and so fails it.
const char *FormatName(TFileFormat format)
{
    return format == ffTS ? "ts" : format == ffTD ? "td" : "none";
}

TEST(Corpus, EveryFileMatchesTheIndependentDecoder)
{
    const auto dir = CorpusDir();
    if (!dir)
        GTEST_SKIP() << "no corpus folder";
    std::ifstream in(*dir + "/expected.json");
    const nlohmann::json expected = nlohmann::json::parse(in);
    int checked = 0;
    for (const auto &entry : expected.at("files")) {
        const std::string file = entry.at("file");
        SCOPED_TRACE(file);
        TLoadResult loaded;
        ASSERT_NO_THROW(loaded = LoadFromFile(*dir + "/" + file));
        const TSHP &sprite = loaded.Sprite;
        EXPECT_EQ(FormatName(loaded.Format), entry.at("format").get<std::string>());
        EXPECT_EQ(sprite.Width, entry.at("width").get<int>());
        EXPECT_EQ(sprite.Height, entry.at("height").get<int>());
        // Has to stop on a mismatch: the loop below takes its range from the sprite and would ask
        // for boxes and hashes past the end of the lists.
        ASSERT_EQ(sprite.FrameCount(), entry.at("frames").get<int>());
        for (int i = 0; i < sprite.FrameCount(); ++i) {
            const TSHPFrame &f = sprite.GetFrame(i);
            const auto &box = entry.at("boxes").at(i);
            EXPECT_EQ((std::vector<int>{f.X, f.Y, f.Width, f.Height}), box.get<std::vector<int>>()) << "frame " << i;
            // The frame as a whole canvas; one without pixels is all zeros.
            const std::vector<uint8_t> pixels = sprite.CanvasPixels(i);
            EXPECT_EQ(Sha256Hex(pixels.data(), pixels.size()), entry.at("frame_sha256").at(i).get<std::string>())
                << "frame " << i;
        }
        ++checked;
    }
    // An empty list would otherwise pass without a single comparison.
    EXPECT_GT(checked, 0);
}

} // namespace
