// SPDX-License-Identifier: MIT
#include "Paint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace korvane::datagen {

namespace {

// Renders small faceted solids into a canvas of palette indices and supplies repeatable noise for
// textures. The TModel builders hand their faces to AddSolid, which makes the normals point
// outwards; DrawModel relies on that to drop back faces and shade the rest, then projects the
// faces and cuts them into triangles. Triangle fills them, for models with a depth test and for
// shadows without. The canvas keeps pixels and depths between calls, so models drawn with the same
// view hide one another by depth rather than by drawing order. The noise functions rest on
// HashUnit, which holds no state.
TVec3 operator-(TVec3 a, TVec3 b)
{
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
TVec3 operator+(TVec3 a, TVec3 b)
{
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
TVec3 operator*(TVec3 a, double k)
{
    return {a.X * k, a.Y * k, a.Z * k};
}
double Dot(TVec3 a, TVec3 b)
{
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
TVec3 Cross(TVec3 a, TVec3 b)
{
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
// A zero vector comes back unchanged instead of being divided by zero.
TVec3 Normalised(TVec3 a)
{
    const double len = std::sqrt(Dot(a, a));
    return len > 0 ? a * (1.0 / len) : a;
}

// Taken from the first three points only, so these must not lie on one line. Counter-clockwise
// points give a normal towards the onlooker.
TVec3 Normal(const TFace &face)
{
    return Normalised(Cross(face.Points[1] - face.Points[0], face.Points[2] - face.Points[0]));
}

// Needs at least one point, as it divides by their number.
TVec3 Centroid(const std::vector<TVec3> &points)
{
    TVec3 c;
    for (const TVec3 &p : points)
        c = c + p;
    return c * (1.0 / static_cast<double>(points.size()));
}

// Adds the faces of a convex solid, each turned so that its normal points
// away from the solid's centre.
void AddSolid(TModel &model, std::vector<std::vector<TVec3>> faces, TMaterial material, TVec3 centre)
{
    for (std::vector<TVec3> &points : faces) {
        TFace face{std::move(points), material};
        // A negative product means the normal points inwards; reversing the points flips it. The
        // builders may therefore list a face in either direction, as long as centre lies inside
        // the solid.
        if (Dot(Normal(face), Centroid(face.Points) - centre) < 0)
            std::reverse(face.Points.begin(), face.Points.end());
        model.Faces.push_back(std::move(face));
    }
}

struct TProjected {
    double X, Y, Depth;
};

// Screen y grows downwards, so height lifts a point and south lowers it. A smaller Depth is nearer
// to the viewer. At 30 degrees and scale 1 the point (0, 0, 2) lands about 1.73 above the origin
// with depth -1.
TProjected Project(TVec3 p, const TView &view)
{
    const double e = view.Elevation * std::numbers::pi / 180.0;
    return {view.OriginX + p.X * view.Scale, view.OriginY + (p.Y * std::sin(e) - p.Z * std::cos(e)) * view.Scale,
            -p.Y * std::cos(e) - p.Z * std::sin(e)};
}

// Points from the viewer into the scene: its dot product with a point is the Depth that Project
// gives. A face turned to the viewer has a negative product with it.
TVec3 ViewDirection(const TView &view)
{
    const double e = view.Elevation * std::numbers::pi / 180.0;
    return {0, -std::cos(e), -std::sin(e)};
}

uint32_t Hash32(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Maps 0 to 0 and 1 to 1 with no slope at either end, so the noise shows no creases where cells
// meet.
double Smooth(double t)
{
    return t * t * (3 - 2 * t);
}

// The remainder takes the sign of v, so it is lifted when negative: -1 with period 8 gives 7.
int Wrap(int v, int period)
{
    if (period <= 0)
        return v;
    const int m = v % period;
    return m < 0 ? m + period : m;
}

} // namespace

// ---------------------------------------------------------------------------

void TModel::Box(TVec3 c, TVec3 s, TMaterial material)
{
    const double x0 = c.X - s.X / 2, x1 = c.X + s.X / 2;
    const double y0 = c.Y - s.Y / 2, y1 = c.Y + s.Y / 2;
    const double z0 = c.Z - s.Z / 2, z1 = c.Z + s.Z / 2;
    AddSolid(*this,
             {
                 {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
                 {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},
                 {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}},
                 {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
                 {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},
                 {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},
             },
             material, c);
}

void TModel::Prism(TVec3 base, double radius, double height, int sides, TMaterial material, double phase)
{
    std::vector<TVec3> bottom, top;
    for (int i = 0; i < sides; ++i) {
        // The radius reaches the corners, not the flat sides. Four sides with phase pi/4 and
        // radius 10 make an axis-aligned square about 14.1 wide.
        const double a = phase + 2 * std::numbers::pi * i / sides;
        bottom.push_back({base.X + radius * std::cos(a), base.Y + radius * std::sin(a), base.Z});
        top.push_back({base.X + radius * std::cos(a), base.Y + radius * std::sin(a), base.Z + height});
    }
    // Both caps run the same way round here; AddSolid reverses the bottom one.
    std::vector<std::vector<TVec3>> faces = {top, bottom};
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        faces.push_back({bottom[i], bottom[j], top[j], top[i]});
    }
    AddSolid(*this, std::move(faces), material, {base.X, base.Y, base.Z + height / 2});
}

void TModel::Cone(TVec3 base, double radius, double height, int sides, TMaterial material, double phase)
{
    std::vector<TVec3> ring;
    for (int i = 0; i < sides; ++i) {
        const double a = phase + 2 * std::numbers::pi * i / sides;
        ring.push_back({base.X + radius * std::cos(a), base.Y + radius * std::sin(a), base.Z});
    }
    const TVec3 apex{base.X, base.Y, base.Z + height};
    std::vector<std::vector<TVec3>> faces = {ring};
    for (int i = 0; i < sides; ++i)
        faces.push_back({ring[i], ring[(i + 1) % sides], apex});
    // A quarter of the height is inside the cone, as AddSolid requires of its centre.
    AddSolid(*this, std::move(faces), material, {base.X, base.Y, base.Z + height / 4});
}

void TModel::Roof(TVec3 b, double sx, double sy, double height, TMaterial material)
{
    const TVec3 a{b.X - sx / 2, b.Y - sy / 2, b.Z}, c{b.X + sx / 2, b.Y - sy / 2, b.Z};
    const TVec3 d{b.X + sx / 2, b.Y + sy / 2, b.Z}, e{b.X - sx / 2, b.Y + sy / 2, b.Z};
    const TVec3 apex{b.X, b.Y, b.Z + height};
    AddSolid(*this, {{a, c, apex}, {c, d, apex}, {d, e, apex}, {e, a, apex}, {a, e, d, c}}, material,
             {b.X, b.Y, b.Z + height / 3});
}

// The other model must not be this one: a vector cannot insert a range of its own elements.
void TModel::Add(const TModel &other)
{
    Faces.insert(Faces.end(), other.Faces.begin(), other.Faces.end());
}

// Turns about the model's origin first and adds the offset afterwards, so the offset is not
// turned. With pi/2 the point (0, -1, 0) goes to (1, 0, 0). Rotation keeps the point order valid,
// so normals stay outward.
TModel TModel::Turned(double angle, TVec3 offset) const
{
    TModel out = *this;
    const double c = std::cos(angle), s = std::sin(angle);
    for (TFace &face : out.Faces)
        for (TVec3 &p : face.Points)
            p = TVec3{p.X * c - p.Y * s, p.X * s + p.Y * c, p.Z} + offset;
    return out;
}

TModel TModel::Tilted(double angle) const
{
    TModel out = *this;
    const double c = std::cos(angle), s = std::sin(angle);
    for (TFace &face : out.Faces)
        for (TVec3 &p : face.Points)
            p = TVec3{p.X, p.Y * c - p.Z * s, p.Y * s + p.Z * c};
    return out;
}

void ProjectPoint(TVec3 point, const TView &view, double &x, double &y)
{
    const TProjected p = Project(point, view);
    x = p.X;
    y = p.Y;
}

// ---------------------------------------------------------------------------

TCanvas::TCanvas(int width, int height)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, 0),
      m_depth(m_pixels.size(), std::numeric_limits<double>::infinity())
{
}

// Outside the canvas reads as 0, the same as an empty pixel.
uint8_t TCanvas::Get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_pixels[static_cast<size_t>(y) * m_width + x];
}

// Ignores points outside, so shapes may overlap the border. The depth stays as it was: a model
// drawn later covers this pixel unless a nearer face was drawn there.
void TCanvas::Set(int x, int y, uint8_t index)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_pixels[static_cast<size_t>(y) * m_width + x] = index;
}

void TCanvas::FillRect(int x, int y, int w, int h, uint8_t index)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            Set(i, j, index);
}

void TCanvas::Triangle(const double *sx, const double *sy, const double *depth, const bool *edges, uint8_t index,
                       uint8_t edgeIndex, bool useDepth, bool onlyEmpty)
{
    // Twice the signed area; the sign depends on the direction of the points, and both directions
    // are accepted. Triangles seen edge-on are dropped before the division by it.
    const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
    if (std::abs(area) < 1e-9)
        return;
    // Clipping the bounding box to the canvas is what allows m_pixels to be indexed below without
    // a check.
    const int minX = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
    const int maxX = std::min(m_width - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
    const int minY = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
    const int maxY = std::min(m_height - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double w[3];
            bool nearEdge = false;
            for (int k = 0; k < 3; ++k) {
                const int a = (k + 1) % 3, b = (k + 2) % 3;
                // Edge function of the edge opposite vertex k, scaled so that
                // it is the signed distance in pixels.
                const double ex = sx[b] - sx[a], ey = sy[b] - sy[a];
                // This is the weight of vertex k: 1 at the vertex, 0 on the opposite edge,
                // negative beyond it. Dividing by the signed area makes that hold for either
                // direction of the points.
                const double f = ((px - sx[a]) * ey - (py - sy[a]) * ex) / -area;
                w[k] = f;
                const double len = std::sqrt(ex * ex + ey * ey);
                // Weight times doubled area over edge length is the distance to the edge in
                // pixels. With a doubled area of 100, an edge of 10 and a weight of 0.05 it is
                // 0.5, which counts as outline.
                if (edges[a] && len > 0 && f * std::abs(area) / len < 0.9)
                    nearEdge = true;
            }
            if (w[0] < 0 || w[1] < 0 || w[2] < 0)
                continue;
            const size_t at = static_cast<size_t>(y) * m_width + x;
            if (onlyEmpty && m_pixels[at] != 0)
                continue;
            if (useDepth) {
                const double d = w[0] * depth[0] + w[1] * depth[1] + w[2] * depth[2];
                // The small tolerance lets a face of equal depth through, so the later of two
                // coinciding faces wins.
                if (d > m_depth[at] + 1e-6)
                    continue;
                m_depth[at] = d;
            }
            m_pixels[at] = nearEdge ? edgeIndex : index;
        }
}

void TCanvas::DrawModel(const TModel &model, const TView &view, TGame game)
{
    const TVec3 toViewer = ViewDirection(view);
    const TVec3 light = Normalised(view.Light);
    for (const TFace &face : model.Faces) {
        const TVec3 n = Normal(face);
        // Zero is dropped too: faces seen edge-on, and faces without area, whose normal is zero.
        if (Dot(n, toViewer) >= 0)
            continue; // faces away
        uint8_t index, edgeIndex;
        if (face.Material.Fixed >= 0) {
            index = edgeIndex = static_cast<uint8_t>(face.Material.Fixed);
        } else {
            // A face turned from the light keeps 0.3. A product of 0.5 gives 0.65, hence shade 5
            // before Bias and an outline at 8; RampIndex clamps both to the ramp.
            const double brightness = 0.3 + 0.7 * std::max(0.0, Dot(n, light));
            const int shade = static_cast<int>(std::lround((1.0 - brightness) * 13.0)) + face.Material.Bias;
            index = RampIndex(game, face.Material.Ramp, shade);
            edgeIndex = RampIndex(game, face.Material.Ramp, shade + 3);
        }
        std::vector<TProjected> p;
        for (const TVec3 &v : face.Points)
            p.push_back(Project(v, view));
        const size_t n3 = p.size();
        // A fan around point 0, which is right only for convex faces. In a square, the diagonal
        // 0-2 is flagged in neither triangle, so no line crosses the face.
        for (size_t i = 1; i + 1 < n3; ++i) {
            const double sx[3] = {p[0].X, p[i].X, p[i + 1].X};
            const double sy[3] = {p[0].Y, p[i].Y, p[i + 1].Y};
            const double d[3] = {p[0].Depth, p[i].Depth, p[i + 1].Depth};
            // Which triangle edges (0-1, 1-2, 2-0) lie on the face's outline.
            const bool edges[3] = {i == 1, true, i + 2 == n3};
            Triangle(sx, sy, d, edges, index, edgeIndex, true, false);
        }
    }
}

void TCanvas::DrawShadow(const TModel &model, const TView &view, uint8_t index, bool onlyEmpty)
{
    const TVec3 light = Normalised(view.Light);
    const bool noEdges[3] = {false, false, false};
    for (const TFace &face : model.Faces) {
        std::vector<TProjected> p;
        // Slides the point along the light ray down to z = 0, so light.Z must not be zero. With
        // the default light a point 7 high moves by 5.5 in x and 4.5 in y.
        for (const TVec3 &v : face.Points)
            p.push_back(Project(v - light * (v.Z / light.Z), view));
        for (size_t i = 1; i + 1 < p.size(); ++i) {
            const double sx[3] = {p[0].X, p[i].X, p[i + 1].X};
            const double sy[3] = {p[0].Y, p[i].Y, p[i + 1].Y};
            const double d[3] = {0, 0, 0};
            Triangle(sx, sy, d, noEdges, index, index, false, onlyEmpty);
        }
    }
}

// ---------------------------------------------------------------------------

double HashUnit(int a, int b, uint32_t seed)
{
    // Hashing b before mixing in a keeps (a, b) and (b, a) from giving the same value by symmetry.
    const uint32_t h = Hash32(static_cast<uint32_t>(a) * 0x9E3779B1u ^ Hash32(static_cast<uint32_t>(b) + seed));
    // 24 bits divided by 2 to the 24th: 0 can occur, 1 cannot.
    return (h & 0xFFFFFF) / double(0x1000000);
}

double ValueNoise(double x, double y, int period, uint32_t seed)
{
    // Rounds down, not towards zero: -0.5 belongs to cell -1 with fraction 0.5.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const double fx = Smooth(x - ix), fy = Smooth(y - iy);
    auto at = [&](int i, int j) { return HashUnit(Wrap(i, period), Wrap(j, period), seed); };
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * fx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * fx;
    return top + (bottom - top) * fy;
}

double FractalNoise(double x, double y, int period, int octaves, uint32_t seed)
{
    double sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * ValueNoise(x, y, period, seed + static_cast<uint32_t>(o) * 101u);
        weight += amplitude;
        amplitude *= 0.5;
        x *= 2;
        y *= 2;
        // Grows with the frequency, so every octave repeats over the same stretch: x = 8 with
        // period 8 becomes x = 16 with period 16.
        period *= 2;
    }
    // Brings the sum back to 0..1; three octaves weigh 1.75 together. At least one octave is
    // needed, or this divides zero by zero.
    return sum / weight;
}

} // namespace korvane::datagen
