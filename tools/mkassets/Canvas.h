// A small floating-point canvas for the generated art: shapes given by their
// signed distance (negative inside, in pixels), filled with anti-aliased
// edges and composited "over" what is already there.
//
// Only +, -, *, / and sqrt reach the pixels (all correctly rounded in IEEE
// arithmetic), and the trigonometry and noise are our own, so the same table
// gives the same bytes with any C library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace placeholders::art {

constexpr float kPi = 3.14159265358979f;

// Sine and cosine of an angle in radians: range reduction to [-pi/2, pi/2]
// and an odd polynomial (error below 1e-6).
float Sin(float a);
inline float Cos(float a) { return Sin(a + kPi / 2); }
// atan2 in radians, error below 1e-5.
float Atan2(float y, float x);
float Sqrt(float v);
// e^x for x in [-30, 30], through 2^n and a polynomial.
float Exp(float x);

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline float Smooth(float e0, float e1, float v)
{
    const float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
inline float Len(float x, float y) { return Sqrt(x * x + y * y); }

// A deterministic hash of integers to [0, 1).
float Hash(int x, int y, int seed);
// Smooth value noise in [0, 1); with period > 0 it repeats every `period`
// units in x and y, so that tiled pictures have no seams.
float Noise(float x, float y, int seed, int period = 0);
// Several octaves of noise, each twice the frequency and half the weight.
float Fbm(float x, float y, int seed, int octaves, int period = 0);

struct Col {
    float r = 0, g = 0, b = 0, a = 1;
};
// 0xRRGGBB with an alpha.
inline Col Rgb(std::uint32_t rgb, float a = 1)
{
    return {float((rgb >> 16) & 255) / 255.f, float((rgb >> 8) & 255) / 255.f, float(rgb & 255) / 255.f, a};
}
inline Col Grey(float v, float a = 1) { return {v, v, v, a}; }
inline Col MixCol(Col a, Col b, float t)
{
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}
// Scales the colour (keeps alpha): below 1 darker, above 1 lighter (clamped).
inline Col Shade(Col c, float k)
{
    if (k <= 1) return {c.r * k, c.g * k, c.b * k, c.a};
    const float t = Clamp01(k - 1);
    return {Mix(c.r, 1, t), Mix(c.g, 1, t), Mix(c.b, 1, t), c.a};
}
inline Col WithAlpha(Col c, float a) { return {c.r, c.g, c.b, a}; }

// Signed distances (pixels; negative inside).
inline float DCircle(float x, float y, float cx, float cy, float r) { return Len(x - cx, y - cy) - r; }
float DEllipse(float x, float y, float cx, float cy, float rx, float ry);
// A box of half sizes hw, hh with corners rounded by r.
float DBox(float x, float y, float cx, float cy, float hw, float hh, float r = 0);
// A capsule: the segment from a to b widened by r.
float DSegment(float x, float y, float ax, float ay, float bx, float by, float r);
// A polygon of n points (x0, y0, x1, y1, ...), any winding.
float DPoly(float x, float y, const float* pts, int n);
inline float DRing(float x, float y, float cx, float cy, float r, float width)
{
    const float d = Len(x - cx, y - cy) - r;
    return (d < 0 ? -d : d) - width / 2;
}

class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(std::size_t(w) * std::size_t(h) * 4, 0.f) {}
    int W() const { return w_; }
    int H() const { return h_; }

    // Straight colour c composited over the pixel with coverage `cover`.
    void Blend(int x, int y, Col c, float cover)
    {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        const float a = c.a * cover;
        if (a <= 0) return;
        float* p = &px_[(std::size_t(y) * std::size_t(w_) + std::size_t(x)) * 4];
        const float out = a + p[3] * (1 - a);
        if (out <= 0) return;
        const float keep = p[3] * (1 - a) / out, put = a / out;
        p[0] = p[0] * keep + c.r * put;
        p[1] = p[1] * keep + c.g * put;
        p[2] = p[2] * keep + c.b * put;
        p[3] = out;
    }
    // Adds light: brightens what is there (and makes it more opaque).
    void Add(int x, int y, Col c, float cover)
    {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        float* p = &px_[(std::size_t(y) * std::size_t(w_) + std::size_t(x)) * 4];
        const float a = c.a * cover;
        p[0] = std::min(1.f, p[0] + c.r * a);
        p[1] = std::min(1.f, p[1] + c.g * a);
        p[2] = std::min(1.f, p[2] + c.b * a);
        p[3] = std::min(1.f, p[3] + a);
    }
    Col At(int x, int y) const
    {
        const float* p = &px_[(std::size_t(y) * std::size_t(w_) + std::size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void Set(int x, int y, Col c)
    {
        float* p = &px_[(std::size_t(y) * std::size_t(w_) + std::size_t(x)) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }

    // Fills the shape `dist(x, y)` (pixel centres) with `colour(x, y)`, only
    // inside the box [x0, x1) x [y0, y1) (clipped to the canvas).
    template <class D, class C>
    void FillIn(float x0, float y0, float x1, float y1, D dist, C colour)
    {
        const int ix0 = std::max(0, int(x0) - 1), iy0 = std::max(0, int(y0) - 1);
        const int ix1 = std::min(w_, int(x1) + 2), iy1 = std::min(h_, int(y1) + 2);
        for (int y = iy0; y < iy1; ++y)
            for (int x = ix0; x < ix1; ++x) {
                const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
                const float cover = Clamp01(0.5f - dist(fx, fy));
                if (cover > 0) Blend(x, y, colour(fx, fy), cover);
            }
    }
    template <class D, class C>
    void Fill(D dist, C colour)
    {
        FillIn(0, 0, float(w_), float(h_), dist, colour);
    }
    template <class D>
    void FillC(D dist, Col c)
    {
        Fill(dist, [c](float, float) { return c; });
    }
    // Light added inside the shape, fading out over `soft` pixels past its edge.
    template <class D>
    void Glow(D dist, Col c, float soft)
    {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const float d = dist(float(x) + 0.5f, float(y) + 0.5f);
                const float k = d <= 0 ? 1 : Clamp01(1 - d / soft);
                if (k > 0) Blend(x, y, c, k * k);
            }
    }
    // Every pixel's colour through `f(x, y, colour)`.
    template <class F>
    void Map(F f)
    {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) Set(x, y, f(x, y, At(x, y)));
    }

    // 8-bit straight RGBA, rows top to bottom.
    std::vector<std::uint8_t> Bytes() const;

private:
    int w_, h_;
    std::vector<float> px_;
};

}  // namespace placeholders::art
