// SPDX-License-Identifier: MIT
#include "Samples.h"

#include "Paint.h"
#include "Palettes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane::datagen {

namespace {

// Draws the sample sprites procedurally: functions such as Tank or Silo build a TModel, and each
// sprite function draws models, hashes or noise into one canvas per frame. TS/RA2 sprites that
// have shadows keep them in separate canvases, appended after all the pictures, whereas TD/RA1
// sprites have the shadow painted into the picture first. NewSprite turns the canvases into a
// TSHP, and TSLayout or TDLayout attaches the file name and storage details. Colours go through
// RampIndex or a TMaterial, so the same model can be drawn in different games' palettes.
// MakeSampleSprites gathers the results, and ExtraBlock serialises the palette of a sprite that
// brings its own.
constexpr double Pi = std::numbers::pi;

// Angle in radians of step f in a full turn of equal steps: f = 8 of 32 gives Pi / 2.
double Facing(int f, int facings)
{
    return 2 * Pi * f / facings;
}

// Puts the canvases into a new sprite. TS/RA2 sprites get frame boxes
// cropped to their content, as the TS/RA2 writer stores only the box.
std::unique_ptr<TSHP> NewSprite(const std::vector<TCanvas> &frames, bool cropBoxes)
{
    auto sprite = std::make_unique<TSHP>();
    // The first canvas sets the size for the whole sprite, so the list must not be empty and its
    // canvases should share one size.
    sprite->AddFrames(static_cast<int>(frames.size()), frames[0].Width(), frames[0].Height());
    for (size_t i = 0; i < frames.size(); ++i)
        sprite->SetCanvasPixels(static_cast<int>(i), frames[i].Pixels(), !cropBoxes);
    return sprite;
}

// A TS/RA2 sprite with shadows: the frames, then one shadow frame each.
std::unique_ptr<TSHP> WithShadowFrames(const std::vector<TCanvas> &frames, const std::vector<TCanvas> &shadows)
{
    // Picture i finds its shadow at i + frames.size(): with 32 facings, picture 5 pairs with frame
    // 37. Both lists must therefore have the same length and order.
    std::vector<TCanvas> all = frames;
    all.insert(all.end(), shadows.begin(), shadows.end());
    return NewSprite(all, true);
}

TSampleSprite TSLayout(std::string file, std::unique_ptr<TSHP> sprite)
{
    TSampleSprite s;
    s.File = std::move(file);
    s.Sprite = std::move(sprite);
    return s;
}

// Formats needs one entry per sprite frame, in frame order.
TSampleSprite TDLayout(std::string file, std::unique_ptr<TSHP> sprite, std::vector<TTDFrameFormat> formats)
{
    TSampleSprite s = TSLayout(std::move(file), std::move(sprite));
    s.TDLayout = true;
    s.Formats = std::move(formats);
    return s;
}

// ---------------------------------------------------------------------------
// Models

const TMaterial Remap{rpRemap, 0};
const TMaterial Track{rpMetal, 4};
const TMaterial Steel{rpMetal, 0};
const TMaterial Concrete{rpGrey, 2};

// The barrel points towards negative y, which is the front at facing 0. The turret keeps its place
// above the hull even when built alone, so a turned turret lines up with the one on a tank turned
// by the same angle.
TModel TankTurret()
{
    TModel m;
    m.Prism({0, 3, 8.5}, 6, 4, 8, Remap, Pi / 8);
    m.Box({0, -8, 10.5}, {2, 15, 2}, Steel);
    m.Prism({1.5, 5, 12.5}, 1.8, 1, 6, TMaterial{rpGrey, 1});
    return m;
}

TModel TankHull()
{
    TModel m;
    m.Box({-7.5, 0, 3}, {5, 30, 6}, Track);
    m.Box({7.5, 0, 3}, {5, 30, 6}, Track);
    m.Box({0, 1, 5.5}, {11, 26, 5}, Remap);
    m.Box({0, -12.5, 4.5}, {11, 3, 3}, TMaterial{rpRemap, 3});
    return m;
}

TModel Tank()
{
    TModel m = TankHull();
    m.Add(TankTurret());
    return m;
}

// Blinking lamps of a building are fixed palette entries.
TMaterial Lamp(TLight light)
{
    return TMaterial{rpGrey, 0, LightIndex(light)};
}

TModel Depot(bool lampOn, bool damaged)
{
    // Damage adds 3 to the shade of the worn materials, so wall, floor and trim change together.
    const int wear = damaged ? 3 : 0;
    TModel m;
    m.Box({0, 0, 1}, {56, 44, 2}, TMaterial{rpGrey, 2 + wear});
    m.Box({-6, 2, 9}, {34, 30, 14}, TMaterial{rpSand, wear});
    // The band is 0.8 wider and deeper than the walls, which keeps its sides from coinciding with
    // theirs.
    m.Box({-6, 2, 14}, {34.8, 30.8, 3}, TMaterial{rpRemap, wear});
    if (!damaged)
        m.Roof({-6, 2, 16}, 36, 32, 8, TMaterial{rpBrick, 0});
    else
        m.Roof({-10, 0, 16}, 26, 26, 5, TMaterial{rpBrick, 4});
    m.Box({-6, 17.5, 6}, {16, 1, 9}, TMaterial{rpMetal, 4 + wear});
    m.Box({16, -8, 12}, {10, 10, 20}, TMaterial{rpMetal, wear});
    // Lit lamps use a fixed light entry, unlit ones an ordinary ramp material. This lamp follows
    // lampOn alone, while the small windows below also need an undamaged building.
    m.Box({16, -8, 23}, {4, 4, 2}, lampOn ? Lamp(lgRed) : TMaterial{rpMetal, 8});
    m.Prism({-16, -6, 16}, 2.5, damaged ? 5 : 10, 8, TMaterial{rpGrey, wear});
    for (int k = 0; k < 3; ++k)
        m.Box({-20.0 + k * 6, 17.2, 12}, {3, 0.6, 2}, lampOn && !damaged ? Lamp(lgGlow) : TMaterial{rpBlue, 8});
    // Turned as a whole at the end, so the parts above can be placed along plain x and y axes.
    return m.Turned(Pi / 4);
}

// Only the lamp depends on the argument, so frames made with different lights show the same
// building.
TModel Silo(TLight light)
{
    TModel m;
    m.Box({0, 0, 1}, {40, 40, 2}, TMaterial{rpTerrainA, 2});
    m.Prism({0, 0, 2}, 11, 16, 12, Steel);
    m.Prism({0, 0, 9}, 11.5, 3, 12, Remap);
    m.Cone({0, 0, 18}, 11, 6, 12, TMaterial{rpGrey, 0});
    m.Box({0, 0, 25}, {3, 3, 2}, Lamp(light));
    m.Box({9, 9, 4}, {6, 6, 4}, TMaterial{rpMetal, 3});
    return m.Turned(Pi / 4);
}

// Only the dish turns with dishAngle; the building and mast stay put from frame to frame.
TModel Radar(double dishAngle, bool damaged)
{
    const int wear = damaged ? 3 : 0;
    TModel m;
    m.Box({0, 0, 1}, {36, 32, 2}, TMaterial{rpGrey, 2 + wear});
    m.Box({0, 3, 7}, {30, 22, 10}, TMaterial{rpSand, wear});
    m.Box({0, 3, 8}, {30.6, 22.6, 3}, TMaterial{rpRemap, wear});
    m.Box({-10, 8, 13}, {6, 6, 2}, TMaterial{rpRemap, wear});
    m.Prism({0, -2, 12}, 1.5, 9, 6, Steel);
    // The dish: a shallow cone turned on its side, its rim towards where it
    // looks, with the feed horn in front.
    TModel dish;
    dish.Cone({0, 0, 0}, 9, 3.5, 12, TMaterial{rpGrey, wear});
    // Tilted before the horn is added, so the tilt affects the cone alone. The later turn takes
    // dish and horn round together.
    dish = dish.Tilted(-1.2);
    dish.Box({0, -3, 0}, {1.2, 6, 1.2}, TMaterial{rpMetal, 2});
    m.Add(dish.Turned(dishAngle, {0, -2, damaged ? 20.0 : 22.0}));
    return m;
}

TModel PowerPlant()
{
    TModel m;
    m.Box({0, 0, 1}, {40, 30, 2}, Concrete);
    m.Box({-4, 3, 8}, {26, 20, 12}, TMaterial{rpSand, 0});
    m.Box({-4, 3, 13}, {26.6, 20.6, 2}, Remap);
    m.Prism({12, -4, 2}, 5, 20, 10, Steel);
    m.Prism({12, 6, 2}, 4, 16, 10, Steel);
    m.Box({-4, 13.4, 5}, {8, 0.8, 6}, Lamp(lgGlow));
    return m;
}

TModel Pine(bool burnt)
{
    TModel m;
    m.Prism({0, 0, 0}, 1.6, 8, 6, TMaterial{rpBrown, burnt ? 5 : 0});
    const TMaterial needles = burnt ? TMaterial{rpGrey, 6} : TMaterial{rpGrass, 1};
    // Burnt trees shrink the cones' widths to 0.7 but keep their heights, leaving a thin tree as
    // tall as the healthy one.
    const double scale = burnt ? 0.7 : 1.0;
    m.Cone({0, 0, 5}, 7 * scale, 14, 8, needles, 0.3);
    m.Cone({0, 0, 12}, 5.5 * scale, 13, 8, needles, 0.7);
    // The top takes the theater's ground colour: snow in winter, grass in
    // the temperate theater.
    m.Cone({0, 0, 19}, 4 * scale, 13, 8, burnt ? needles : TMaterial{rpTerrainA, 0}, 0.1);
    return m;
}

// TSLamp centres its glow on the bulb built here, from z 26 up to the cap at 29. Moving the bulb
// means changing the point used there too.
TModel StreetLamp()
{
    TModel m;
    m.Prism({0, 0, 0}, 2.5, 2, 8, Concrete);
    m.Prism({0, 0, 2}, 1.2, 28, 6, Steel);
    m.Box({0, 3, 29.5}, {2, 7, 1.5}, Steel);
    m.Prism({0, 6, 26}, 2.2, 3, 8, Lamp(lgGlow));
    m.Cone({0, 6, 29}, 3, 2.5, 8, Steel);
    return m;
}

// ---------------------------------------------------------------------------
// Sprites

TSampleSprite TSTank()
{
    constexpr int facings = 32;
    std::vector<TCanvas> frames, shadows;
    const TView view{32, 30, 1.0};
    for (int f = 0; f < facings; ++f) {
        // Picture and shadow are drawn from the same turned model through the same view, so the
        // two frames line up.
        const TModel tank = Tank().Turned(Facing(f, facings));
        TCanvas c(64, 56), s(64, 56);
        c.DrawModel(tank, view, TS);
        s.DrawShadow(tank, view, ixTSShadow, false);
        frames.push_back(std::move(c));
        shadows.push_back(std::move(s));
    }
    return TSLayout("ts-tank.shp", WithShadowFrames(frames, shadows));
}

TSampleSprite TDTank()
{
    // The hull (with its turret) in 32 facings, then the turret alone.
    constexpr int facings = 32;
    std::vector<TCanvas> frames;
    const TView view{24, 21, 0.75};
    // Frame number is part * 32 + f: frames 0 to 31 show the whole tank, 32 to 63 the turret alone
    // at the same facings.
    for (int part = 0; part < 2; ++part)
        for (int f = 0; f < facings; ++f) {
            const TModel model = (part == 0 ? Tank() : TankTurret()).Turned(Facing(f, facings));
            TCanvas c(48, 40);
            // The shadow goes down first so that the model covers it where they overlap; this
            // layout has no separate shadow frames.
            c.DrawShadow(model, view, ixTDShadow, false);
            c.DrawModel(model, view, TD);
            frames.push_back(std::move(c));
        }
    // A key frame every eight frames; deltas against it and against the
    // previous frame in between.
    std::vector<TTDFrameFormat> formats;
    // Within each group of eight, frame 0 is the key, frames 1 and 2 are deltas against it and 3
    // to 7 against the previous frame. As 32 is a multiple of 8, the turret-only part starts on a
    // key frame.
    for (size_t i = 0; i < frames.size(); ++i)
        formats.push_back(i % 8 == 0 ? tdKey : i % 8 <= 2 ? tdDeltaKey : tdDeltaPrevious);
    return TDLayout("td-tank.shp", NewSprite(frames, false), formats);
}

TSampleSprite RA1Radar()
{
    // Eight turns of the dish, then the same damaged.
    std::vector<TCanvas> frames;
    const TView view{24, 27, 1.0};
    // Frames 0 to 7 are intact and 8 to 15 damaged, so each state starts on a key frame in the
    // format list below.
    for (int damaged = 0; damaged < 2; ++damaged)
        for (int f = 0; f < 8; ++f) {
            const TModel model = Radar(Facing(f, 8), damaged != 0);
            TCanvas c(48, 48);
            c.DrawShadow(model, view, ixTDShadow, false);
            c.DrawModel(model, view, RA1);
            if (damaged) {
                // Scorch marks and embers.
                for (int y = 0; y < c.Height(); ++y)
                    for (int x = 0; x < c.Width(); ++x) {
                        // Halving the coordinates gives each 2 by 2 block one hash value. The
                        // frame number takes no part, so the marks stay in place while the dish
                        // turns. Entries up to 16 are left alone, which keeps background 0 and
                        // shadow 4 unmarked. Values below 0.03 become embers whose shade f % 4 + 1
                        // runs through 1 to 4 (f = 5 gives 2); the others up to 0.10 become dark
                        // brown scorch.
                        const double h = HashUnit(x / 2, y / 2, 77);
                        if (c.Get(x, y) > 16 && h < 0.10)
                            c.Set(x, y, RampIndex(RA1, h < 0.03 ? rpBrick : rpBrown, h < 0.03 ? f % 4 + 1 : 13));
                    }
            }
            frames.push_back(std::move(c));
        }
    std::vector<TTDFrameFormat> formats;
    for (size_t i = 0; i < frames.size(); ++i)
        formats.push_back(i % 8 == 0 ? tdKey : i % 2 == 1 ? tdDeltaPrevious : tdDeltaKey);
    return TDLayout("ra1-radar.shp", NewSprite(frames, false), formats);
}

TSampleSprite RA2Depot()
{
    std::vector<TCanvas> frames, shadows;
    const TView view{50, 46, 1.0};
    // Frame 0 is intact with the lamp on, frame 1 intact with it off, frame 2 damaged and unlit.
    const bool lamp[3] = {true, false, false};
    for (int f = 0; f < 3; ++f) {
        const TModel model = Depot(lamp[f], f == 2);
        TCanvas c(100, 80), s(100, 80);
        c.DrawModel(model, view, RA2);
        if (f == 2) {
            // Flames licking out of the broken roof.
            c.FillEllipse(44, 26, 7, 5, [](double dx, double dy) {
                // The flame darkens away from its centre, and its lower half is three shades
                // darker: r = 0.5 gives shade 5 above the centre and 8 below it.
                const double r = std::sqrt(dx * dx + dy * dy);
                return RampIndex(RA2, rpFire, static_cast<int>(r * 10 + (dy < 0 ? 0 : 3)));
            });
        }
        s.DrawShadow(model, view, ixTSShadow, false);
        frames.push_back(std::move(c));
        shadows.push_back(std::move(s));
    }
    return TSLayout("ra2-depot.shp", WithShadowFrames(frames, shadows));
}

TSampleSprite RA2Silo()
{
    std::vector<TCanvas> frames, shadows;
    const TView view{36, 36, 1.0};
    const TLight lights[4] = {lgGreen, lgYellow, lgOrange, lgRed};
    for (TLight light : lights) {
        const TModel model = Silo(light);
        TCanvas c(72, 60), s(72, 60);
        c.DrawModel(model, view, RA2);
        s.DrawShadow(model, view, ixTSShadow, false);
        frames.push_back(std::move(c));
        shadows.push_back(std::move(s));
    }
    return TSLayout("ra2-silo.shp", WithShadowFrames(frames, shadows));
}

// A cameo: sky over ground, the picture, and a bevelled frame.
TCanvas CameoBackground(int w, int h, TGame game, TRamp sky, TRamp ground)
{
    TCanvas c(w, h);
    // A height of 48 puts the horizon at row 28. Sky shades then run from 1 at the top to 6 at row
    // 27, ground shades from 3 at row 28 to 7 at the bottom, before the speckle adds one.
    const int horizon = h * 3 / 5;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double n = HashUnit(x, y, 5);
            // Each branch divides by the height of its own band, and is entered only for a row
            // inside that band, so the divisor cannot be zero.
            if (y < horizon)
                c.Set(x, y, RampIndex(game, sky, 1 + y * 6 / horizon + (n < 0.15 ? 1 : 0)));
            else
                c.Set(x, y, RampIndex(game, ground, 3 + (y - horizon) * 5 / (h - horizon) + (n < 0.3 ? 1 : 0)));
        }
    return c;
}

