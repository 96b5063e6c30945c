// SPDX-License-Identifier: MIT
#include "Repalette.h"

#include "Errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvane {

namespace {

using enum TIndexClass;

// What each class is called and how it maps, in the order of the table.
struct TClassInfo {
    const char *Name;
    const char *Maps;
    TIndexClass Class;
    // Mapping applies this rule only when the target game has the class too; otherwise the index
    // is matched against the ordinary indices.
    TMapRule Rule;
};
constexpr TClassInfo ClassInfos[] = {
    {"transparent", "to 0", Transparent, TMapRule::Position},
    {"shadow", "4 to 4 between TD and RA1", Shadow, TMapRule::Position},
    {"side colour", "position by position", SideColour, TMapRule::Position},
    {"unlit", "nearest within the class", Unlit, TMapRule::NearestInClass},
    {"cycling water", "position by position", CyclingWater, TMapRule::Position},
};

// The one table of the index classes, from the games' public documentation:
// the remap range that takes the player's colour, the shadow index of the
// TD/RA1 layout, the lights drawn without the map's lighting and the water
// colours the game cycles.
constexpr TClassIndices TDClasses[] = {
    {Transparent, 0, 0}, {Shadow, 4, 4}, {SideColour, 176, 191}, {CyclingWater, 32, 38}};
constexpr TClassIndices RA1Classes[] = {{Transparent, 0, 0}, {Shadow, 4, 4}, {SideColour, 80, 95}};
// A class mapped by position must span the same number of indices in each game that has it,
// because Mapping adds the offset without checking it against Last. The side colours are 16 long
// in all three tables. Ranges of one table must not overlap either, since lookups return the first
// hit.
constexpr TClassIndices TSClasses[] = {{Transparent, 0, 0}, {SideColour, 16, 31}, {Unlit, 240, 254}};

// Ordinary has no row in ClassInfos, as it is whatever no range covers, so it gets a static entry
// here. The returned reference therefore stays valid for the whole run.
const TClassInfo &InfoOf(TIndexClass indexClass)
{
    for (const TClassInfo &info : ClassInfos)
        if (info.Class == indexClass)
            return info;
    static const TClassInfo ordinary{"ordinary", "nearest colour", Ordinary, TMapRule::Nearest};
    return ordinary;
}

// Returns null when the game has no such class, for example Shadow in TS or CyclingWater in RA1.
// Callers rely on that to choose a fallback.
const TClassIndices *FindClass(TGame game, TIndexClass indexClass)
{
    for (const TClassIndices &range : GameIndexClasses(game))
        if (range.Class == indexClass)
            return &range;
    return nullptr;
}

// Undoes the sRGB transfer curve, giving linear light from 0 to 1. The matrix in ToOKLab expects
// linear values; feeding it raw bytes would distort every distance.
double Linear(uint8_t value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Square(double v)
{
    return v * v;
}

// The squared distance is enough to rank candidates and spares a square root for each comparison.
// Where an error is reported or held against PoorMatchDistance, the root is taken first.
double Distance2(const TOKLab &a, const TOKLab &b)
{
    return Square(a.L - b.L) + Square(a.A - b.A) + Square(a.B - b.B);
}

std::array<TOKLab, 256> PaletteOKLab(const TPalette &palette)
{
    std::array<TOKLab, 256> lab;
    for (size_t i = 0; i < palette.size(); ++i)
        lab[i] = ToOKLab(palette[i]);
    return lab;
}

// GameIndexClasses answers an unknown game with no classes at all, which would silently make every
// index ordinary, so the entry points reject such a value here.
void CheckGame(TGame game)
{
    if (ToIndex(game) >= GameCount)
        throw ESpriteError("The game " + std::to_string(ToIndex(game)) + " is out of range.");
}

// The nearest of candidates (ascending) to colour: the lowest index of the
// tied ones, or self when it is one of them.
int Nearest(const TOKLab &colour, int self, const std::vector<int> &candidates, const std::array<TOKLab, 256> &to)
{
    // candidates must not be empty; both callers throw before calling when there is nothing to
    // choose from.
    int best = candidates.front();
    double bestDistance = Distance2(colour, to[static_cast<size_t>(best)]);
    bool selfTied = best == self;
    for (size_t k = 1; k < candidates.size(); ++k) {
        const int j = candidates[k];
        const double d = Distance2(colour, to[static_cast<size_t>(j)]);
        if (d < bestDistance) {
            best = j;
            bestDistance = d;
            // A strictly nearer candidate cancels an earlier tie with self. With distances 0.2 at
            // index 3 and 0.1 at 7 and 9, self 9 returns 9, while self 5 returns 7.
            selfTied = j == self;
        } else if (d == bestDistance && j == self) {
            selfTied = true;
        }
    }
    return selfTied ? self : best;
}

std::string ClassTableRow(const std::string &name, const std::string &td, const std::string &ra1, const std::string &ts,
                          const std::string &maps)
{
    auto pad = [](std::string text, size_t width) {
        // Text as wide as its column or wider still gets two spaces after it, so neighbouring
        // columns never run together.
        text.resize(std::max(text.size() + 2, width), ' ');
        return text;
    };
    return pad(name, 15) + pad(td, 9) + pad(ra1, 8) + pad(ts, 17) + maps + "\n";
}

std::string ClassIndicesText(TGame game, TIndexClass indexClass)
{
    const TClassIndices *range = FindClass(game, indexClass);
    // TS and RA2 have no shadow index, so the table says where their shadows are instead; any
    // other absent class shows a dash.
    if (!range)
        return indexClass == Shadow && (game == TS || game == RA2) ? "(shadow frames)" : "-";
    return range->First == range->Last ? std::to_string(range->First)
                                       : std::to_string(range->First) + "-" + std::to_string(range->Last);
}

} // namespace

const char *IndexClassName(TIndexClass indexClass)
{
    return InfoOf(indexClass).Name;
}

std::span<const TClassIndices> GameIndexClasses(TGame game)
{
    switch (game) {
    case TD:
        return TDClasses;
    case RA1:
        return RA1Classes;
    case TS:
    case RA2:
        return TSClasses;
    }
    // Reached only by a value outside the four games.
    return {};
}

TIndexClass IndexClassOf(TGame game, int index)
{
    for (const TClassIndices &range : GameIndexClasses(game))
        if (index >= range.First && index <= range.Last)
            return range.Class;
    return Ordinary;
}

std::string IndexClassTable()
{
    std::string table = ClassTableRow("class", "TD", "RA1", "TS, RA2", "maps");
    // The TS column stands for RA2 as well, since both games share one range table.
    for (const TClassInfo &info : ClassInfos)
        table += ClassTableRow(info.Name, ClassIndicesText(TD, info.Class), ClassIndicesText(RA1, info.Class),
                               ClassIndicesText(TS, info.Class), info.Maps);
    return table;
}

// Converts to linear light, mixes the channels into three cone responses, takes their cube roots
// and combines those into lightness L and the two colour axes A and B. Plain Euclidean distance in
// this space follows perceived difference more closely than distance in RGB.
TOKLab ToOKLab(TRGB colour)
{
    const double r = Linear(colour.R), g = Linear(colour.G), b = Linear(colour.B);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double OKLabDistance2(TRGB a, TRGB b)
{
    return Distance2(ToOKLab(a), ToOKLab(b));
}

namespace {

// Fills the map for all 256 source indices, whether used or not, then builds the report from the
// used ones alone. A conflict with keep therefore throws even when the index concerned does not
// occur in the sprite. Kept indices come first, then classes by position, then nearest colours.
TRepaletteReport Mapping(const TPalette &from, TGame fromGame, const TPalette &to, TGame toGame,
                         std::span<const int> keep, const std::array<bool, 256> &used)
{
    CheckGame(fromGame);
    CheckGame(toGame);
    std::array<bool, 256> kept{};
    for (const int index : keep) {
        if (index < 0 || index > 255)
            throw ESpriteError("The index " + std::to_string(index) + " to keep is not one of 0 to 255.");
        kept[static_cast<size_t>(index)] = true;
    }
    // Kept indices are left out so that no nearest match lands on them. The list is ascending,
    // which Nearest needs to return the lowest of tied indices.
    std::vector<int> ordinary;
    for (int j = 0; j < 256; ++j)
        if (!kept[static_cast<size_t>(j)] && IndexClassOf(toGame, j) == Ordinary)
            ordinary.push_back(j);
    const std::array<TOKLab, 256> fromLab = PaletteOKLab(from), toLab = PaletteOKLab(to);

    TRepaletteReport report;
    report.Used = used;
    for (int i = 0; i < 256; ++i) {
        const auto at = static_cast<size_t>(i);
        if (kept[at]) {
            report.Map[at] = static_cast<uint8_t>(i);
            report.Rule[at] = TMapRule::Kept;
            continue;
        }
        const TIndexClass indexClass = IndexClassOf(fromGame, i);
        // Null both for an ordinary index and for a class the target game lacks. Water index 32
        // going from TD to RA1 thus ends up among the ordinary candidates.
        const TClassIndices *target = indexClass == Ordinary ? nullptr : FindClass(toGame, indexClass);
        const TClassInfo &info = InfoOf(indexClass);
        if (target && info.Rule == TMapRule::Position) {
            // The offset within the class is kept: side colour 180 of TD lies 4 past 176, so in
            // RA1 it becomes 80 + 4 = 84.
            const int j = target->First + (i - FindClass(fromGame, indexClass)->First);
            // Here i itself is not kept, so j is a different index. Going on would merge i with a
            // colour the caller wanted left alone.
            if (kept[static_cast<size_t>(j)])
                throw ESpriteError("The index " + std::to_string(j) + " is kept, but the " + info.Name +
                                   " class maps index " + std::to_string(i) + " onto it.");
            report.Map[at] = static_cast<uint8_t>(j);
            report.Rule[at] = TMapRule::Position;
            continue;
        }
        std::vector<int> candidates;
        if (target) {
            for (int j = target->First; j <= target->Last; ++j)
                if (!kept[static_cast<size_t>(j)])
                    candidates.push_back(j);
            report.Rule[at] = TMapRule::NearestInClass;
        } else {
            candidates = ordinary;
            report.Rule[at] = TMapRule::Nearest;
        }
        if (candidates.empty())
            throw ESpriteError(std::string("Every index of the target palette that index ") + std::to_string(i) +
                               " could map onto is kept.");
        // Passing i as self makes an index stay where it is when its own place is among the
        // equally near candidates. Mapping a palette onto itself for the same game thus changes
        // nothing, even when it holds the same colour twice.
        report.Map[at] = static_cast<uint8_t>(Nearest(fromLab[at], i, candidates, toLab));
    }

    // What the used indices came to.
    std::array<std::vector<uint8_t>, 256> sources;
    for (int i = 0; i < 256; ++i) {
        const auto at = static_cast<size_t>(i);
        if (!used[at])
            continue;
        // Recorded before the rule is looked at, so merges also count indices that were kept or
        // mapped by position.
        sources[report.Map[at]].push_back(static_cast<uint8_t>(i));
        // Kept and positional mappings are intended whatever the colours look like, so they do not
        // count as colour errors.
        if (report.Rule[at] != TMapRule::Nearest && report.Rule[at] != TMapRule::NearestInClass)
            continue;
        const double error = std::sqrt(Distance2(fromLab[at], toLab[report.Map[at]]));
        if (error > report.LargestError) {
            report.LargestError = error;
            report.LargestErrorIndex = i;
        }
        // A match confined to its class can set the largest error but is not listed as poor.
        if (report.Rule[at] == TMapRule::Nearest && error > PoorMatchDistance)
            report.PoorMatches.push_back(static_cast<uint8_t>(i));
    }
    // Targets come out ascending, and so do the sources of each, because the loop above visited i
    // in order. IndexRunsText depends on that order.
    for (size_t j = 0; j < sources.size(); ++j)
        if (sources[j].size() > 1)
            report.Merged.push_back({static_cast<uint8_t>(j), sources[j]});
    return report;
}

} // namespace

TRepaletteReport MapPalette(const TPalette &from, TGame fromGame, const TPalette &to, TGame toGame,
                            std::span<const int> keep)
{
    // Without a sprite to look at, every index counts as used, so the report covers the whole
    // palette.
    std::array<bool, 256> all;
    all.fill(true);
    return Mapping(from, fromGame, to, toGame, keep, all);
}

// Collects the used indices, maps them and only then rewrites pixels. Mapping does all the
// throwing before the first write, so a rejected game or keep list leaves the sprite unchanged.
// Shadow frames are skipped in both loops: their pixels neither count as used nor get remapped.
TRepaletteReport RepaletteSprite(TSHP &sprite, const TPalette &to, TGame toGame, std::span<const int> keep)
{
    std::array<uint8_t, 256> flags{};
    for (int f = 0; f < sprite.FrameCount(); ++f)
        if (!sprite.IsShadowFrame(f))
            sprite.MarkUsedColours(f, flags.data());
    std::array<bool, 256> used{};
    for (size_t i = 0; i < used.size(); ++i)
        used[i] = flags[i] != 0;
    TRepaletteReport report = Mapping(sprite.Palette, sprite.Game, to, toGame, keep, used);
    // Whatever a box does not store is 0, which always maps to 0.
    for (int f = 0; f < sprite.FrameCount(); ++f)
        if (!sprite.IsShadowFrame(f))
            for (uint8_t &pixel : sprite.GetFrame(f).Pixels)
                pixel = report.Map[pixel];
    // Palette and Game are replaced last, since Mapping needs the old ones as its source.
    sprite.Palette = to;
    sprite.Game = toGame;
    return report;
}

// Sorts the target indices into two ascending lists: ordinary ones, open to any match, and class
// colours, open to exact matches only. Starting at 1 and skipping Shadow keeps a picture's colours
// from turning into transparency or shadow.
TTrueColourMapper::TTrueColourMapper(const TPalette &to, TGame toGame) : m_palette(to), m_lab(PaletteOKLab(to))
{
    CheckGame(toGame);
    for (int j = 1; j < 256; ++j) {
        const TIndexClass indexClass = IndexClassOf(toGame, j);
        if (indexClass == Ordinary)
            m_ordinary.push_back(j);
        else if (indexClass != Transparent && indexClass != Shadow)
            m_classColours.push_back(j);
    }
    if (m_ordinary.empty())
        throw ESpriteError("The palette has no ordinary index to map colours onto.");
}

uint8_t TTrueColourMapper::Map(TRGB colour, TTrueColourReport &report)
{
    // Each distinct colour is searched for once; later pixels of that colour reuse the cached
    // result. The cache belongs to the mapper and not to the report, so Colours counts only
    // colours this mapper had not met before.
    const auto [it, added] = m_cache.try_emplace(RGBToColour(colour));
    TMapped &mapped = it->second;
    if (added) {
        const auto exactIn = [&](const std::vector<int> &indices) {
            for (const int j : indices)
                if (m_palette[size_t(j)] == colour) {
                    mapped = {static_cast<uint8_t>(j), true, 0};
                    return true;
                }
            return false;
        };
        // Ordinary indices are tried first, so a colour present in both lists avoids side colours,
        // lights and cycling water. Without an exact hit only ordinary indices compete.
        if (!exactIn(m_ordinary) && !exactIn(m_classColours)) {
            const TOKLab lab = ToOKLab(colour);
            // No candidate is -1, so ties go to the lowest index.
            const int j = Nearest(lab, -1, m_ordinary, m_lab);
            mapped = {static_cast<uint8_t>(j), false, std::sqrt(Distance2(lab, m_lab[size_t(j)]))};
        }
        ++report.Colours;
    }
    // The counters below run on every call, cached or not, so they count pixels rather than
    // colours.
    if (mapped.Exact) {
        ++report.ExactPixels;
    } else {
        ++report.NearestPixels;
        if (mapped.Error > report.LargestError) {
            report.LargestError = mapped.Error;
            report.LargestErrorColour = colour;
            report.LargestErrorIndex = mapped.Index;
        }
        if (mapped.Error > PoorMatchDistance)
            ++report.PoorPixels;
    }
    return mapped.Index;
}

TPaletteUsage PaletteUsage(const TSHP &sprite)
{
    return PaletteUsage(sprite, sprite.Game);
}

// Groups the used indices by the classes of the game given, which may differ from the sprite's
// own.
TPaletteUsage PaletteUsage(const TSHP &sprite, TGame game)
{
    auto indicesOf = [](const std::array<uint8_t, 256> &flags) {
        std::vector<uint8_t> indices;
        for (size_t i = 0; i < flags.size(); ++i)
            if (flags[i])
                indices.push_back(static_cast<uint8_t>(i));
        return indices;
    };
    TPaletteUsage usage;
    for (int f = 0; f < sprite.FrameCount(); ++f)
        usage.Frames.push_back(indicesOf(sprite.UsedColours(f)));
    usage.Total = indicesOf(sprite.UsedColours(-1));
    for (const TClassIndices &range : GameIndexClasses(game)) {
        // Each class of the game gets an entry, even when the sprite uses none of its indices.
        // Ordinary indices appear only in Total.
        TPaletteUsage::TClassUse &use = usage.Classes.emplace_back();
        use.Class = range.Class;
        for (const uint8_t index : usage.Total)
            if (index >= range.First && index <= range.Last)
                use.Indices.push_back(index);
    }
    return usage;
}

// Expects ascending indices and joins neighbours into runs: 1, 2, 3, 7 becomes "1-3 7". An empty
// list gives an empty text.
std::string IndexRunsText(std::span<const uint8_t> indices)
{
    std::string text;
    for (size_t k = 0; k < indices.size();) {
        size_t end = k + 1;
        // The sum is computed as int, so 255 + 1 is 256 and does not wrap round to match index 0.
        while (end < indices.size() && indices[end] == indices[end - 1] + 1)
            ++end;
        text += (text.empty() ? "" : " ") + std::to_string(indices[k]);
        if (end - k > 1)
            text += "-" + std::to_string(indices[end - 1]);
        k = end;
    }
    return text;
}

// The first line is always present; the others appear only when there is something to tell. Unused
// indices are left out of both counts, although Map has entries for them.
std::vector<std::string> RepaletteReportLines(const TRepaletteReport &report)
{
    int used = 0, changed = 0;
    for (size_t i = 0; i < report.Map.size(); ++i)
        if (report.Used[i]) {
            ++used;
            changed += report.Map[i] != i ? 1 : 0;
        }
    std::vector<std::string> lines;
    lines.push_back("changed: " + std::to_string(changed) + " of " + std::to_string(used) + " indices used");
    for (const TRepaletteReport::TMerge &merge : report.Merged)
        lines.push_back("merged: " + IndexRunsText(merge.Sources) + " -> " + std::to_string(merge.Target));
    // A negative index means no nearest match had an error above the starting value, and it must
    // not be used to look into Map.
    if (report.LargestErrorIndex >= 0) {
        char error[32];
        std::snprintf(error, sizeof error, "%.4f", report.LargestError);
        lines.push_back("largest error: " + std::string(error) + " at index " +
                        std::to_string(report.LargestErrorIndex) + " -> " +
                        std::to_string(report.Map[static_cast<size_t>(report.LargestErrorIndex)]));
    }
    if (!report.PoorMatches.empty())
        lines.push_back("no close match: " + IndexRunsText(report.PoorMatches));
    return lines;
}

} // namespace korvane
