// SPDX-License-Identifier: MIT
#pragma once

#include "Palettes.h"

#include <cstdint>
#include <vector>

namespace korvane::datagen {

// Drawing of palette-index pictures for the sample sprites: a canvas of
// indices, a small renderer of faceted models (flat shaded into the palette
// ramps, with a depth buffer and outlined faces) and their ground shadows.

struct TVec3 {
    double X = 0, Y = 0, Z = 0;
};

// How a face is coloured: a ramp shaded by the light (Bias shifts the shade
// towards dark), or a fixed palette entry (lights, glass) when Fixed >= 0.
struct TMaterial {
    TRamp Ramp = rpGrey;
    int Bias = 0;
    int Fixed = -1;
};

struct TFace {
    std::vector<TVec3> Points; // convex, counter-clockwise seen from outside
    TMaterial Material;
};

// A model in its own space: x to the right, y towards the viewer (south), z up.
class TModel {
public:
    // An axis-aligned box around centre.
    void Box(TVec3 centre, TVec3 size, TMaterial material);
    // A vertical prism with a regular polygon of the given sides as its base.
    void Prism(TVec3 baseCentre, double radius, double height, int sides, TMaterial material, double phase = 0);
    // An upright cone (a pyramid over a regular polygon).
    void Cone(TVec3 baseCentre, double radius, double height, int sides, TMaterial material, double phase = 0);
    // A pyramid roof over an axis-aligned rectangle.
    void Roof(TVec3 baseCentre, double sizeX, double sizeY, double height, TMaterial material);
    void Add(const TModel &other);
    // Rotated about the z axis by angle radians (clockwise seen from above,
    // so that a growing angle turns north towards east), then moved.
    TModel Turned(double angle, TVec3 offset = {}) const;
    // Rotated about the x axis by angle radians, turning up (z) towards
    // north (-y).
    TModel Tilted(double angle) const;

    std::vector<TFace> Faces;
};

// The camera: orthographic, looking north and down at Elevation degrees,
// world origin at screen (OriginX, OriginY), Scale pixels a model unit.
struct TView {
    double OriginX = 0, OriginY = 0;
    double Scale = 1;
    double Elevation = 50;
    TVec3 Light = {-0.55, -0.45, 0.70}; // towards the light: from the north west, above
};

// Where a point of the world lands on the screen.
void ProjectPoint(TVec3 point, const TView &view, double &x, double &y);

class TCanvas {
public:
    TCanvas(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    uint8_t Get(int x, int y) const;
    void Set(int x, int y, uint8_t index);
    const std::vector<uint8_t> &Pixels() const { return m_pixels; }
    std::vector<uint8_t> &Pixels() { return m_pixels; }

    // Draws the model shaded into the game's ramps over what is there.
    void DrawModel(const TModel &model, const TView &view, TGame game);
    // Fills the model's shadow on the ground (z = 0) with index; only empty
    // pixels are filled when onlyEmpty is set.
    void DrawShadow(const TModel &model, const TView &view, uint8_t index, bool onlyEmpty);
    // Filled ellipse; fn gives the index at each pixel from the normalised
    // offset (dx, dy) inside the ellipse (dx*dx + dy*dy <= 1), 0 leaves it.
    template <class F> void FillEllipse(double cx, double cy, double rx, double ry, F fn)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) {
                    const int v = fn(dx, dy);
                    if (v > 0)
                        Set(x, y, static_cast<uint8_t>(v));
                }
            }
    }
    void FillRect(int x, int y, int w, int h, uint8_t index);

private:
    void Triangle(const double *sx, const double *sy, const double *depth, const bool *edges, uint8_t index,
                  uint8_t edgeIndex, bool useDepth, bool onlyEmpty);

    int m_width, m_height;
    std::vector<uint8_t> m_pixels;
    std::vector<double> m_depth;
};

// Deterministic value noise in 0..1 that repeats every period cells in both
// directions (period 0: no repetition).
double ValueNoise(double x, double y, int period, uint32_t seed);
// Sum of octaves of ValueNoise, each octave twice the frequency, still
// repeating every period cells of the first octave.
double FractalNoise(double x, double y, int period, int octaves, uint32_t seed);
// A hash of integers to 0..1, for scattered details.
double HashUnit(int a, int b, uint32_t seed);

} // namespace korvane::datagen