void CameoFrame(TCanvas &c, TGame game, TRamp frame)
{
    const int w = c.Width(), h = c.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distance to the nearest border: 0 is the outer ring, 1 the inner one. Pixels further
            // in keep the picture, so the frame has to be drawn last to cover whatever reaches the
            // border.
            const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
            if (edge >= 2)
                continue;
            // Light falls from the top left: the left and top sides of a ring are lit, with shades
            // 1 and 3, the others dark, with 10 and 12. The two comparisons give the top right and
            // bottom left corners to the dark sides.
            const bool lit = x < w - 1 - edge && y < h - 1 - edge && (x == edge || y == edge);
            c.Set(x, y, RampIndex(game, frame, lit ? 1 + edge * 2 : 10 + edge * 2));
        }
}

TSampleSprite RA2Cameo()
{
    TCanvas c = CameoBackground(60, 48, RA2, rpTerrainA, rpTerrainB);
    const TModel tank = Tank().Turned(Facing(5, 32));
    const TView view{31, 27, 1.2};
    // A cameo has no shadow frame, so the shadow is painted straight into the picture, as a dark
    // shade of the ground ramp instead of the special shadow entry.
    c.DrawShadow(tank, view, RampIndex(RA2, rpTerrainB, 13), false);
    c.DrawModel(tank, view, RA2);
    CameoFrame(c, RA2, rpTerrainC);
    return TSLayout("ra2-cameo.shp", NewSprite({c}, true));
}

