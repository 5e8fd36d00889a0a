/*
 * Implements the helpers behind Canvas.h's shapes. Sine, atan2 and e^x come from range reduction
 * plus polynomials. Noise is built from an integer hash at wrapped lattice corners, and Fbm sums
 * octaves of it. The signed distance functions take pixel centres. Bytes turns the float canvas
 * into 8-bit RGBA.
 */
#include "tools/mkassets/Canvas.h"

#include <cmath>

namespace placeholders::art {

float Sin(float a)
{
    // Reduce to [-pi, pi], then fold to [-pi/2, pi/2].
    const float twoPi = 2 * kPi;
    float k = a / twoPi;
    // Rounds k to the nearest integer, halves away from zero: a = 7 gives k = 1.114, which rounds
    // to 1, so x = 7 - 6.283 = 0.717.
    k = float(k >= 0 ? int(k + 0.5f) : -int(-k + 0.5f));
    float x = a - k * twoPi;
    // sin(pi - x) = sin(x), so x = 2.0 folds to 1.14, inside the polynomial's range.
    if (x > kPi / 2) x = kPi - x;
    if (x < -kPi / 2) x = -kPi - x;
    const float x2 = x * x;
    return x * (1 + x2 * (-1.f / 6 + x2 * (1.f / 120 + x2 * (-1.f / 5040 + x2 * (1.f / 362880)))));
}

float Atan2(float y, float x)
{
    const float ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
    if (ax == 0 && ay == 0) return 0;
    // Dividing the smaller magnitude by the larger keeps t in [0, 1], where the polynomial holds.
    const float t = ax > ay ? ay / ax : ax / ay;
    // atan(t) on [0, 1], a minimax polynomial.
    const float t2 = t * t;
    float r = t * (0.99997726f + t2 * (-0.33262347f + t2 * (0.19354346f + t2 * (-0.11643287f +
                                                                                  t2 * (0.05265332f + t2 * -0.01172120f)))));
    // atan(1/t) = pi/2 - atan(t) undoes the swap. Then x < 0 reflects into the left half and y's
    // sign is applied: Atan2(1, -1) gives r = pi/4, then 3pi/4.
    if (ay > ax) r = kPi / 2 - r;
    if (x < 0) r = kPi - r;
    return y < 0 ? -r : r;
}

float Sqrt(float v) { return v <= 0 ? 0 : std::sqrt(v); }

float Exp(float x)
{
    if (x < -30) return 0;
    // The clamp bounds the doubling loop below.
    if (x > 30) x = 30;
    // e^x = 2^(x log2 e) = 2^n 2^f.
    const float y = x * 1.44269504f;
    int n = int(y);
    // Turns truncation into floor so f >= 0: x = -1 gives y = -1.443 and n = -2, so e^0.386 * 0.25
    // = 0.368.
    if (float(n) > y) --n;
    const float f = (y - float(n)) * 0.69314718f;  // e^f, f in [0, ln 2)
    const float ef = 1 + f * (1 + f * (0.5f + f * (1.f / 6 + f * (1.f / 24 + f * (1.f / 120 + f * (1.f / 720))))));
    // 2^n by repeated halving or doubling, which are exact in float.
    float p = 1;
    if (n >= 0)
        for (int i = 0; i < n; ++i) p *= 2;
    else
        for (int i = 0; i < -n; ++i) p *= 0.5f;
    return p * ef;
}

float Hash(int x, int y, int seed)
{
    // Unsigned multiplication wraps modulo 2^32, so the hash is defined for negative inputs.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits are exact in a float's mantissa, so the result is at most (2^24 - 1) / 2^24, below
    // 1.
    return float(h & 0xFFFFFF) / float(0x1000000);
}

namespace {

int Wrap(int v, int period)
{
    if (period <= 0) return v;
    // % keeps the dividend's sign: -1 % 4 is -1, mapped to 3.
    v %= period;
    return v < 0 ? v + period : v;
}

int Floor(float v)
{
    int i = int(v);
    // int() truncates toward zero, so -0.5 needs the step down to -1.
    return float(i) > v ? i - 1 : i;
}

}  // namespace

float Noise(float x, float y, int seed, int period)
{
    const int ix = Floor(x), iy = Floor(y);
    const float fx = x - float(ix), fy = y - float(iy);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    // Wrapping the corner indices makes the cells at 0 and at period share hashes, so tiles join.
    const int x0 = Wrap(ix, period), x1 = Wrap(ix + 1, period), y0 = Wrap(iy, period), y1 = Wrap(iy + 1, period);
    const float a = Hash(x0, y0, seed), b = Hash(x1, y0, seed), c = Hash(x0, y1, seed), d = Hash(x1, y1, seed);
    return Mix(Mix(a, b, sx), Mix(c, d, sx), sy);
}

float Fbm(float x, float y, int seed, int octaves, int period)
{
    float sum = 0, weight = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        // A different seed per octave keeps octaves from lining up.
        sum += Noise(x, y, seed + o * 101, period) * weight;
        total += weight;
        x *= 2, y *= 2;
        // The period doubles with the frequency, so every octave repeats over the same original
        // span.
        if (period > 0) period *= 2;
        weight *= 0.5f;
    }
    return sum / total;
}

float DEllipse(float x, float y, float cx, float cy, float rx, float ry)
{
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    // Exact for a circle; for an ellipse it is the normalised distance scaled by the smaller
    // radius, an approximation.
    return (Len(dx, dy) - 1) * std::min(rx, ry);
}

float DBox(float x, float y, float cx, float cy, float hw, float hh, float r)
{
    const float qx = (x < cx ? cx - x : x - cx) - hw + r, qy = (y < cy ? cy - y : y - cy) - hh + r;
    const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    // Outside, the length of the positive overshoot; inside, the nearer edge's negative overshoot.
    return Len(ox, oy) + std::min(std::max(qx, qy), 0.f) - r;
}

float DSegment(float x, float y, float ax, float ay, float bx, float by, float r)
{
    const float px = x - ax, py = y - ay, vx = bx - ax, vy = by - ay;
    const float vv = vx * vx + vy * vy;
    const float t = vv > 0 ? Clamp01((px * vx + py * vy) / vv) : 0;
    return Len(px - vx * t, py - vy * t) - r;
}

float DPoly(float x, float y, const float* pts, int n)
{
    float best = 1e30f;
    bool inside = false;
    // j trails i, so the last edge closes the polygon from the last point back to the first.
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const float xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
        const float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
        const float ee = ex * ex + ey * ey;
        const float t = ee > 0 ? Clamp01((wx * ex + wy * ey) / ee) : 0;
        const float dx = wx - ex * t, dy = wy - ey * t;
        best = std::min(best, dx * dx + dy * dy);
        // Counts crossings of a ray toward +x; an odd count means inside.
        if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
    }
    const float d = Sqrt(best);
    return inside ? -d : d;
}

std::vector<std::uint8_t> Canvas::Bytes() const
{
    std::vector<std::uint8_t> out(px_.size());
    for (std::size_t i = 0; i < px_.size(); i += 4) {
        const float a = Clamp01(px_[i + 3]);
        const std::uint8_t alpha = std::uint8_t(a * 255 + 0.5f);
        // Fully transparent pixels get RGB 0, so their bytes do not depend on the colour left
        // behind.
        for (int c = 0; c < 3; ++c) out[i + std::size_t(c)] = alpha ? std::uint8_t(Clamp01(px_[i + std::size_t(c)]) * 255 + 0.5f) : 0;
        out[i + 3] = alpha;
    }
    return out;
}

}  // namespace placeholders::art
