// SPDX-License-Identifier: MIT
#include "Backgrounds.h"

#include "Paint.h"
#include "Palettes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace korvane::datagen {

namespace {

constexpr int Size = BackgroundSize;
constexpr int Cells = 8; // noise cells across one tile: the noise repeats with the tile

// A colour between two ramp entries of a theater palette.
TColour Shade(TGame game, const char *palette, TRamp ramp, double shade)
{
    static std::map<std::pair<TGame, std::string>, TColours> cache;
    auto it = cache.find({game, palette});
    if (it == cache.end())
        it = cache.emplace(std::make_pair(game, std::string(palette)), MakePalette(TPaletteFile{game, palette})).first;
    const TColours &pal = it->second;
    const double s = std::clamp(shade, 0.0, RampLength - 1.0);
    const int a = static_cast<int>(s);
    const TColour c0 = pal[RampIndex(game, ramp, a)];
    const TColour c1 = pal[RampIndex(game, ramp, a + 1)];
    const double f = s - a;
    auto mix = [f](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * f); };
    return TColour{mix(c0.R, c1.R), mix(c0.G, c1.G), mix(c0.B, c1.B)};
}

double Noise(int x, int y, int octaves, uint32_t seed)
{
    const double scale = double(Cells) / Size;
    return FractalNoise(x * scale, y * scale, Cells, octaves, seed);
}

void Put(TPNGImage &image, int x, int y, TColour c)
{
    uint8_t *p = image.Pixel(x, y);
    p[0] = c.R;
    p[1] = c.G;
    p[2] = c.B;
    p[3] = 255;
}

template <class F> TBackground Paint(const char *name, F colourAt)
{
    TBackground b{name, {}};
    b.Picture.SetSize(Size, Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            Put(b.Picture, x, y, colourAt(x, y));
    return b;
}

// Meadow with patches of bare earth and a few stones.
TBackground Temperate()
{
    return Paint("TS-Temperate", [](int x, int y) {
        const double ground = Noise(x, y, 4, 11);
        const double detail = HashUnit(x, y, 12);
        if (ground < 0.36)
            return Shade(TS, "isotem", rpTerrainB, 6 + (0.36 - ground) * 12 + detail * 2);
        if (Noise(x, y, 2, 13) > 0.72 && detail > 0.4)
            return Shade(TS, "isotem", rpTerrainC, 5 + detail * 4);
        return Shade(TS, "isotem", rpTerrainA, 3 + (1 - ground) * 6 + detail * 2.5);
    });
}

// Dunes: bands of light and shadow bent by noise.
TBackground Desert()
{
    return Paint("TD-Desert", [](int x, int y) {
        const double warp = Noise(x, y, 3, 21);
        const double bands = std::sin((y + warp * 40.0) * 2 * 3.14159265358979 / (Size / 4.0));
        const double grain = HashUnit(x, y, 22);
        if (Noise(x, y, 2, 23) > 0.74)
            return Shade(TD, "desert", rpTerrainB, 5 + grain * 3);
        return Shade(TD, "desert", rpTerrainA, 2 + (bands + 1) * 2.5 + grain * 1.5);
    });
}

// Snow fields with blue ice.
TBackground Snow()
{
    return Paint("RA1-Snow", [](int x, int y) {
        const double ground = Noise(x, y, 4, 31);
        const double grain = HashUnit(x, y, 32);
        if (ground < 0.3)
            return Shade(RA1, "snow", rpTerrainB, 3 + (0.3 - ground) * 20 + grain);
        return Shade(RA1, "snow", rpTerrainA, (1 - ground) * 6 + grain * 1.5);
    });
}

// Paving slabs with joints and cracks.
TBackground Urban()
{
    return Paint("RA2-Urban", [](int x, int y) {
        constexpr int slab = 32;
        const int sx = x % slab, sy = y % slab;
        const double grain = HashUnit(x, y, 42);
        if (sx == 0 || sy == 0)
            return Shade(RA2, "isourb", rpTerrainA, 11 + grain);
        const double wear = Noise(x, y, 3, 43);
        const double crack = std::abs(Noise(x, y, 4, 44) - 0.5);
        if (crack < 0.012)
            return Shade(RA2, "isourb", rpTerrainA, 10);
        const double tone = HashUnit(x / slab, y / slab, 45);
        return Shade(RA2, "isourb", rpTerrainB, 4 + tone * 3 + wear * 3 + grain);
    });
}

// Grey dust with craters, a background of no game of its own.
TBackground Moon()
{
    return Paint("Moon Dust", [](int x, int y) {
        const double dust = Noise(x, y, 5, 51);
        double shade = 3 + (1 - dust) * 7 + HashUnit(x, y, 52) * 1.5;
        // Craters at fixed places, wrapped so the tile stays seamless.
        const int craters[][3] = {{30, 40, 14}, {96, 20, 9}, {80, 100, 18}, {12, 110, 7}};
        for (const auto &c : craters) {
            // Offsets to the nearest copy of the crater on the tiled plane.
            auto near = [](int d) { return d > Size / 2 ? d - Size : d < -Size / 2 ? d + Size : d; };
            const int dx = near(x - c[0]), dy = near(y - c[1]);
            const double r = std::sqrt(double(dx * dx + dy * dy)) / c[2];
            // Lit from the north west: the bowl's far wall catches the
            // light, the near wall and the rim's far side lie in shade.
            const double slope = (dx + dy) / double(c[2]);
            if (r < 1.0)
                shade -= slope * 3.0;
            else if (r < 1.3)
                shade += slope * 2.0 * (1.3 - r) / 0.3;
        }
        return Shade(RA2, "isolun", rpTerrainA, shade);
    });
}

} // namespace

std::vector<TBackground> MakeBackgrounds()
{
    std::vector<TBackground> out;
    out.push_back(Temperate());
    out.push_back(Desert());
    out.push_back(Snow());
    out.push_back(Urban());
    out.push_back(Moon());
    return out;
}

} // namespace korvane::datagen