TSampleSprite TDCameo()
{
    TCanvas c = CameoBackground(64, 48, TD, rpBlue, rpGrass);
    const TModel plant = PowerPlant();
    const TView view{33, 30, 1.1};
    c.DrawShadow(plant, view, ixTDShadow, false);
    c.DrawModel(plant, view, TD);
    CameoFrame(c, TD, rpMetal);
    // The only frame has to be a key frame, as a delta needs another frame to build on.
    return TDLayout("td-cameo.shp", NewSprite({c}, false), {tdKey});
}

TSampleSprite TDPine()
{
    std::vector<TCanvas> frames;
    const TView view{11, 44, 1.45};
    for (int burnt = 0; burnt < 2; ++burnt) {
        const TModel tree = Pine(burnt != 0);
        TCanvas c(24, 48);
        c.DrawShadow(tree, view, ixTDShadow, false);
        c.DrawModel(tree, view, TD);
        frames.push_back(std::move(c));
    }
    // Frame 0 is the healthy tree; the burnt one is stored as its difference from that frame.
    return TDLayout("td-pine.win", NewSprite(frames, false), {tdKey, tdDeltaPrevious});
}

TSampleSprite TSLamp()
{
    const TModel lamp = StreetLamp();
    const TView view{14, 48, 1.5};
    TCanvas c(64, 72), s(64, 72);
    // The glow around the bulb: light entries, which no luminosity dims.
    double bx, by;
    // Middle of the StreetLamp bulb: y 6, and z halfway between 26 and 29.
    ProjectPoint({0, 6, 27.5}, view, bx, by);
    c.FillEllipse(bx, by, 10, 7, [](double dx, double dy) {
        // Uses the unnamed lights from offset 8 up: r = 0.6 gives entry 248 and r = 1 gives 254,
        // the last light. An r of 1.05 would spill into 255, white. The inner part stays on
        // background entry 0.
        const double r = std::sqrt(dx * dx + dy * dy);
        return r > 0.55 ? ixLightFirst + 8 + static_cast<int>((r - 0.55) * 14) : 0;
    });
    // Drawn after the glow, so the lamp stands in front of it.
    c.DrawModel(lamp, view, TS);
    s.DrawShadow(lamp, view, ixTSShadow, false);
    return TSLayout("ts-lamp.tem", WithShadowFrames({c}, {s}));
}

TSampleSprite TSExplosion()
{
    constexpr int count = 20;
    std::vector<TCanvas> frames;
    for (int f = 0; f < count; ++f) {
        // Runs from 0 in the first frame to 1 in the last.
        const double t = f / double(count - 1);
        // Grows quickly from 4 and stays at 30 once t reaches 0.625, which is from frame 12 on.
        const double radius = 4 + 26 * std::sqrt(std::min(1.0, t * 1.6));
        TCanvas c(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double dx = x + 0.5 - 32, dy = y + 0.5 - 34;
                const double d = std::sqrt(dx * dx + dy * dy) / radius;
                // The frame number shifts the sampling point, so the noise pattern drifts as the
                // explosion plays.
                const double n = FractalNoise(x / 7.0 + f * 0.15, y / 7.0 - f * 0.35, 0, 3, 41);
                // Noise moves the rim in or out to make it ragged: n = 0.8 adds 0.21 to the
                // distance, so such a pixel drops out of the ball sooner.
                const double edge = d + (n - 0.5) * 0.7;
                if (edge > 1.0)
                    continue;
                // Heat falls towards the rim and with time. With neutral noise (n = 0.5) the
                // centre has 1.25 at t = 0 but 0.25 at t = 1, which is down in the ember band.
                const double heat = (1.0 - edge) * (1.25 - t) + (n - 0.5) * 0.5;
                uint8_t index;
                // The bands are tested from hottest to coolest, and each gets darker as heat
                // falls: fire goes from shade 0 at 0.75 to about 12 at 0.35. Heat above 1 makes
                // the first shade negative, which RampIndex clamps to 0. Smoke appears only after
                // t = 0.3 and thins out as its noise threshold rises to 0.6.
                if (heat > 0.75)
                    index = RampIndex(TS, rpTerrainA, static_cast<int>((1.0 - heat) * 16)); // white-hot core
                else if (heat > 0.35)
                    index = RampIndex(TS, rpFire, static_cast<int>((0.75 - heat) * 30));
                else if (heat > 0.15)
                    index = RampIndex(TS, rpTerrainC, static_cast<int>((0.35 - heat) * 50) + 4); // embers
                else if (t > 0.3 && FractalNoise(x / 4.0, y / 4.0 + f * 0.3, 0, 2, 43) > 0.35 + t * 0.25)
                    index = RampIndex(TS, rpTerrainB, static_cast<int>(4 + edge * 8 + t * 3)); // smoke
                else
                    continue;
                c.Set(x, y, index);
            }
        // Sparks flying out: lights, which keep glowing at any luminosity.
        for (int k = 0; k < 14; ++k) {
            // Direction and speed hash the spark number alone, so a spark follows one straight
            // path through all frames.
            const double a = 2 * Pi * HashUnit(k, 1, 9);
            const double speed = 18 + 20 * HashUnit(k, 2, 9);
            const double r = speed * t * 1.3;
            // A spark stays hidden until it is clear of the inner fireball, and all are gone after
            // t = 0.8, so frame 15 is the last that can show them.
            if (r < radius * 0.6 || t > 0.8)
                continue;
            c.Set(static_cast<int>(32 + r * std::cos(a)), static_cast<int>(34 + r * std::sin(a) * 0.8),
                  LightIndex(k % 2 ? lgYellow : lgOrange));
        }
        frames.push_back(std::move(c));
    }
    return TSLayout("ts-explosion.shp", NewSprite(frames, true));
}

// A spinning beacon that brings its own palette in an EXTRA block.
TSampleSprite RA2Beacon()
{
    constexpr int count = 12;
    std::vector<TCanvas> frames;
    for (int f = 0; f < count; ++f) {
        TCanvas c(40, 40);
        const double beam = Facing(f, count);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const double dx = x + 0.5 - 20, dy = y + 0.5 - 20;
                const double r = std::sqrt(dx * dx + dy * dy);
                double diff = std::atan2(dy, dx) - beam;
                // Wraps the difference to -Pi to Pi, so the beam is not cut where atan2 jumps:
                // -3.0 against a beam at 3.0 gives -6.0, which becomes about 0.28.
                diff = std::remainder(diff, 2 * Pi);
                // Core, beam and ring are tested in that order, so the ring shows only where the
                // other two do not. Its radius steps through 8, 11, 14 and 17 with f % 4. A v left
                // at 0 leaves the pixel as background.
                int v = 0;
                if (r < 7)
                    v = 255 - static_cast<int>(r * 10);
                else if (r < 19 && std::abs(diff) < 0.35)
                    v = 200 - static_cast<int>(r * 6 + std::abs(diff) * 120);
                else if (std::abs(r - (8 + f % 4 * 3)) < 0.8)
                    v = 120;
                if (v > 0)
                    c.Set(x, y, static_cast<uint8_t>(std::clamp(v, 1, 255)));
            }
        frames.push_back(std::move(c));
    }
    auto sprite = NewSprite(frames, true);
    // The palette: dark violet through orange to white; entry 0 the
    // background colour of the default palettes.
    const TColours colours = MakePalette(TPaletteFile{std::nullopt, "Sunset"});
    TPalette palette = AsLoaded(colours);
    palette[0] = RGBTriple(104, 56, 140);
    std::copy(palette.begin(), palette.end(), sprite->Palette.begin());
    // ExtraBlock writes these two fields and the palette, so they must be set before the block is
    // made.
    sprite->Game = RA2;
    sprite->SpriteType = stAnimation;
    TSampleSprite s = TSLayout("ra2-beacon.shp", std::move(sprite));
    s.Extra = true;
    return s;
}

} // namespace

std::vector<TSampleSprite> MakeSampleSprites()
{
    // Samples are pushed one by one because the unique_ptr makes TSampleSprite move-only, and an
    // initializer list would have to copy.
    std::vector<TSampleSprite> samples;
    samples.push_back(TSTank());
    samples.push_back(TSExplosion());
    samples.push_back(TSLamp());
    samples.push_back(RA2Depot());
    samples.push_back(RA2Silo());
    samples.push_back(RA2Cameo());
    samples.push_back(RA2Beacon());
    samples.push_back(TDTank());
    samples.push_back(TDCameo());
    samples.push_back(TDPine());
    samples.push_back(RA1Radar());
    return samples;
}

std::vector<uint8_t> ExtraBlock(const TSHP &sprite)
{
    std::vector<uint8_t> block(778, 0);
    // Copies the palette as raw memory, so its 256 entries must be three bytes each with no
    // padding (768 in all), and the file takes their in-memory channel order.
    const auto *palette = reinterpret_cast<const uint8_t *>(sprite.Palette.data());
    std::copy(palette, palette + 768, block.begin());
    // Game goes to byte 768 and type to 769. Bytes 770 to 772 stay zero, and the marker fills 773
    // to 777, the very end of the block.
    block[768] = static_cast<uint8_t>(ToIndex(sprite.Game));
    block[769] = static_cast<uint8_t>(ToIndex(sprite.SpriteType));
    const char magic[5] = {'E', 'X', 'T', 'R', 'A'};
    std::copy(magic, magic + 5, block.begin() + 773);
    return block;
}

std::vector<uint8_t> EmptySpriteBytes()
{
    // Four 16-bit values, low byte first, so the final 1, 0 reads as 1.
    return {0, 0, 0, 0, 0, 0, 1, 0};
}

} // namespace korvane::datagen
