/*
 * Draws sprite and background images procedurally, one frame per request. Draw looks up the
 * request's look name in one of two static registries and runs it on a fresh Canvas, passing a Ctx
 * that carries the size, centre, animation progress t, resolved palette, tint and a seed derived
 * from the request index. Every shape is a distance function (negative inside) painted by the
 * canvas fill calls; Inked and InkedG paint a shape twice, grown in ink and then in its fill, and
 * later calls cover earlier ones, so each look draws back to front. The character looks share
 * PoseOf and Figure, so the same frame gives every figure the same lean and squash. A 5x7 pixel
 * font serves both canvas text and DrawLabel, which writes directly into an RGBA buffer.
 */
#include "tools/mkassets/Art.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "tools/mkassets/Canvas.h"

namespace placeholders::art {
namespace {

// ------------------------------------------------------------ pixel font ---

// 5x7 capitals, digits and signs, a row a 5-bit number, top row first.
const std::map<char, std::array<std::uint8_t, 7>>& Glyphs()
{
    // Built once on first call (function-local static). Each row value is tested with 16 >> col,
    // so its 16 bit is the leftmost of the five columns and its 1 bit the rightmost. A character
    // missing from the map, lowercase letters included, is drawn as nothing by both Text and
    // DrawLabel.
    static const std::map<char, std::array<std::uint8_t, 7>> glyphs = {
        {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
        {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
        {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
        {'J', {7, 2, 2, 2, 2, 18, 12}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
        {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
        {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
        {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
        {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
        {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'0', {14, 17, 19, 21, 25, 17, 14}},
        {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
        {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
        {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
        {'?', {14, 17, 1, 2, 4, 0, 4}},      {'!', {4, 4, 4, 4, 4, 0, 4}},        {'-', {0, 0, 0, 31, 0, 0, 0}},
        {'.', {0, 0, 0, 0, 0, 12, 12}},      {':', {0, 12, 12, 0, 12, 12, 0}},    {'>', {8, 4, 2, 1, 2, 4, 8}},
        {'_', {0, 0, 0, 0, 0, 0, 31}},       {'/', {1, 1, 2, 4, 8, 16, 16}},      {' ', {0, 0, 0, 0, 0, 0, 0}},
    };
    return glyphs;
}

// Text in the pixel font onto the canvas, each font pixel a `scale`-sized square.
void Text(Canvas& c, float x, float y, const std::string& text, float scale, Col colour)
{
    // Glyphs sit on a 6-column pitch (five columns plus a one-column gap) times scale. The index i
    // still advances for a skipped character, so an unknown character leaves a blank cell instead
    // of closing up the text.
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto it = Glyphs().find(text[i]);
        if (it == Glyphs().end()) continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (it->second[std::size_t(row)] & (16 >> col)) {
                    // Example: scale 3, third character (i = 2), column 4 gives px = x + (12 + 4)
                    // * 3 = x + 48; row 6 gives py = y + 18.
                    const float px = x + (float(i) * 6 + float(col)) * scale, py = y + float(row) * scale;
                    // Each font pixel a little wider than its square, so that
                    // neighbours join without a seam.
                    c.FillIn(px, py, px + scale, py + scale,
                             [=](float fx, float fy) { return DBox(fx, fy, px + scale / 2, py + scale / 2, scale / 2 + 0.5f, scale / 2 + 0.5f); },
                             [=](float, float) { return colour; });
                }
    }
}
// n glyphs take 6n columns, less the trailing gap, times scale. Example: "DEMO" at scale 3 is (24
// - 1) * 3 = 69 pixels.
float TextWidth(const std::string& text, float scale) { return (float(text.size()) * 6 - 1) * scale; }
void TextCentred(Canvas& c, float cx, float cy, const std::string& text, float scale, Col colour)
{
    // Moves left by half the width and up by half the 7-row glyph height, so (cx, cy) is the
    // middle of the text block.
    Text(c, cx - TextWidth(text, scale) / 2, cy - 3.5f * scale, text, scale, colour);
}

// ---------------------------------------------------------------- palettes ---

struct Tone {
    // The looks choose which member to use: floors are shaded from light, blocks, doors and bricks
    // from accent, and the rock and grid backgrounds mix dark and accent.
    Col light, accent, dark;
};

// Keyed by the tone names a request may carry. IsTone accepts these keys and also extra words that
// some looks compare r.tone with instead of using it as a palette.
const std::map<std::string, Tone>& Tones()
{
    static const std::map<std::string, Tone> tones = {
        {"station", {Rgb(0xDCE3EC), Rgb(0x6FA8DC), Rgb(0x2A3340)}},
        {"titan", {Rgb(0xEEDDB8), Rgb(0x4FB0A8), Rgb(0x3A3030)}},
        {"europa", {Rgb(0xE8F6FF), Rgb(0x7CC8F8), Rgb(0x27435A)}},
        {"io", {Rgb(0xF0DCC8), Rgb(0xFF7A20), Rgb(0x3A2020)}},
        {"colony", {Rgb(0xE0F0D4), Rgb(0x7CC850), Rgb(0x24361F)}},
        {"amalthea", {Rgb(0xF4D6CC), Rgb(0xD0604A), Rgb(0x3F2320)}},
        {"ganymede", {Rgb(0xE6E0D6), Rgb(0xA8987E), Rgb(0x33302C)}},
        {"hegemon", {Rgb(0xE8DCF6), Rgb(0xB070FF), Rgb(0x2A1F3A)}},
        {"neutral", {Rgb(0xF0F0F0), Rgb(0x9AA4B0), Rgb(0x303438)}},
    };
    return tones;
}

// An unknown name, or a non-palette word such as "slip" or "right", falls back to the neutral
// palette, so Ctx::tone always refers to a real entry.
const Tone& ToneOf(const std::string& name)
{
    auto it = Tones().find(name);
    return it == Tones().end() ? Tones().at("neutral") : it->second;
}

// Outline colour for Inked and InkedG, also used for pupils, nostrils and other dark details.
const Col kInk = Rgb(0x16121E);

// What a look needs for one frame, built once by Draw: the canvas to paint, the request, its size
// and centre as floats, the progress t, the resolved palette, the tint (white when the request has
// none) and the seed. Looks receive it by reference and paint only through Ctx::c.
struct Ctx {
    Canvas& c;
    const Request& r;
    float w, h, cx, cy, t;  // t: frame / (frames - 1), 0 for one frame
    Tone tone;
    Col tint;
    // Equals index * 7919 + 13, so neighbouring indices feed different values to Hash, Noise and
    // Fbm. Example: index 2 gives 15851.
    int seed;
};

// A filled shape with a dark outline `line` pixels wide around it.
template <class D>
void Inked(Canvas& c, D d, Col fill, float line = 1)
{
    // The shapes are distances that are negative inside, so subtracting line grows the shape by
    // line pixels. Painting the grown shape in ink first and the shape itself second leaves an ink
    // ring line pixels wide. Swapping the two calls would bury the fill under the ink.
    c.FillC([&](float x, float y) { return d(x, y) - line; }, kInk);
    c.FillC(d, fill);
}
template <class D, class C>
void InkedG(Canvas& c, D d, C fill, float line = 1)
{
    // Same as Inked, but the fill is a colour chosen per pixel, so the second pass uses Fill
    // instead of FillC.
    c.FillC([&](float x, float y) { return d(x, y) - line; }, kInk);
    c.Fill(d, fill);
}

// Lighter towards the top-left, darker towards the bottom-right.
auto Lit(Col base, float x0, float y0, float size, float k = 0.25f)
{
    // s runs from 0 at (x0, y0) to 1 at (x0 + size, y0 + size), and Clamp01 holds it there beyond
    // either end. Example with k = 0.25: the factor is 1.25 at the top-left point and 0.75 at the
    // bottom-right one.
    return [=](float x, float y) {
        const float s = ((x - x0) + (y - y0)) / (2 * size);
        return Shade(base, 1 + k - 2 * k * Clamp01(s));
    };
}

// ------------------------------------------------------------- characters ---

// How a character stands in a frame: 0 idle, 1 moving, 2 shooting, 3 cheering.
struct Pose {
    // dx and dy shift the figure in pixels; sx and sy scale it about the pivot used by Figure, so
    // sx 1.08 with sy 0.92 makes it wider and lower.
    float dx = 0, dy = 0, sx = 1, sy = 1;
    bool shoot = false, happy = false, move = false;
};

// Poses repeat every four frames, so a longer strip cycles through them: frame 5 gives the moving
// pose. A negative frame gives a negative remainder and lands on the idle default.
Pose PoseOf(int frame)
{
    Pose p;
    switch (frame % 4) {
    // Moving: lean a pixel left, squash and sink a pixel. Feet also lifts the leading foot for
    // this pose.
    case 1: p.move = true, p.dx = -1, p.sx = 1.08f, p.sy = 0.92f, p.dy = 1; break;
    // Shooting: lean 1.5 pixels and stretch taller. The figures add a Flash at the mouth or barrel
    // and move their eyes for this pose.
    case 2: p.shoot = true, p.dx = 1.5f, p.sx = 0.94f, p.sy = 1.05f; break;
    case 3: p.happy = true, p.dy = -0.5f; break;
    default: break;
    }
    return p;
}

// Eyes looking left (the unmirrored facing), or closed arcs when cheering.
void Eye(Canvas& c, float x, float y, float r, const Pose& p, Col white = Rgb(0xFFFFFF), Col pupil = kInk)
{
    // Cheering draws an arc instead of an open eye. A ring is centred below the eye, and every
    // pixel below y + 0.3 r gets the constant 9, which puts it outside the shape, so only the top
    // of the ring is painted.
    if (p.happy) {
        c.FillC([=](float px, float py) {
            const float d = DRing(px, py, x, y + r * 0.6f, r * 0.9f, 1.1f);
            return py > y + r * 0.3f ? 9.f : d;
        }, pupil);
        return;
    }
    // An open eye is three discs: an ink rim 0.7 pixels wider than the white, then the white, then
    // a pupil moved left by 0.35 r (0.45 r when shooting). This makes every figure look along its
    // left-facing direction.
    c.FillC([=](float px, float py) { return DCircle(px, py, x, y, r + 0.7f); }, kInk);
    c.FillC([=](float px, float py) { return DCircle(px, py, x, y, r); }, white);
    const float pr = r * 0.55f, ox = p.shoot ? -r * 0.45f : -r * 0.35f;
    c.FillC([=](float px, float py) { return DCircle(px, py, x + ox, y + 0.2f, pr); }, pupil);
}

void Flash(Canvas& c, float x, float y, Col col)
{
    // Eight points alternating long tips (5 pixels out) and short ones (about 2.5 pixels out) make
    // a four-pointed spark. The count 8 given to DPoly is the number of x, y pairs.
    const float pts[] = {x - 5, y, x - 1, y - 2.5f, x, y - 5, x + 1, y - 2, x + 2, y, x + 1, y + 2, x, y + 5, x - 1, y + 2.5f};
    // The spark is grown by half a pixel, then given a white centre moved slightly left, the
    // direction shots leave in.
    c.FillC([&](float px, float py) { return DPoly(px, py, pts, 8) - 0.5f; }, col);
    c.FillC([&](float px, float py) { return DCircle(px, py, x - 0.5f, y, 1.4f); }, Rgb(0xFFFFFF));
}

void Feet(Canvas& c, float cx, float y, float gap, Col col, const Pose& p)
{
    // Only the left (leading) foot lifts, by 1.5 pixels, on the moving pose; the other stays on
    // the ground line.
    const float lift = p.move ? 1.5f : 0;
    Inked(c, [=](float x, float yy) { return DEllipse(x, yy, cx - gap, y - lift, 3, 1.8f); }, col);
    Inked(c, [=](float x, float yy) { return DEllipse(x, yy, cx + gap, y, 3, 1.8f); }, col);
}

// Each figure in a 32x32 frame, origin at its centre, facing left, feet near
// the bottom.  `P(x, y)` maps a point of the figure at rest to the frame:
// the pose's lean, bounce and squash.
struct Figure {
    Canvas& c;
    Pose p;
    // Scaling pivots on x = 16 and y = 29, the feet line, so squash and stretch keep the feet
    // planted. Example, moving pose (sx 1.08, dx -1, sy 0.92, dy 1): X(20) = 16 + 4 * 1.08 - 1 =
    // 19.32 and Y(9) = 29 - 20 * 0.92 + 1 = 11.6.
    float X(float x) const { return 16 + (x - 16) * p.sx + p.dx; }
    float Y(float y) const { return 29 - (29 - y) * p.sy + p.dy; }
};

void Gator(Figure f)
{
    Canvas& c = f.c;
    const Pose& p = f.p;
    const Col skin = Rgb(0x3FE0C8), belly = Rgb(0xD8FFF0), dark = Rgb(0x1E9A8A);
    // Feet come first so the body covers their tops. Each later call paints over the earlier ones,
    // so the calls below run from back to front.
    Feet(c, f.X(17), f.Y(28.5f), 4, dark, p);
    // Tail to the right, body, long snout to the left.
    const float tail[] = {f.X(22), f.Y(19), f.X(31), f.Y(25), f.X(30), f.Y(27), f.X(21), f.Y(26)};
    // The tail is drawn before the body so the body overlaps its root.
    Inked(c, [&](float x, float y) { return DPoly(x, y, tail, 4); }, dark);
    // The radii scale with sx and sy as well as the centre, so the body squashes with the pose and
    // not only moves.
    InkedG(c, [&](float x, float y) { return DEllipse(x, y, f.X(17), f.Y(21), 8 * p.sx, 7 * p.sy); }, Lit(skin, 9, 14, 14));
    c.FillC([&](float x, float y) { return DEllipse(x, y, f.X(15), f.Y(24), 5, 3.5f); }, belly);
    // Gap in pixels between the jaws: widest when shooting, partly open when cheering, nearly shut
    // otherwise.
    const float jawOpen = p.shoot ? 2.5f : (p.happy ? 1.5f : 0.5f);
    const float upper[] = {f.X(3), f.Y(13), f.X(16), f.Y(10), f.X(19), f.Y(15), f.X(3), f.Y(16)};
    const float lower[] = {f.X(4), f.Y(16) + jawOpen, f.X(17), f.Y(16), f.X(16), f.Y(19), f.X(5), f.Y(18.5f) + jawOpen};
    // The lower jaw goes under the upper one. Only its two front corners drop by jawOpen, so the
    // jaw hinges at the back.
    Inked(c, [&](float x, float y) { return DPoly(x, y, lower, 4); }, dark);
    InkedG(c, [&](float x, float y) { return DPoly(x, y, upper, 4); }, Lit(skin, 3, 10, 14));
    // Teeth along the upper jaw, nostril, ridged back.
    for (int i = 0; i < 4; ++i) {
        // Four teeth 2.8 pixels apart hang from the upper jaw's bottom edge at Y(16.2).
        const float tx = f.X(5.5f + float(i) * 2.8f), ty = f.Y(16.2f);
        const float tooth[] = {tx - 1, ty - 0.5f, tx + 1, ty - 0.5f, tx, ty + 1.6f};
        c.FillC([&](float x, float y) { return DPoly(x, y, tooth, 3); }, Rgb(0xFFFFFF));
    }
    c.FillC([&](float x, float y) { return DCircle(x, y, f.X(4.5f), f.Y(12.8f), 0.9f); }, kInk);
    for (int i = 0; i < 3; ++i)
        c.FillC([&](float x, float y) { return DCircle(x, y, f.X(18 + float(i) * 3), f.Y(14.5f + float(i) * 0.8f), 1.2f); }, dark);
    // The eye is drawn after the head so it sits on top of it.
    Eye(c, f.X(14), f.Y(9.5f), 2.4f, p);
    if (p.shoot) Flash(c, f.X(2), f.Y(16), Rgb(0xAFFFF0));
}

void Squidge(Figure f)
{
    Canvas& c = f.c;
    const Pose& p = f.p;
    const Col skin = Rgb(0x4C9AD0), dark = Rgb(0x245C88), spot = Rgb(0x9ED4F4);
    // Tentacles below, curling; they sway with the frame.
    for (int i = 0; i < 5; ++i) {
        // Tentacle roots are 3.8 pixels apart. The sway alternates direction with the index and is
        // larger on the moving pose.
        const float bx = f.X(8.5f + float(i) * 3.8f), sway = (p.move ? 2.f : 0.8f) * ((i % 2) ? 1 : -1);
        Inked(c, [&](float x, float y) {
            return DSegment(x, y, bx, f.Y(20), bx + sway, f.Y(28.5f), 1.6f);
        }, dark);
    }
    // The head ellipse and a short rounded box are joined with min, which is the union of the two
    // shapes, before inking, so one outline runs round both.
    InkedG(c, [&](float x, float y) {
        return std::min(DEllipse(x, y, f.X(16), f.Y(13), 10.5f * p.sx, 9.5f * p.sy),
                        DBox(x, y, f.X(16), f.Y(19), 10.5f * p.sx, 3, 2));
    }, Lit(skin, 6, 4, 18));
    c.FillC([&](float x, float y) { return DCircle(x, y, f.X(20), f.Y(7), 1.8f); }, spot);
    c.FillC([&](float x, float y) { return DCircle(x, y, f.X(23), f.Y(11), 1.2f); }, spot);
    Eye(c, f.X(9.5f), f.Y(13), 3, p);
    Eye(c, f.X(16.5f), f.Y(13), 3, p);
    // A mouth appears only when shooting (larger) or cheering (smaller).
    if (p.shoot || p.happy)
        c.FillC([&](float x, float y) { return DCircle(x, y, f.X(12.5f), f.Y(19), p.shoot ? 1.8f : 1.2f); }, kInk);
    if (p.shoot) Flash(c, f.X(3), f.Y(16), Rgb(0xCCE8FF));
}

void Kamai(Figure f)
{
    Canvas& c = f.c;
    const Pose& p = f.p;
    const Col body = Rgb(0xFA8C0D), metal = Rgb(0xB8C0C8), visor = Rgb(0x1A2230), glow = Rgb(0x7CF7FF);
    Feet(c, f.X(16), f.Y(28.5f), 4.5f, Rgb(0x6A7078), p);
    // Antenna with a light.
    Inked(c, [&](float x, float y) { return DSegment(x, y, f.X(18), f.Y(6), f.X(20), f.Y(2.5f), 0.6f); }, metal, 0.8f);
    // The antenna light changes colour on the cheering pose.
    c.FillC([&](float x, float y) { return DCircle(x, y, f.X(20), f.Y(2.5f), 1.6f); }, p.happy ? glow : Rgb(0xFF4040));
    InkedG(c, [&](float x, float y) { return DBox(x, y, f.X(16), f.Y(15), 10 * p.sx, 9.5f * p.sy, 3); }, Lit(body, 6, 6, 20));
    // Visor with a single eye scanning left.
    c.FillC([&](float x, float y) { return DBox(x, y, f.X(13.5f), f.Y(13), 6.5f, 3.5f, 2); }, visor);
    // The single eye slides along the visor: furthest forward when shooting, centred when
    // cheering, otherwise near the front.
    const float ex = p.shoot ? f.X(9) : (p.happy ? f.X(13.5f) : f.X(10.5f));
    // The glow goes first and the white disc over it, so the halo shows only around the eye.
    c.Glow([&](float x, float y) { return DCircle(x, y, ex, f.Y(13), 1.4f); }, glow, 2.5f);
    c.FillC([&](float x, float y) { return DCircle(x, y, ex, f.Y(13), 1.5f); }, Rgb(0xFFFFFF));
    // Vents and the side bolt.
    for (int i = 0; i < 3; ++i)
        c.FillC([&](float x, float y) { return DBox(x, y, f.X(12 + float(i) * 3), f.Y(20.5f), 0.6f, 1.6f); }, Shade(body, 0.6f));
    Inked(c, [&](float x, float y) { return DCircle(x, y, f.X(25.5f), f.Y(15), 2); }, metal, 0.8f);
    if (p.shoot) Flash(c, f.X(3.5f), f.Y(16), Rgb(0xFFD070));
}

void Parker(Figure f)
{
    Canvas& c = f.c;
    const Pose& p = f.p;
    const Col suit = Rgb(0x6628E2), face = Rgb(0xF6D8C0), hat = Rgb(0x2A1840);
    Feet(c, f.X(16), f.Y(28.5f), 4, Rgb(0x1E1430), p);
    InkedG(c, [&](float x, float y) { return DEllipse(x, y, f.X(16), f.Y(21.5f), 8.5f * p.sx, 6.5f * p.sy); }, Lit(suit, 8, 15, 14));
    // Bow tie and buttons.
    const float tie[] = {f.X(13), f.Y(15.5f), f.X(16), f.Y(17), f.X(19), f.Y(15.5f), f.X(19), f.Y(18.5f), f.X(16), f.Y(17), f.X(13), f.Y(18.5f)};
    c.FillC([&](float x, float y) { return DPoly(x, y, tie, 6); }, Rgb(0xFF4A6A));
    c.FillC([&](float x, float y) { return DCircle(x, y, f.X(16), f.Y(21.5f), 0.8f); }, Rgb(0xE8E0FF));
    c.FillC([&](float x, float y) { return DCircle(x, y, f.X(16), f.Y(24.5f), 0.8f); }, Rgb(0xE8E0FF));
    // The head is drawn after the body so it overlaps the collar.
    InkedG(c, [&](float x, float y) { return DEllipse(x, y, f.X(15), f.Y(11.5f), 6.5f * p.sx, 5.5f * p.sy); }, Lit(face, 8, 6, 12, 0.12f));
    // Top hat, lifted when cheering.
    const float lift = p.happy ? -1.f : 0.f;
    // Brim and crown are joined with min and lifted by the same amount. A band in the suit colour
    // then covers the lower part of the crown.
    Inked(c, [&](float x, float y) {
        return std::min(DBox(x, y, f.X(15.5f), f.Y(6.5f) + lift, 8.5f, 1.2f, 0.6f), DBox(x, y, f.X(15.5f), f.Y(2.8f) + lift, 5, 3.6f, 0.8f));
    }, hat);
    c.FillC([&](float x, float y) { return DBox(x, y, f.X(15.5f), f.Y(4.8f) + lift, 5, 0.9f); }, suit);
    // Moustache, monocle on the leading eye.
    c.FillC([&](float x, float y) {
        return std::min(DEllipse(x, y, f.X(10.5f), f.Y(14.2f), 2.6f, 1.1f), DEllipse(x, y, f.X(14.5f), f.Y(14.2f), 2.6f, 1.1f));
    }, Rgb(0x4A3020));
    // Order: the left eye, then the monocle ring and its chain over it, then the right eye, which
    // the monocle does not reach.
    Eye(c, f.X(11), f.Y(10.5f), 1.5f, p);
    c.FillC([&](float x, float y) { return DRing(x, y, f.X(11), f.Y(10.5f), 2.6f, 0.8f); }, Rgb(0xFFD040));
    c.FillC([&](float x, float y) { return DSegment(x, y, f.X(13.3f), f.Y(11.5f), f.X(15), f.Y(17), 0.3f); }, Rgb(0xFFD040));
    Eye(c, f.X(17), f.Y(10.5f), 1.5f, p);
    if (p.shoot) Flash(c, f.X(3.5f), f.Y(19), Rgb(0xD8C0FF));
}

void Sasscii(Figure f)
{
    Canvas& c = f.c;
    const Pose& p = f.p;
    const Col shell = Rgb(0xC8CCC0), screen = Rgb(0x0C1A0C), green = Rgb(0x30FF40);
    Feet(c, f.X(16), f.Y(28.5f), 5, Rgb(0x70746A), p);
    // A terminal: a beige case, a dark screen with a face made of text.
    InkedG(c, [&](float x, float y) { return DBox(x, y, f.X(16), f.Y(15), 11 * p.sx, 10 * p.sy, 2); }, Lit(shell, 5, 5, 22, 0.15f));
    // The screen sits left of the case centre, leaving room on the right for the small light drawn
    // later. The scan-line layer over it uses alpha 0.10 on odd pixel rows and 0.02 on even ones,
    // from int(y) % 2.
    c.FillC([&](float x, float y) { return DBox(x, y, f.X(14.5f), f.Y(14), 8 * p.sx, 7 * p.sy, 1.2f); }, screen);
    // Scan lines.
    c.Fill([&](float x, float y) { return DBox(x, y, f.X(14.5f), f.Y(14), 7.5f * p.sx, 6.5f * p.sy); },
           [&](float, float y) { return WithAlpha(green, (int(y) % 2) ? 0.10f : 0.02f); });
    // The face: eyes as two blocks (caret arcs when cheering), the mouth a cursor.
    const float ey = f.Y(11.5f);
    // Cheering draws each eye as a caret: two segments meeting at a peak 0.8 pixels above ey.
    if (p.happy) {
        for (int k = 0; k < 2; ++k) {
            const float ex = f.X(10.5f + float(k) * 5);
            c.FillC([&](float x, float y) { return std::min(DSegment(x, y, ex - 1.5f, ey + 1, ex, ey - 0.8f, 0.55f), DSegment(x, y, ex, ey - 0.8f, ex + 1.5f, ey + 1, 0.55f)); }, green);
        }
    } else {
        for (int k = 0; k < 2; ++k) {
            // Shooting moves both block eyes a pixel left, towards the facing.
            const float ex = f.X(10 + float(k) * 5) - (p.shoot ? 1.f : 0.f);
            c.FillC([&](float x, float y) { return DBox(x, y, ex, ey, 1, 1.6f); }, green);
        }
    }
    // The mouth is a cursor bar whose half-width drops from 3 to 1.5 when shooting.
    const float mw = p.shoot ? 1.5f : 3.f;
    c.FillC([&](float x, float y) { return DBox(x, y, f.X(12.5f), f.Y(17.5f), mw, 0.7f); }, green);
    c.FillC([&](float x, float y) { return DBox(x, y, f.X(24.5f), f.Y(20), 1, 1); }, Rgb(0x40FF40));
    if (p.shoot) Flash(c, f.X(3), f.Y(15), Rgb(0xA0FFA0));
}

void Gary(Figure f)
{
    Canvas& c = f.c;
    const Pose& p = f.p;
    const Col sheet = Rgb(0xC896DC), light = Rgb(0xF0E0FA);
    // A lost ghost: a rounded sheet with a wavy hem, floating.
    const float hover = p.move ? -1.5f : 0.f;
    // An ellipse head is joined with a skirt box whose lower edge is cut by a sine hem: max(skirt,
    // hem) keeps only the part of the box above the wavy line. The whole shape is sampled at y -
    // hover, which raises it 1.5 pixels on the moving pose.
    auto body = [&](float x, float y) {
        const float yy = y - hover;
        const float top = DEllipse(x, yy, f.X(16), f.Y(13), 10 * p.sx, 10 * p.sy);
        const float skirt = DBox(x, yy, f.X(16), f.Y(20), 10 * p.sx, 7.5f, 0);
        // Amplitude 1.4 pixels and a period of about 6.6 pixels (2π / 0.95), with the wave
        // starting at X(6).
        const float wave = Sin((x - f.X(6)) * 0.95f) * 1.4f;
        const float hem = yy - (f.Y(26.5f) + wave);
        return std::min(top, std::max(skirt, hem));
    };
    // The fill fades along the diagonal from light at the top-left to the full sheet colour where
    // x + y reaches 40.
    InkedG(c, body, [&](float x, float y) {
        return MixCol(light, sheet, Clamp01((x - 6 + y - 4) / 30));
    });
    // Dark whites with white pupils make hollow-looking eyes. They shift with hover so they stay
    // on the floating body.
    Eye(c, f.X(11), f.Y(12) + hover, 2.3f, p, Rgb(0x2A1838), Rgb(0xFFFFFF));
    Eye(c, f.X(17.5f), f.Y(12) + hover, 2.3f, p, Rgb(0x2A1838), Rgb(0xFFFFFF));
    // A worried mouth, an "o" when shooting.
    if (p.shoot)
        c.FillC([&](float x, float y) { return DRing(x, y, f.X(13.5f), f.Y(18) + hover, 1.6f, 1); }, Rgb(0x2A1838));
    else if (!p.happy)
        c.FillC([&](float x, float y) { return DRing(x, y, f.X(14), f.Y(20.5f) + hover, 2.5f, 0.9f) + (y < f.Y(19) + hover ? 0.f : 9.f); }, Rgb(0x2A1838));
    // Half-transparent highlight on the upper right of the sheet.
    c.FillC([&](float x, float y) { return DEllipse(x, y, f.X(20.5f), f.Y(7) + hover, 2, 1.3f); }, Rgb(0xFFFFFF, 0.7f));
    if (p.shoot) Flash(c, f.X(3.5f), f.Y(16), Rgb(0xF0C8FF));
}

void Turtle(Figure f)
{
    Canvas& c = f.c;
    const Pose& p = f.p;
    const Col shell = Rgb(0xDC1313), rim = Rgb(0xFFD0A0), skin = Rgb(0x7CCB5A);
    Feet(c, f.X(16), f.Y(28.5f), 6, Shade(skin, 0.75f), p);
    // Head forward to the left, tucked back when shooting.
    const float hx = p.shoot ? f.X(7.5f) : f.X(5.5f);
    InkedG(c, [&](float x, float y) { return DEllipse(x, y, hx, f.Y(18), 4.5f, 4); }, Lit(skin, 2, 14, 8));
    Eye(c, hx - 1, f.Y(16.8f), 1.6f, p);
    // The domed shell with hexagon plates and a rim.
    Inked(c, [&](float x, float y) { return DBox(x, y, f.X(17), f.Y(23.5f), 10.5f * p.sx, 2.2f, 1.5f); }, rim);
    // The upper half of an ellipse: max with y - Y(22.5) removes everything below the rim line.
    auto dome = [&](float x, float y) {
        return std::max(DEllipse(x, y, f.X(17), f.Y(22), 10 * p.sx, 12 * p.sy), y - f.Y(22.5f));
    };
    InkedG(c, dome, Lit(shell, 8, 10, 16));
    for (int i = 0; i < 3; ++i) {
        const float px = f.X(12 + float(i) * 5), py = f.Y(i == 1 ? 15.5f : 18.5f);
        // Each plate ring is intersected with the dome shrunk by one pixel (dome + 1), so no plate
        // crosses the shell's outline.
        c.FillC([&](float x, float y) { return std::max(DRing(x, y, px, py, 2.2f, 0.8f), dome(x, y) + 1); }, Shade(shell, 0.55f));
    }
    // A small top hat: the top turtle.
    const float lift = p.happy ? -1.f : 0.f;
    // The hat is drawn last so it sits on the dome, and it lifts a pixel on the cheering pose.
    Inked(c, [&](float x, float y) {
        return std::min(DBox(x, y, f.X(17), f.Y(10.5f) + lift, 4.5f, 0.9f), DBox(x, y, f.X(17), f.Y(7.5f) + lift, 2.8f, 3));
    }, Rgb(0x202020), 0.8f);
    c.FillC([&](float x, float y) { return DBox(x, y, f.X(17), f.Y(9) + lift, 2.8f, 0.7f); }, Rgb(0xFFD040));
    if (p.shoot) Flash(c, f.X(2), f.Y(18), Rgb(0xFFB0A0));
}

void Strangeman(Figure f)
{
    Canvas& c = f.c;
    const Pose& p = f.p;
    const Col skin = Rgb(0xFEF80E), coat = Rgb(0x3C3A50), q = Rgb(0xFEF80E);
    Feet(c, f.X(16), f.Y(28.5f), 3.5f, Rgb(0x2A2838), p);
    // A long coat, a star-shaped head with a question-mark curl above it.
    const float coatPts[] = {f.X(10), f.Y(16), f.X(22), f.Y(16), f.X(24), f.Y(27), f.X(8), f.Y(27)};
    // The coat polygon is grown by half a pixel before inking.
    InkedG(c, [&](float x, float y) { return DPoly(x, y, coatPts, 4) - 0.5f; }, Lit(coat, 8, 16, 14, 0.35f));
    c.FillC([&](float x, float y) { return DBox(x, y, f.X(16), f.Y(21.5f), 0.5f, 5); }, Shade(coat, 1.5f));
    std::vector<float> star;
    for (int k = 0; k < 10; ++k) {
        // Ten points alternating 8 and 4.2 pixels out form a five-pointed star. The moving pose
        // turns it by 0.25 radians.
        const float a = float(k) * kPi / 5 + (p.move ? 0.25f : 0.f), rr = (k % 2) ? 4.2f : 8.f;
        star.push_back(f.X(16) + Cos(a) * rr * p.sx);
        star.push_back(f.Y(10) + Sin(a) * rr * p.sy);
    }
    InkedG(c, [&](float x, float y) { return DPoly(x, y, star.data(), 10) - 0.6f; }, Lit(skin, 8, 2, 16, 0.2f));
    // The "?" curl.
    const float qy = p.happy ? -0.5f : 0.f;
    // max with the second term keeps mostly the upper part of the ring. Above Y(3.5) + qy that
    // term is negative unless x is more than 9 pixels left of X(21.5); below it, the term is
    // positive unless x is more than 9 pixels right of X(21.5).
    c.FillC([&](float x, float y) {
        const float arc = std::max(DRing(x, y, f.X(22.5f), f.Y(2.8f) + qy, 2, 1), -(x - f.X(21.5f)) + (y > f.Y(3.5f) + qy ? 9.f : -9.f));
        return arc;
    }, q);
    Eye(c, f.X(13.5f), f.Y(9.5f), 1.8f, p);
    Eye(c, f.X(18.5f), f.Y(9.5f), 1.8f, p);
    c.FillC([&](float x, float y) { return DSegment(x, y, f.X(13.5f), f.Y(13), f.X(17), f.Y(12.5f), 0.6f); }, kInk);
    if (p.shoot) Flash(c, f.X(4), f.Y(20), Rgb(0xFFFF90));
}

void Rhea(Figure f)
{
    Canvas& c = f.c;
    const Pose& p = f.p;
    const Col suit = Rgb(0xF4F6FA), shade = Rgb(0xB8C4D4), visor = Rgb(0x22304A);
    Feet(c, f.X(16), f.Y(28.5f), 4.5f, shade, p);
    // Backpack, round suit, helmet with a dark visor and its glint.
    Inked(c, [&](float x, float y) { return DBox(x, y, f.X(25), f.Y(18), 3, 6, 1.5f); }, shade);
    InkedG(c, [&](float x, float y) { return DEllipse(x, y, f.X(16), f.Y(21), 8.5f * p.sx, 6.5f * p.sy); }, Lit(suit, 8, 15, 14));
    c.FillC([&](float x, float y) { return DBox(x, y, f.X(14), f.Y(21), 3, 2, 0.8f); }, Rgb(0x40C0FF));
    c.FillC([&](float x, float y) { return DCircle(x, y, f.X(13), f.Y(21), 0.7f); }, Rgb(0xFF5050));
    InkedG(c, [&](float x, float y) { return DCircle(x, y, f.X(16), f.Y(10.5f), 8.5f); }, Lit(suit, 8, 2, 16));
    // The visor fades from a lighter blue at its top-left to the visor colour, reached fully where
    // x + y = 24.
    c.Fill([&](float x, float y) { return DEllipse(x, y, f.X(13), f.Y(10.5f), 5.5f, 4.5f); },
           [&](float x, float y) { return MixCol(Rgb(0x4A6A9A), visor, Clamp01((x - 8 + y - 6) / 10)); });
    // Cheering shows an arc: max with Y(10.5) - y keeps only the lower half of the ring.
    if (p.happy)
        c.FillC([&](float x, float y) { return std::max(DRing(x, y, f.X(13), f.Y(10), 2.5f, 0.9f), f.Y(10.5f) - y); }, Rgb(0x9FE8FF));
    else {
        const float ex = p.shoot ? -1.2f : -0.6f;
        c.FillC([&](float x, float y) { return std::min(DCircle(x, y, f.X(11) + ex, f.Y(10), 1), DCircle(x, y, f.X(15) + ex, f.Y(10), 1)); }, Rgb(0x9FE8FF));
    }
    c.FillC([&](float x, float y) { return DEllipse(x, y, f.X(10.5f), f.Y(8), 1.5f, 0.9f); }, Rgb(0xFFFFFF, 0.85f));
    if (p.shoot) Flash(c, f.X(3.5f), f.Y(20), Rgb(0xE0F0FF));
}

void Flamingler(Figure f)
{
    Canvas& c = f.c;
    const Pose& p = f.p;
    const Col pink = Rgb(0xFF40E0), light = Rgb(0xFFA8F0), beak = Rgb(0xFFF0F8);
    // One leg (two when moving), a round body, an S-shaped neck, a hooked beak.
    Inked(c, [&](float x, float y) { return DSegment(x, y, f.X(18), f.Y(22), f.X(18), f.Y(28.5f), 0.6f); }, Rgb(0xFF80C0), 0.8f);
    if (p.move) Inked(c, [&](float x, float y) { return DSegment(x, y, f.X(20), f.Y(22), f.X(23), f.Y(27), 0.6f); }, Rgb(0xFF80C0), 0.8f);
    InkedG(c, [&](float x, float y) { return DEllipse(x, y, f.X(19), f.Y(18.5f), 8 * p.sx, 5.5f * p.sy); }, Lit(pink, 11, 13, 14));
    const float wing[] = {f.X(16), f.Y(17), f.X(27), f.Y(16), f.X(24), f.Y(21)};
    c.FillC([&](float x, float y) { return DPoly(x, y, wing, 3); }, light);
    // The head rises 0.7 pixels on the cheering pose, and the neck's upper segment ends a pixel
    // below the head centre so the two overlap.
    const float neckTop = p.happy ? 4.8f : 5.5f;
    Inked(c, [&](float x, float y) {
        return std::min(DSegment(x, y, f.X(13), f.Y(16), f.X(10), f.Y(11), 1.6f), DSegment(x, y, f.X(10), f.Y(11), f.X(12), f.Y(neckTop + 1), 1.6f));
    }, pink);
    const float hx = f.X(11), hy = f.Y(neckTop);
    Inked(c, [&](float x, float y) { return DCircle(x, y, hx, hy, 3.2f); }, pink);
    // The beak points left from the head. Its tip is near hx - 8, and the flash is placed at hx -
    // 10, just beyond it.
    const float beakPts[] = {hx - 2, hy - 1.5f, hx - 8, hy + 0.5f, hx - 7, hy + 3, hx - 2, hy + 1.5f};
    Inked(c, [&](float x, float y) { return DPoly(x, y, beakPts, 4); }, beak, 0.8f);
    c.FillC([&](float x, float y) { return DCircle(x, y, hx - 7, hy + 1.5f, 1.2f); }, kInk);
    Eye(c, hx - 0.5f, hy - 0.8f, 1.3f, p);
    if (p.shoot) Flash(c, hx - 10, hy + 1, Rgb(0xFFC0F0));
}

// ---------------------------------------------------------------- helpers ---


// Value-noise texture over an area, a multiplier of `base`.
auto Grain(const Ctx& x, Col base, float scale, float amount, int seedAdd = 0, int period = 0)
{
    // seedAdd gives different grain to parts of one drawing (Brick passes row * 7 + col). When
    // period is non-zero it goes to Fbm so the texture repeats; the tiling backgrounds pass values
    // such as int(x.w / 12) to match their scale.
    const int seed = x.seed + seedAdd;
    return [=](float px, float py) {
        // The multiplier is 1 - amount / 2 + amount * n. Example, amount 0.2: n = 0 gives 0.9, n =
        // 0.5 leaves base unchanged, n = 1 gives 1.1.
        const float n = Fbm(px / scale, py / scale, seed, 3, period);
        return Shade(base, 1 - amount / 2 + amount * n);
    };
}

void Stars(Canvas& c, int seed, int count, float bright, bool tileable)
{
    const float w = float(c.W()), h = float(c.H());
    for (int i = 0; i < count; ++i) {
        // Position, size and colour come from Hash on the star index with separate channels 1 to
        // 4, so a given seed always places the same stars. For m from 0 to 1 the radius runs from
        // 0.35 to 1.45, skewed small by m * m, and larger stars are also brighter.
        const float sx = Hash(i, 1, seed) * w, sy = Hash(i, 2, seed) * h, m = Hash(i, 3, seed);
        const float r = 0.35f + m * m * 1.1f;
        const Col col = MixCol(Rgb(0xFFFFFF), Hash(i, 4, seed) < 0.5f ? Rgb(0x9FC8FF) : Rgb(0xFFE0B0), 0.4f);
        // Tileable stars are drawn nine times, shifted by -1, 0 and +1 canvas widths and heights,
        // so a star near an edge also appears wrapped in from the opposite edge. Otherwise both
        // loops run once with ox = oy = -1 and the star is drawn unshifted at (sx, sy).
        for (int ox = -1; ox <= (tileable ? 1 : -1); ++ox)
            for (int oy = -1; oy <= (tileable ? 1 : -1); ++oy) {
                const float px = sx + (tileable ? float(ox) * w : 0), py = sy + (tileable ? float(oy) * h : 0);
                if (!tileable && (ox != -1 || oy != -1)) continue;
                const float qx = tileable ? px : sx, qy = tileable ? py : sy;
                // FillIn limits the work to a 6x6 box around the star, enough for the largest
                // radius.
                c.FillIn(qx - 3, qy - 3, qx + 3, qy + 3, [=](float X, float Y) { return DCircle(X, Y, qx, qy, r); },
                         [=](float, float) { return WithAlpha(col, bright * (0.4f + 0.6f * m)); });
            }
    }
}

// -------------------------------------------------------------- the looks ---

using LookFn = std::function<void(Ctx&)>;

void Character(Ctx& x, void (*draw)(Figure))
{
    // Character strips follow PoseOf, so frame k of a strip shows the pose for k % 4.
    draw(Figure{x.c, PoseOf(x.r.frame)});
}

// A plain light shape for indices the game never draws.
void Plain(Ctx& x)
{
    // The box fills the cell less two pixels on each side for the outline, with corners rounded by
    // a sixth of the shorter side.
    Inked(x.c, [&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2 - 2, x.h / 2 - 2, std::min(x.w, x.h) / 6); },
          Rgb(0xE8ECF0));
}

void Floor(Ctx& x)
{
    Canvas& c = x.c;
    // tn picks the pattern and t, already resolved by ToneOf, its colours. An unknown tone gets
    // neutral colours and no pattern.
    const std::string& tn = x.r.tone;
    const Tone& t = x.tone;
    // A paving slab filling the cell, a thin dark seam around it, a bevel.
    c.FillC([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, Shade(t.light, 0.55f));
    const float hw = x.w / 2 - 2;
    c.FillC([&](float px, float py) { return DBox(px, py, x.cx - 1, x.cy - 1, hw - 1, hw - 1, 3); }, Shade(t.light, 1.2f));
    c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, hw - 2.5f, hw - 2.5f, 3); }, Grain(x, t.light, 10, 0.16f, 0, 0));
    // over clips a pattern to the inside of the face: the max of two distances is their
    // intersection, so no pattern reaches the bevel.
    auto inside = [&](float px, float py) { return DBox(px, py, x.cx, x.cy, hw - 3, hw - 3, 3); };
    auto over = [&](auto d, Col col) { c.FillC([&](float px, float py) { return std::max(d(px, py), inside(px, py)); }, col); };
    const Col line = Shade(t.light, 0.8f);
    if (tn == "station") {
        // Four plates, rivets, a hatched rim.
        over([&](float px, float py) { return std::min(std::abs(px - x.cx), std::abs(py - x.cy)) - 0.7f; }, line);
        for (int i = 0; i < 4; ++i) {
            // Rivets sit 38 pixels from the centre in each diagonal direction, picked by the two
            // low bits of i. A lighter dot moved up-left gives each a highlight.
            const float rx = x.cx + ((i & 1) ? 1 : -1) * 38, ry = x.cy + ((i & 2) ? 1 : -1) * 38;
            c.FillC([&](float px, float py) { return DCircle(px, py, rx, ry, 2); }, Shade(t.light, 0.7f));
            c.FillC([&](float px, float py) { return DCircle(px, py, rx - 0.5f, ry - 0.5f, 1); }, Shade(t.light, 1.3f));
        }
        over([&](float px, float py) { return DRing(px, py, x.cx, x.cy, 14, 2); }, Shade(t.accent, 1.35f));
    } else if (tn == "titan") {
        // Sandy ground with pebbles.
        for (int i = 0; i < 14; ++i) {
            // Fourteen pebbles placed by Hash between 10 and 86 on each axis, with radius from 1.5
            // to 4.5, stretched 1.3 times across.
            const float px0 = 10 + Hash(i, 1, x.seed) * 76, py0 = 10 + Hash(i, 2, x.seed) * 76, r = 1.5f + Hash(i, 3, x.seed) * 3;
            over([&](float px, float py) { return DEllipse(px, py, px0, py0, r * 1.3f, r); }, Shade(t.light, 0.82f));
        }
        // A sine track through the middle, 1.6 pixels wide, with a period of about 94 pixels (2π *
        // 15).
        over([&](float px, float py) { return std::abs(py - x.cy - 8 * Sin(px / 15)) - 0.8f; }, Shade(t.light, 0.9f));
    } else if (tn == "europa") {
        // Ice with cracks and a shine.
        over([&](float px, float py) { return DSegment(px, py, 12, 30, 50, 44, 0.6f); }, Shade(t.accent, 1.2f));
        over([&](float px, float py) { return DSegment(px, py, 50, 44, 82, 36, 0.6f); }, Shade(t.accent, 1.2f));
        over([&](float px, float py) { return DSegment(px, py, 50, 44, 58, 84, 0.6f); }, Shade(t.accent, 1.2f));
        over([&](float px, float py) { return DSegment(px, py, 18, 78, 34, 62, 2.5f); }, Rgb(0xFFFFFF, 0.6f));
    } else if (tn == "io") {
        // Basalt with glowing seams.
        over([&](float px, float py) { return std::abs(Fbm(px / 22, py / 22, x.seed + 7, 3) - 0.5f) * 40 - 0.9f; }, t.accent);
    } else if (tn == "colony") {
        // Turf in a metal frame: grass tufts.
        over([&](float px, float py) { return DBox(px, py, x.cx, x.cy, 36, 36, 4); }, Shade(t.accent, 1.3f));
        for (int i = 0; i < 18; ++i) {
            const float gx = 16 + Hash(i, 1, x.seed) * 64, gy = 18 + Hash(i, 2, x.seed) * 62;
            over([&](float px, float py) { return std::min(DSegment(px, py, gx, gy, gx - 2, gy - 5, 0.6f), DSegment(px, py, gx, gy, gx + 2, gy - 4, 0.6f)); },
                 Shade(t.accent, 0.8f));
        }
    } else if (tn == "amalthea") {
        // Hexagonal basalt columns.
        over([&](float px, float py) {
            // Rows are 16 pixels tall and columns 16 * 1.732 wide, with odd rows offset by half a
            // column. Adding 100 before int() and subtracting it after turns truncation into
            // flooring for coordinates above -100.
            const float s = 16, qx = px / (s * 1.732f), qy = py / s;
            const float row = float(int(qy + 100)) - 100, off = (int(row) % 2) ? 0.5f : 0.f;
            const float fx = qx + off - float(int(qx + off + 100) - 100) - 0.5f, fy = qy - row - 0.5f;
            // Negative only within 0.06 of a cell's border (max(|fx|, |fy|) > 0.44), so the
            // pattern draws the joints. Example: qy = 2.3 gives row 2, no offset and fy = -0.2; fx
            // = 0.47 then gives (0.44 - 0.47) * 14.4 < 0, a joint pixel.
            return (0.44f - std::max(std::abs(fx), std::abs(fy))) * s * 0.9f;
        }, Shade(t.light, 0.78f));
    } else if (tn == "ganymede") {
        // Cobbles.
        over([&](float px, float py) {
            // The difference of two offset noise fields; the pattern covers every pixel where they
            // differ by more than 0.06.
            const float n = Noise(px / 12, py / 12, x.seed + 3) - Noise(px / 12 + 5.3f, py / 12 + 1.7f, x.seed + 4);
            return (0.06f - std::abs(n)) * 20;
        }, Shade(t.light, 0.75f));
    } else if (tn == "hegemon") {
        // Circuit lines and pads.
        over([&](float px, float py) { return std::min({DSegment(px, py, 12, 30, 40, 30, 0.8f), DSegment(px, py, 40, 30, 56, 46, 0.8f),
                                                        DSegment(px, py, 56, 46, 84, 46, 0.8f), DSegment(px, py, 30, 84, 30, 60, 0.8f),
                                                        DSegment(px, py, 30, 60, 48, 60, 0.8f)}); }, Shade(t.accent, 1.3f));
        // Pads at (12, 30) and (84, 46), the two ends of the upper trace.
        for (float p : {12.f, 84.f})
            over([&](float px, float py) { return DCircle(px, py, p, p == 12 ? 30.f : 46.f, 2.5f); }, Shade(t.accent, 1.2f));
    }
}

void Node(Ctx& x)
{
    Canvas& c = x.c;
    // A raised stepping pad: where a character can stand.  Frame 0 is whole,
    // the rest crumble: cracks, then chunks falling away.
    const int f = x.r.frame, n = std::max(1, x.r.frames - 1);
    // k runs from 0 on the whole pad to 1 on the last frame. n is at least 1, so a one-frame
    // request gives k = 0 without dividing by zero. Example: 5 frames, frame 2 gives k = 0.5.
    const float k = float(f) / float(n);
    const std::string& kind = x.r.tone;  // plain, slip, fall
    // An unknown kind is drawn as the plain pad with the ring marker.
    const Col base = kind == "slip" ? Rgb(0xE4F8FF) : (kind == "fall" ? Rgb(0xF8ECDC) : Rgb(0xF2F2F2));
    const float half = 34;
    auto pad = [&](float px, float py) {
        float d = DBox(px, py, x.cx, x.cy, half, half, 8);
        // Crumbling: chunks missing from the corners, more each frame.
        for (int i = 0; i < 8 && f > 0; ++i) {
            if (float(i) >= k * 8) break;
            const float a = float(i) * 2.4f + 0.5f;
            const float bx = x.cx + Cos(a) * 36, by = x.cy + Sin(a) * 36;
            // max with a negated circle subtracts that circle from the pad.
            d = std::max(d, -DCircle(px, py, bx, by, 8 + 10 * k));
        }
        return d;
    };
    // The shadow goes first: sampling at (px - 2, py - 3) draws the pad moved 2 right and 3 down.
    c.FillC([&](float px, float py) { return pad(px - 2, py - 3); }, Rgb(0x000000, 0.25f));
    // The face darkens towards the bottom-right over about 110 pixels, and by a further quarter at
    // the last frame.
    InkedG(c, pad, [&](float px, float py) {
        const float s = Clamp01((px + py - 20) / 110);
        return Shade(base, 1.05f - 0.25f * s - 0.25f * k);
    }, 1.5f);
    // An inner groove between insets 5 and 7. The + 9 term removes it wherever the pad's edge is
    // within two pixels, so the bites cut it cleanly.
    c.FillC([&](float px, float py) { return std::max(DBox(px, py, x.cx, x.cy, half - 5, half - 5, 5) , -DBox(px, py, x.cx, x.cy, half - 7, half - 7, 4)) + (pad(px, py) > -2 ? 9.f : 0.f); },
            Shade(base, 0.8f));
    // Each detail below is intersected with the pad shrunk by 2 or 3 pixels (pad + n), so details
    // disappear with the chunks that crumble away.
    if (kind == "slip") {
        // Slick shine streaks: characters slide across.
        for (int i = 0; i < 3; ++i)
            c.FillC([&](float px, float py) { return std::max(DSegment(px, py, x.cx - 20 + float(i) * 14, x.cy + 18, x.cx - 4 + float(i) * 14, x.cy - 18, 2.2f - float(i) * 0.5f), pad(px, py) + 3); },
                    Rgb(0x9FE0FF));
    } else if (kind == "fall") {
        // A cracked plate with warning corners.
        c.FillC([&](float px, float py) { return std::max(std::min({DSegment(px, py, x.cx - 22, x.cy - 10, x.cx - 2, x.cy + 2, 1.1f),
                                                                      DSegment(px, py, x.cx - 2, x.cy + 2, x.cx + 6, x.cy + 24, 1.1f),
                                                                      DSegment(px, py, x.cx - 2, x.cy + 2, x.cx + 22, x.cy - 6, 1.1f)}), pad(px, py) + 2); },
                Rgb(0x6A5040));
        // Warning triangles in the four corners, 18 to 28 pixels out, with the signs taken from
        // the two low bits of i.
        for (int i = 0; i < 4; ++i) {
            const float sx = (i & 1) ? 1.f : -1.f, sy = (i & 2) ? 1.f : -1.f;
            const float tri[] = {x.cx + sx * 28, x.cy + sy * 28, x.cx + sx * 18, x.cy + sy * 28, x.cx + sx * 28, x.cy + sy * 18};
            c.FillC([&](float px, float py) { return std::max(DPoly(px, py, tri, 3), pad(px, py) + 2); }, Rgb(0xFFB020));
        }
    } else {
        // A stand marker: a ring with a dot.
        c.FillC([&](float px, float py) { return std::max(DRing(px, py, x.cx, x.cy, 12, 2.5f), pad(px, py) + 2); }, Shade(base, 0.72f));
        c.FillC([&](float px, float py) { return std::max(DCircle(px, py, x.cx, x.cy, 3), pad(px, py) + 2); }, Shade(base, 0.72f));
    }
    // Cracks spreading with the crumble.
    if (f > 0)
        for (int i = 0; i < f * 2; ++i) {
            // Two cracks per frame step. Each runs from 6 to 12 pixels out to 22 to 36 pixels out,
            // bent by 0.3 radians. Hash on i keeps earlier cracks where they were as frames add
            // new ones.
            const float a = float(i) * 1.9f, r0 = 6 + Hash(i, 0, x.seed) * 6, r1 = 22 + Hash(i, 1, x.seed) * 14;
            c.FillC([&](float px, float py) { return std::max(DSegment(px, py, x.cx + Cos(a) * r0, x.cy + Sin(a) * r0, x.cx + Cos(a + 0.3f) * r1, x.cy + Sin(a + 0.3f) * r1, 0.9f), pad(px, py) + 1); },
                    Rgb(0x3A3038));
        }
}

void Block(Ctx& x)
{
    Canvas& c = x.c;
    const Tone& t = x.tone;
    // A crate standing up out of the floor: a shadow, a front face below its top.
    const float hw = x.w / 2 - 4, top = 6, front = 12;
    // The shadow is moved 3 pixels right and 4 down.
    c.FillC([&](float px, float py) { return DBox(px, py, x.cx + 3, x.cy + 4, hw, hw, 4); }, Rgb(0x000000, 0.35f));
    Inked(c, [&](float px, float py) { return DBox(px, py, x.cx, x.cy + front / 2 - 2, hw, hw - front / 2 + 2 - top / 2 + 3, 4); }, Shade(t.accent, 0.6f), 1.5f);
    auto topFace = [&](float px, float py) { return DBox(px, py, x.cx, x.cy - front / 2 + 1, hw, hw - front / 2 - 1, 4); };
    InkedG(c, topFace, Grain(x, Shade(t.accent, 1.15f), 9, 0.2f), 1.5f);
    // A panel inset and cross-brace on the top face.
    c.FillC([&](float px, float py) { return std::max(-DBox(px, py, x.cx, x.cy - 5, hw - 9, hw - 15, 3), topFace(px, py) + 4); }, Shade(t.accent, 1.4f));
    // Cross-brace: two diagonals clipped to the top face shrunk by 9 pixels.
    c.FillC([&](float px, float py) { return std::max(std::min(DSegment(px, py, x.cx - 24, x.cy - 28, x.cx + 24, x.cy + 18, 2), DSegment(px, py, x.cx + 24, x.cy - 28, x.cx - 24, x.cy + 18, 2)), topFace(px, py) + 9); },
            Shade(t.accent, 0.85f));
    // Three dark slots along the front face, 28 pixels apart.
    for (int i = 0; i < 3; ++i)
        c.FillC([&](float px, float py) { return DBox(px, py, x.cx - 28 + float(i) * 28, x.cy + hw - 3, 8, 1.2f); }, Shade(t.accent, 0.4f));
}

void Border(Ctx& x)
{
    Canvas& c = x.c;
    // The arena's wall: dark steel with hazard stripes round the rim.
    c.FillC([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, Rgb(0x30343C));
    // The stripe layer's shape covers the whole cell. The grain plate drawn next covers all but a
    // 12-pixel rim, which is the band left showing. The colour alternates every 10 pixels along px
    // + py, giving diagonal stripes.
    c.Fill([&](float px, float py) { return -std::max(-DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2), DBox(px, py, x.cx, x.cy, x.w / 2 - 10, x.h / 2 - 10)); },
           [&](float px, float py) { return (int((px + py) / 10) % 2) ? Rgb(0xF0C020) : Rgb(0x202020); });
    c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2 - 12, x.h / 2 - 12, 3); }, Grain(x, Rgb(0x8890A0), 8, 0.25f));
    // Four bolts 24 pixels from the centre in each diagonal direction.
    for (int i = 0; i < 4; ++i) {
        const float rx = x.cx + ((i & 1) ? 24.f : -24.f), ry = x.cy + ((i & 2) ? 24.f : -24.f);
        c.FillC([&](float px, float py) { return DCircle(px, py, rx, ry, 3); }, Rgb(0x50586A));
    }
}

void Brick(Ctx& x)
{
    Canvas& c = x.c;
    const Tone& t = x.tone;
    // A pile of bricks that a shot breaks: rows of offset bricks, a crack.
    c.FillC([&](float px, float py) { return DBox(px, py, x.cx + 3, x.cy + 4, 40, 40, 4); }, Rgb(0x000000, 0.35f));
    for (int row = 0; row < 4; ++row)
        for (int col = -1; col < 3; ++col) {
            // Bricks are 40 by 20 in four rows from y = 8; odd rows shift 20 pixels, and columns
            // -1 to 2 cover that shift. Each brick is clamped to 8..88 and skipped when narrower
            // than 4. Example: row 1, column -1 has bx = 8, so l = 8 and r = 26.5, a part brick;
            // row 0, column 2 has l = 89.5 > r = 88 and is skipped.
            const float bw = 40, bh = 20, off = (row % 2) ? 20.f : 0.f;
            const float bx = 8 + off + float(col) * bw + bw / 2, by = 8 + float(row) * bh + bh / 2;
            const float l = std::max(8.f, bx - bw / 2 + 1.5f), r = std::min(88.f, bx + bw / 2 - 1.5f);
            if (r - l < 4) continue;
            // The shade of each brick varies with Hash(row, col) and its grain with seedAdd row *
            // 7 + col, so no two bricks match.
            InkedG(c, [&](float px, float py) { return DBox(px, py, (l + r) / 2, by, (r - l) / 2, bh / 2 - 1.5f, 2); },
                   Grain(x, Shade(t.accent, 0.95f + 0.25f * Hash(row, col, x.seed)), 6, 0.25f, row * 7 + col), 1.2f);
            // A light line three pixels below each brick's top edge.
            c.FillC([&](float px, float py) { return DBox(px, py, (l + r) / 2, by - bh / 2 + 3, (r - l) / 2 - 2, 1); }, Shade(t.accent, 1.4f));
        }
    c.FillC([&](float px, float py) { return std::min(DSegment(px, py, 40, 10, 52, 40, 0.8f), DSegment(px, py, 52, 40, 44, 62, 0.8f)); }, kInk);
}

void Door(Ctx& x)
{
    Canvas& c = x.c;
    const Tone& t = x.tone;
    // A piston door: a hatch in the floor (frame 0) that rises into a block
    // (the last frame): the front face grows as the top lifts.
    const float k = x.t, hw = 40;
    // The top rises 14 pixels at k = 1. Example, three frames: frame 1 has t = 0.5 and lift 7; the
    // front face is then 1.5 pixels taller at each end (lift / 2 - 4k) and centred 0.5 pixels
    // above the cell centre.
    const float lift = 14 * k;
    // A dark pit 2 pixels larger than the door, then diagonal stripes every 8 pixels along px -
    // py. The + 200 keeps the argument positive, so int() and % give the same banding across the
    // cell.
    c.FillC([&](float px, float py) { return DBox(px, py, x.cx, x.cy, hw + 2, hw + 2, 4); }, Rgb(0x202020));
    c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, hw + 2, hw + 2, 4) + 0.f; },
           [&](float px, float py) { return (int((px - py + 200) / 8) % 2) ? Rgb(0xF0C020, 0.9f) : Rgb(0x202020, 0.9f); });
    // The front face and its shadow appear only once the door has begun to rise, so frame 0 is a
    // flat hatch.
    if (k > 0) {
        c.FillC([&](float px, float py) { return DBox(px, py, x.cx + 2, x.cy + 3, hw - 2, hw - 2, 4); }, Rgb(0x000000, 0.4f));
        Inked(c, [&](float px, float py) { return DBox(px, py, x.cx, x.cy - lift / 2 + 6 * k, hw - 2, hw - 2 + lift / 2 - 4 * k, 4); }, Shade(t.accent, 0.55f), 1.5f);
    }
    // The top face moves up by lift and gets 12k shorter, so less of the top and more of the front
    // shows as it rises.
    auto top = [&](float px, float py) { return DBox(px, py, x.cx, x.cy - lift, hw - 2, hw - 2 - 6 * k, 4); };
    // The top starts 15% darker at rest and reaches the full light colour at the last frame.
    InkedG(c, top, Grain(x, Shade(t.light, 1.0f - 0.15f * (1 - k)), 9, 0.15f), 1.5f);
    // The seam down the middle closes as it rises; chevrons point up.
    c.FillC([&](float px, float py) { return std::max(std::abs(px - x.cx) - (1.5f - k), top(px, py) + 3); }, kInk);
    for (int i = 0; i < 2; ++i) {
        // Two chevrons 14 pixels apart, riding up with the top.
        const float yy = x.cy - lift - 8 + float(i) * 14;
        c.FillC([&](float px, float py) { return std::max(std::min(DSegment(px, py, x.cx - 12, yy + 6, x.cx, yy - 4, 2), DSegment(px, py, x.cx, yy - 4, x.cx + 12, yy + 6, 2)), top(px, py) + 3); },
                Shade(t.accent, 0.9f));
    }
}

void SlipTile(Ctx& x)
{
    Canvas& c = x.c;
    // The "hegemon" tone gets a violet ice; every other tone gets the same blue.
    const Col ice = x.r.tone == "hegemon" ? Rgb(0xD8C8FF) : Rgb(0xD4F2FF);
    c.FillC([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, Shade(ice, 0.6f));
    c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2 - 2, x.h / 2 - 2, 4); },
           [&](float px, float py) { return Shade(ice, 1.0f + 0.2f * Sin((px + py) / 9)); });
    // Four white diagonal streaks 24 pixels apart, clipped to a 44-pixel inner box.
    for (int i = 0; i < 4; ++i)
        c.FillC([&](float px, float py) { return std::max(DSegment(px, py, 6 + float(i) * 24, 90, 30 + float(i) * 24, 6, 2.5f), DBox(px, py, x.cx, x.cy, 44, 44, 4)); },
                Rgb(0xFFFFFF, 0.7f));
}

void FallTile(Ctx& x)
{
    Canvas& c = x.c;
    const Tone& t = x.tone;
    // Draws the tone's floor first on the same Ctx, so the floor keeps its seed-based pattern,
    // then overlays cracks and corners.
    Floor(x);
    // Cracks and warning corners: this floor gives way.
    c.FillC([&](float px, float py) { return std::min({DSegment(px, py, 20, 24, 46, 46, 1.2f), DSegment(px, py, 46, 46, 40, 78, 1.2f),
                                                       DSegment(px, py, 46, 46, 76, 34, 1.2f), DSegment(px, py, 76, 34, 84, 14, 1.2f)}); },
            Shade(t.dark, 1.0f));
    for (int i = 0; i < 4; ++i) {
        const float sx = (i & 1) ? 1.f : -1.f, sy = (i & 2) ? 1.f : -1.f;
        // Corner triangles between 28 and 42 pixels from the centre, each with its right angle at
        // the corner.
        const float tri[] = {x.cx + sx * 42, x.cy + sy * 42, x.cx + sx * 28, x.cy + sy * 42, x.cx + sx * 42, x.cy + sy * 28};
        c.FillC([&](float px, float py) { return DPoly(px, py, tri, 3); }, Rgb(0xFFC040));
    }
}

void Overpass(Ctx& x, bool horizontal)
{
    Canvas& c = x.c;
    const Tone& t = x.tone;
    // A bridge across the cell: two rails, planks, running lights.
    auto H = [&](float px, float py) { return horizontal ? std::make_pair(px, py) : std::make_pair(py, px); };
    // Shadow moved 4 pixels along the bridge's own cross axis.
    c.FillC([&](float px, float py) { auto [a, b] = H(px, py); return DBox(a, b + 4, x.cx, x.cy, 48, 22); }, Rgb(0x000000, 0.3f));
    c.FillC([&](float px, float py) { auto [a, b] = H(px, py); return DBox(a, b, x.cx, x.cy, 48, 20); }, Shade(t.accent, 0.5f));
    // Eight planks 12 pixels apart starting at 6, in two alternating shades.
    for (int i = 0; i < 8; ++i)
        c.FillC([&](float px, float py) { auto [a, b] = H(px, py); return DBox(a, b, 6 + float(i) * 12, x.cy, 5, 17, 1); }, Shade(t.light, 1.0f - 0.1f * float(i % 2)));
    for (float s : {-1.f, 1.f})
        Inked(c, [&](float px, float py) { auto [a, b] = H(px, py); return DBox(a, b, x.cx, x.cy + s * 19, 48, 3); }, Shade(t.accent, 1.1f));
    // A light runs along each rail as t goes from 0 to 1, and fmod wraps its position into 0..96.
    // Example: t = 0.5 gives run 48 and a light at 60; t = 1 returns it to 12, the same as frame
    // 0.
    const float run = x.t * 96;
    for (float s : {-1.f, 1.f})
        c.Glow([&](float px, float py) { auto [a, b] = H(px, py); return DCircle(a, b, std::fmod(run + 12, 96.f), x.cy + s * 19, 2); }, Rgb(0xFFF0A0), 5);
}

void Bouncer(Ctx& x)
{
    Canvas& c = x.c;
    // A round spring bumper; it squeezes and rings over its frames.
    const float squeeze = x.r.frame == 1 ? 4.f : (x.r.frame == 2 ? 2.f : 0.f);
    c.FillC([&](float px, float py) { return DCircle(px, py, x.cx + 3, x.cy + 4, 40); }, Rgb(0x000000, 0.3f));
    Inked(c, [&](float px, float py) { return DCircle(px, py, x.cx, x.cy, 40 - squeeze); }, Rgb(0xFF5A7A), 1.5f);
    c.FillC([&](float px, float py) { return DRing(px, py, x.cx, x.cy, 33 - squeeze, 4); }, Rgb(0xFFE0E8));
    InkedG(c, [&](float px, float py) { return DCircle(px, py, x.cx, x.cy, 24 - squeeze / 2); }, Lit(Rgb(0xF4F4F8), x.cx - 24, x.cy - 24, 48, 0.3f), 1.5f);
    // Eight studs at 45-degree steps, pulled in with the squeeze.
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * kPi / 4;
        c.FillC([&](float px, float py) { return DCircle(px, py, x.cx + Cos(a) * (36.5f - squeeze), x.cy + Sin(a) * (36.5f - squeeze), 1.8f); }, Rgb(0x802040));
    }
    c.FillC([&](float px, float py) { return DCircle(px, py, x.cx - 8, x.cy - 8, 5); }, Rgb(0xFFFFFF, 0.8f));
    if (x.r.frame == 3) c.FillC([&](float px, float py) { return DRing(px, py, x.cx, x.cy, 44, 2); }, Rgb(0xFFFFFF, 0.7f));
}

void Chevron(Ctx& x, Col col, bool pulse)
{
    Canvas& c = x.c;
    // With pulse, odd frames shrink the chevron by 15%.
    const float k = pulse ? 1 - 0.15f * float(x.r.frame % 2) : 1;
    const float s = std::min(x.w, x.h) / 2 * k;
    // Four points: the tip on the right, two back corners, and a notch 0.2 s behind the centre.
    const float pts[] = {x.cx + s * 0.8f, x.cy, x.cx - s * 0.5f, x.cy - s * 0.8f, x.cx - s * 0.2f, x.cy, x.cx - s * 0.5f, x.cy + s * 0.8f};
    Inked(c, [&](float px, float py) { return DPoly(px, py, pts, 4); }, col, 1.2f);
}


void Gem(Ctx& x, Col base, int appearFrames)
{
    Canvas& c = x.c;
    // A cut gem; an appearing gem grows from a glint over its frames.
    float k = 1;
    // Example, 5 appear frames: frame 0 gives k = 0.2 and r = 0.4 s, with the cross glint since k
    // < 0.4; frame 1 gives k = 0.4 and no glint; frame 4 gives k = 1, the full gem with its
    // highlight. With appearFrames of 1 or less, k stays 1.
    if (appearFrames > 1) k = float(x.r.frame + 1) / float(appearFrames);
    const float s = std::min(x.w, x.h) / 2 - 2;
    const float r = s * (0.25f + 0.75f * k);
    // The glint's arms reach 2 s k from the centre, so they grow with k until the gem itself takes
    // over.
    if (k < 0.4f) {
        c.Glow([&](float px, float py) { return std::min(DSegment(px, py, x.cx - s * k * 2, x.cy, x.cx + s * k * 2, x.cy, 0.5f), DSegment(px, py, x.cx, x.cy - s * k * 2, x.cx, x.cy + s * k * 2, 0.5f)); },
               Rgb(0xFFFFFF), 2.5f);
    }
    const float pts[] = {x.cx, x.cy - r, x.cx + r * 0.85f, x.cy - r * 0.3f, x.cx + r * 0.55f, x.cy + r * 0.8f, x.cx - r * 0.55f, x.cy + r * 0.8f, x.cx - r * 0.85f, x.cy - r * 0.3f};
    // The outline width grows with the gem, never below 0.8 pixels.
    Inked(c, [&](float px, float py) { return DPoly(px, py, pts, 5); }, base, std::max(0.8f, r / 12));
    // Facets go over the body in this order: a lighter inner diamond, the brightest upper-left
    // facet, then a darker lower-right facet.
    const float inner[] = {x.cx, x.cy - r * 0.55f, x.cx + r * 0.45f, x.cy - r * 0.15f, x.cx, x.cy + r * 0.55f, x.cx - r * 0.45f, x.cy - r * 0.15f};
    c.FillC([&](float px, float py) { return DPoly(px, py, inner, 4); }, Shade(base, 1.35f));
    const float facet[] = {x.cx, x.cy - r, x.cx - r * 0.85f, x.cy - r * 0.3f, x.cx - r * 0.45f, x.cy - r * 0.15f, x.cx, x.cy - r * 0.55f};
    c.FillC([&](float px, float py) { return DPoly(px, py, facet, 4); }, Shade(base, 1.6f));
    const float low[] = {x.cx + r * 0.55f, x.cy + r * 0.8f, x.cx, x.cy + r * 0.55f, x.cx + r * 0.45f, x.cy - r * 0.15f, x.cx + r * 0.85f, x.cy - r * 0.3f};
    c.FillC([&](float px, float py) { return DPoly(px, py, low, 4); }, Shade(base, 0.7f));
    if (k >= 1) c.FillC([&](float px, float py) { return DCircle(px, py, x.cx - r * 0.3f, x.cy - r * 0.45f, std::max(0.7f, r * 0.1f)); }, Rgb(0xFFFFFF));
}

// A ring of `n` pips: the player slot (one pip for slot 0, ...), never digits.
void Pips(Canvas& c, float cx, float cy, float r, int n, Col col, float size)
{
    for (int i = 0; i < n; ++i) {
        // Pips start at the top (-π/2) and step evenly clockwise on screen, where y points down; a
        // single pip sits at the centre. Example, n = 3: angles of -90, 30 and 150 degrees.
        const float a = -kPi / 2 + float(i) * 2 * kPi / float(std::max(1, n)) + (n == 1 ? 0.f : 0.f);
        const float px0 = n == 1 ? cx : cx + Cos(a) * r, py0 = n == 1 ? cy : cy + Sin(a) * r;
        c.FillC([&](float px, float py) { return DCircle(px, py, px0, py0, size); }, col);
    }
}

void Starburst(Ctx& x, int points, float inner, Col col)
{
    std::vector<float> pts;
    const float s = std::min(x.w, x.h) / 2 - 2;
    // 2 * points vertices alternate the outer radius s and s * inner, starting at the top.
    // Example: points 4 with inner 0.3 gives a thin four-pointed sparkle.
    for (int k = 0; k < points * 2; ++k) {
        const float a = float(k) * kPi / float(points) - kPi / 2, rr = (k % 2) ? s * inner : s;
        pts.push_back(x.cx + Cos(a) * rr);
        pts.push_back(x.cy + Sin(a) * rr);
    }
    x.c.FillC([&](float px, float py) { return DPoly(px, py, pts.data(), points * 2); }, col);
}

void Padlock(Canvas& c, float cx, float cy, float s, float open, Col body)
{
    // The shackle lifts and swings open by `open` (0 shut, 1 open).
    const float lift = open * s * 0.35f;
    // Ink shackle: a ring of half-width 0.16 s, cut to the part above the body top, because the
    // second term is positive below cy - 0.3 s - lift.
    c.FillC([&](float px, float py) {
        const float ring = DRing(px, py, cx + open * s * 0.2f, cy - s * 0.35f - lift, s * 0.38f, s * 0.16f);
        return std::max(ring, py - (cy - s * 0.3f - lift));
    }, kInk);
    // Metal inside the ink: a thinner ring plus two legs. The left leg stretches up by lift to
    // follow the ring, while the right leg's extra length shrinks with (1 - open), so when open it
    // stays at the body and leaves a gap under the ring.
    c.FillC([&](float px, float py) {
        const float ring = DRing(px, py, cx + open * s * 0.2f, cy - s * 0.35f - lift, s * 0.38f, s * 0.08f);
        return std::min(std::max(ring, py - (cy - s * 0.3f - lift)),
                        std::min(DBox(px, py, cx + open * s * 0.2f - s * 0.38f, cy - s * 0.2f - lift / 2, s * 0.04f, s * 0.15f + lift / 2),
                                 DBox(px, py, cx + open * s * 0.2f + s * 0.38f, cy - s * 0.2f - lift / 2 * (1 - open), s * 0.04f, s * 0.15f + lift / 2 * (1 - open))));
    }, Rgb(0xD0D4DC));
    // The body goes over the legs' lower ends. Its outline width is s / 20, never below 0.8.
    Inked(c, [&](float px, float py) { return DBox(px, py, cx, cy + s * 0.15f, s * 0.5f, s * 0.38f, s * 0.08f); }, body, std::max(0.8f, s / 20));
    // Keyhole: a disc over a short slot.
    c.FillC([&](float px, float py) { return std::min(DCircle(px, py, cx, cy + s * 0.08f, s * 0.09f), DBox(px, py, cx, cy + s * 0.22f, s * 0.04f, s * 0.12f)); }, kInk);
}

// A key cap w x h centred on (cx, cy), its label in the pixel font.
void KeyCapAt(Canvas& c, float cx, float cy, float w, float h, const std::string& label)
{
    // Three layers: an ink base, a grey side moved 6% of s down, and a lit face moved 5% of s up,
    // so the cap looks raised.
    const float s = std::min(w, h);
    c.FillC([&](float px, float py) { return DBox(px, py, cx, cy + s * 0.06f, w / 2 - 1.5f, h / 2 - 1.5f - s * 0.04f, s * 0.15f); }, kInk);
    c.FillC([&](float px, float py) { return DBox(px, py, cx, cy + s * 0.06f, w / 2 - 2.5f, h / 2 - 3 - s * 0.04f, s * 0.12f); }, Rgb(0x8A909C));
    c.Fill([&](float px, float py) { return DBox(px, py, cx, cy - s * 0.05f, w / 2 - 4.5f, h / 2 - 6, s * 0.1f); }, Lit(Rgb(0xE4E8EE), cx - w / 2, cy - h / 2, s, 0.1f));
    if (!label.empty()) {
        // The largest whole scale whose text fits within w - 10 and h - 14, never below 1.
        // Example: w = 96, h = 48 and "ENTER" give 86 / 29 = 2.97 and 34 / 7 = 4.86, so scale 2.
        const float scale = std::max(1.f, std::min((w - 10) / TextWidth(label, 1), (h - 14) / 7));
        TextCentred(c, cx, cy - s * 0.05f, label, float(int(scale)), Rgb(0x202428));
    }
}

void KeyCap(Ctx& x, const std::string& label) { KeyCapAt(x.c, x.cx, x.cy, x.w, x.h, label); }

// The controls card: the movement keys (W A S D) as a cross on the left half,
// the shooting keys (the arrows) as a cross on the right half.
void ControlsCard(Ctx& x)
{
    Canvas& c = x.c;
    Inked(c, [&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2 - 2, x.h / 2 - 2, 14); }, Rgb(0x242A36), 2);
    c.FillC([&](float px, float py) { return DBox(px, py, x.cx, x.cy, 1, x.h / 2 - 16); }, Rgb(0x5A6272));
    // The key size is capped at 48 and at half the inner height less 3, and step leaves a 6-pixel
    // gap. Example, height 128: 112 / 2 - 3 = 53, so key 48 and step 54.
    const float key = std::min(48.f, (x.h - 16) / 2 - 3), step = key + 6;
    // labels run top, left, bottom, right: one key above the middle and three in the row below,
    // one step apart.
    auto cross = [&](float cx, const char* const labels[4]) {
        const float top = x.cy - step / 2, bottom = x.cy + step / 2;
        KeyCapAt(c, cx, top, key, key, labels[0]);
        KeyCapAt(c, cx - step, bottom, key, key, labels[1]);
        KeyCapAt(c, cx, bottom, key, key, labels[2]);
        KeyCapAt(c, cx + step, bottom, key, key, labels[3]);
    };
    static const char* const letters[4] = {"W", "A", "S", "D"};
    static const char* const blank[4] = {"", "", "", ""};
    // The crosses centre on a quarter and three quarters of the width. The right one has blank
    // caps, and arrows are drawn on them next.
    cross(x.w * 0.25f, letters);
    cross(x.w * 0.75f, blank);
    // Arrow heads on the right cross: up, left, down, right.
    const float r = key * 0.2f, ax = x.w * 0.75f, top = x.cy - step / 2 - key * 0.05f, bottom = x.cy + step / 2 - key * 0.05f;
    const float arrows[4][6] = {
        {ax - r, top + r * 0.6f, ax + r, top + r * 0.6f, ax, top - r * 0.8f},
        {ax - step + r * 0.6f, bottom - r, ax - step + r * 0.6f, bottom + r, ax - step - r * 0.8f, bottom},
        {ax - r, bottom - r * 0.6f, ax + r, bottom - r * 0.6f, ax, bottom + r * 0.8f},
        {ax + step - r * 0.6f, bottom - r, ax + step - r * 0.6f, bottom + r, ax + step + r * 0.8f, bottom},
    };
    for (const auto& a : arrows) c.FillC([&](float px, float py) { return DPoly(px, py, a, 3); }, Rgb(0x202428));
}

void PadButton(Ctx& x, int which)
{
    Canvas& c = x.c;
    // Indexed by which from 0 to 3; which of 4 or more draws the start pill instead.
    static const std::uint32_t colours[] = {0x40C040, 0xE04040, 0x4080E8, 0xE8C020};
    static const char* labels[] = {"A", "B", "X", "Y"};
    const float r = std::min(x.w, x.h) / 2 - 2;
    if (which >= 4) {
        // START: a rounded pill with a triangle.
        Inked(c, [&](float px, float py) { return DBox(px, py, x.cx, x.cy, r, r * 0.55f, r * 0.5f); }, Rgb(0x3A3E48));
        const float tri[] = {x.cx - r * 0.25f, x.cy - r * 0.3f, x.cx + r * 0.35f, x.cy, x.cx - r * 0.25f, x.cy + r * 0.3f};
        c.FillC([&](float px, float py) { return DPoly(px, py, tri, 3); }, Rgb(0xF0F0F0));
        return;
    }
    Inked(c, [&](float px, float py) { return DCircle(px, py, x.cx, x.cy, r); }, Rgb(0x2A2E36));
    // The coloured face is raised one pixel inside the ring, and the letter scale comes from the
    // radius. Example: r = 46 gives scale 9.
    c.FillC([&](float px, float py) { return DCircle(px, py, x.cx, x.cy - 1, r - 2); }, Rgb(colours[which]));
    c.FillC([&](float px, float py) { return DEllipse(px, py, x.cx - r * 0.3f, x.cy - r * 0.4f, r * 0.35f, r * 0.2f); }, Rgb(0xFFFFFF, 0.35f));
    TextCentred(c, x.cx, x.cy - 1, labels[which], float(std::max(1, int(r / 5))), Rgb(0xFFFFFF));
}

void Planet(Canvas& c, float cx, float cy, float r, Col a, Col b, int seed, bool ringed)
{
    // The back of the ring is drawn first, so the body drawn next covers it. Multiplying y by 2.8
    // flattens the ring into an ellipse.
    if (ringed)
        c.FillC([&](float px, float py) { return std::max(DRing(px, py * 2.8f, cx, cy * 2.8f, r * 1.45f * 1.0f, r * 0.5f) / 2.8f, -(DCircle(px, py, cx, cy, r)) * (py < cy ? 1.f : -1.f) * 0 - 0.f); }, WithAlpha(b, 0.8f));
    c.Fill([&](float px, float py) { return DCircle(px, py, cx, cy, r); }, [&](float px, float py) {
        // Noise is stretched 8 times along y against 3 along x, which gives horizontal bands.
        const float band = Fbm((px - cx) / r * 3, (py - cy) / r * 8, seed, 3);
        // Light falls off with distance from a point 0.4 r up-left of the centre, reaching the
        // darkest shade (0.35) at 1.92 r from that point.
        const float lightK = Clamp01(1.2f - Len(px - (cx - r * 0.4f), py - (cy - r * 0.4f)) / (r * 1.6f));
        return Shade(MixCol(a, b, band), 0.35f + 0.85f * lightK);
    });
    // The front of the ring: only its half below the centre line, drawn over the body.
    if (ringed)
        c.FillC([&](float px, float py) {
            const float ring = DRing(px, py * 2.8f, cx, cy * 2.8f, r * 1.45f, r * 0.5f) / 2.8f;
            return py > cy ? ring : 9.f;
        }, WithAlpha(b, 0.85f));
}

// ------------------------------------------------------------ the registry ---

const std::map<std::string, LookFn>& SpriteLooks()
{
    // Built once on first use. The keys are the look names requests carry and IsSpriteLook checks;
    // Draw falls back to "plain" for a name not found here.
    static const std::map<std::string, LookFn> looks = {
        {"plain", Plain},
        {"char_sasscii", [](Ctx& x) { Character(x, Sasscii); }},
        {"char_flamingler", [](Ctx& x) { Character(x, Flamingler); }},
        {"char_kamai", [](Ctx& x) { Character(x, Kamai); }},
        {"char_parker", [](Ctx& x) { Character(x, Parker); }},
        {"char_gator", [](Ctx& x) { Character(x, Gator); }},
        {"char_squidge", [](Ctx& x) { Character(x, Squidge); }},
        {"char_strangeman", [](Ctx& x) { Character(x, Strangeman); }},
        {"char_gary", [](Ctx& x) { Character(x, Gary); }},
        {"char_turtle", [](Ctx& x) { Character(x, Turtle); }},
        {"char_rhea", [](Ctx& x) { Character(x, Rhea); }},
        {"bullet", [](Ctx& x) {
             // An energy bolt flying right (direction 0): a bright core in the
             // shooter's colour with a white heart; the frames flicker.
             Canvas& c = x.c;
             // The glow grows by 0, 8 or 16% with frame % 3.
             const float flick = 1 + 0.08f * float(x.r.frame % 3);
             c.Glow([&](float px, float py) { return DEllipse(px, py, x.cx, x.cy, x.w * 0.38f * flick, x.h * 0.24f * flick); }, x.tint, x.w * 0.12f);
             Inked(c, [&](float px, float py) { return DEllipse(px, py, x.cx + 0.5f, x.cy, x.w * 0.4f, x.h * 0.26f); }, Shade(x.tint, 1.15f), 0.6f);
             c.FillC([&](float px, float py) { return DEllipse(px, py, x.cx + 1.5f, x.cy - 0.5f, x.w * 0.22f, x.h * 0.12f); }, Rgb(0xFFFFFF));
         }},
        {"tail", [](Ctx& x) {
             // The flame behind a bolt: streaks to the left of the centre, in
             // the shooter's colour, each frame a different flicker.
             Canvas& c = x.c;
             for (int i = 0; i < 3; ++i) {
                 // Length runs from 0.38 to 0.50 of the width, with the spread taken from Hash on
                 // (frame, i), so each frame flickers differently but the same request always gets
                 // the same streaks. Alpha rises from 0 at the far end to full at the centre, and
                 // the middle streak is thickest.
                 const float len = x.w * (0.38f + 0.12f * Hash(x.r.frame, i, x.seed)), off = (float(i) - 1) * x.h * 0.12f * (0.6f + 0.4f * Hash(i, x.r.frame, x.seed + 1));
                 c.Fill([&](float px, float py) { return DSegment(px, py, x.cx - len, x.cy + off, x.cx, x.cy + off * 0.3f, x.h * (i == 1 ? 0.17f : 0.1f)); },
                        [&](float px, float) { return WithAlpha(Shade(x.tint, 1.15f), Clamp01((px - (x.cx - len)) / len) * (i == 1 ? 0.95f : 0.7f)); });
             }
         }},
        {"shard", [](Ctx& x) {
             // A splinter of debris; a different piece each frame.
             Canvas& c = x.c;
             const int f = x.r.frame;
             const float s = x.w / 2 - 1.5f;
             float pts[8];
             for (int k = 0; k < 4; ++k) {
                 // Four corners at about quarter turns, each jittered up to 0.8 radians; odd
                 // corners sit at 45% of the radius, which makes a thin splinter. Hash on the
                 // frame gives each frame a different piece.
                 const float a = float(k) * kPi / 2 + Hash(f, k, x.seed) * 0.8f, rr = s * (k % 2 ? 0.45f : 1.f) * (0.7f + 0.3f * Hash(k, f, x.seed + 2));
                 pts[2 * k] = x.cx + Cos(a) * rr, pts[2 * k + 1] = x.cy + Sin(a) * rr;
             }
             InkedG(c, [&](float px, float py) { return DPoly(px, py, pts, 4); }, Lit(x.tint, 0, 0, x.w, 0.3f), 0.8f);
         }},
        {"node", Node},
        {"floor", Floor},
        {"block", Block},
        {"border", Border},
        {"brick", Brick},
        {"door", Door},
        {"slip_tile", SlipTile},
        {"fall_tile", FallTile},
        {"overpass_h", [](Ctx& x) { Overpass(x, true); }},
        {"overpass_v", [](Ctx& x) { Overpass(x, false); }},
        {"bouncer", Bouncer},
        {"bouncer_side", [](Ctx& x) { Chevron(x, Rgb(0xFF8AA0), true); }},
        {"particle", [](Ctx& x) {
             // A soft puff that thins over its frames (tinted by the game).
             const float k = 1 - 0.2f * float(x.r.frame);
             // k drops by 0.2 per frame; frame 4 gives k = 0.2, so its core is a fifth of the
             // first frame's.
             x.c.Glow([&](float px, float py) { return DCircle(px, py, x.cx, x.cy, x.w * 0.22f * k); }, Rgb(0xFFFFFF), x.w * 0.25f);
         }},
        {"spark", [](Ctx& x) {
             // A four-pointed glint (the coin's look, tinted with the victim's colour).
             Canvas& c = x.c;
             const float s = x.w / 2 - 0.5f;
             // Eight points alternating the full radius and a quarter of it: a four-pointed star.
             const float pts[] = {x.cx, x.cy - s, x.cx + s * 0.25f, x.cy - s * 0.25f, x.cx + s, x.cy, x.cx + s * 0.25f, x.cy + s * 0.25f,
                                  x.cx, x.cy + s, x.cx - s * 0.25f, x.cy + s * 0.25f, x.cx - s, x.cy, x.cx - s * 0.25f, x.cy - s * 0.25f};
             c.Glow([&](float px, float py) { return DCircle(px, py, x.cx, x.cy, 1.5f); }, Rgb(0xFFFFFF), s);
             c.FillC([&](float px, float py) { return DPoly(px, py, pts, 8); }, Rgb(0xFFFFFF));
         }},
        {"marker", [](Ctx& x) {
             // The may-fire marker: a white ring of four arcs with notches,
             // spun and tinted by the game.
             Canvas& c = x.c;
             c.FillC([&](float px, float py) {
                 const float a = Atan2(py - x.cy, px - x.cx);
                 // sin(2a) is near zero at 0, 90, 180 and 270 degrees; there the + 9 puts pixels
                 // outside, cutting four notches. The ticks drawn next sit halfway between, at 45
                 // degrees.
                 const float gap = std::abs(Sin(a * 2)) < 0.2f ? 9.f : 0.f;
                 return DRing(px, py, x.cx, x.cy, x.w / 2 - 3, 2.2f) + gap;
             }, Rgb(0xFFFFFF));
             for (int i = 0; i < 4; ++i) {
                 const float a = float(i) * kPi / 2 + kPi / 4;
                 const float tx = x.cx + Cos(a) * (x.w / 2 - 2), ty = x.cy + Sin(a) * (x.w / 2 - 2);
                 c.FillC([&](float px, float py) { return DSegment(px, py, tx, ty, x.cx + Cos(a) * (x.w / 2 - 7), x.cy + Sin(a) * (x.w / 2 - 7), 1); }, Rgb(0xFFFFFF));
             }
         }},
        {"glow", [](Ctx& x) { x.c.Glow([&](float px, float py) { return DCircle(px, py, x.cx, x.cy, 1); }, Rgb(0xFFFFFF), x.w / 2 - 1); }},
        {"nova", [](Ctx& x) {
             Canvas& c = x.c;
             c.Glow([&](float px, float py) { return DCircle(px, py, x.cx, x.cy, x.w * 0.12f); }, Rgb(0xFFFFFF), x.w * 0.38f);
             for (int i = 0; i < 8; ++i) {
                 // Eight rays at 45-degree steps, turned 0.2 radians off the axes.
                 const float a = float(i) * kPi / 4 + 0.2f;
                 c.Glow([&](float px, float py) { return DSegment(px, py, x.cx, x.cy, x.cx + Cos(a) * x.w * 0.45f, x.cy + Sin(a) * x.w * 0.45f, 0.5f); }, Rgb(0xFFFFFF, 0.8f), 2.5f);
             }
         }},
        {"burst", [](Ctx& x) {
             // An explosion ring that widens and thins over its frames.
             Canvas& c = x.c;
             // Its first frames are a hot core (frame 1 is also the roster's
             // bullet body for one character: an orb).
             const float k = (float(x.r.frame) + 1) / float(x.r.frames), R = (x.w / 2 - 2) * (0.3f + 0.7f * k);
             // k = (frame + 1) / frames reaches 1 on the last frame, and the ring grows from 0.3
             // to the full half width while its thickness falls from about 0.16 w + 1 towards 1.
             // Frame 0 is the core only; frame 1 has the core and the first ring.
             if (x.r.frame <= 1) {
                 const float core = x.w * (0.1f + 0.05f * float(x.r.frame));
                 c.Glow([&](float px, float py) { return DCircle(px, py, x.cx, x.cy, core); }, Rgb(0xFFFFFF, 0.9f), core);
                 c.FillC([&](float px, float py) { return DCircle(px, py, x.cx, x.cy, core); }, Rgb(0xFFFFFF));
                 if (x.r.frame == 0) return;
             }
             c.FillC([&](float px, float py) { return DRing(px, py, x.cx, x.cy, R, std::max(1.f, x.w * 0.16f * (1 - k) + 1)); }, Rgb(0xFFFFFF));
         }},
        {"muzzle", [](Ctx& x) {
             // A muzzle flash pointing right (the shot's direction), fading over its frames.
             Canvas& c = x.c;
             // Example, 4 frames: k = 1, 0.75, 0.5 and 0.25, so the flash shrinks but is still
             // visible on its last frame.
             const float k = 1 - float(x.r.frame) / float(std::max(1, x.r.frames));
             const float pts[] = {x.cx - 2, x.cy - x.h * 0.3f * k, x.cx + x.w * 0.48f * k, x.cy, x.cx - 2, x.cy + x.h * 0.3f * k, x.cx + x.w * 0.1f * k, x.cy};
             c.Glow([&](float px, float py) { return DPoly(px, py, pts, 4); }, Rgb(0xFFFFFF), 3);
         }},
        {"rift", [](Ctx& x) {
             // A tear in space where a bullet wraps: frame 0 the coloured swirl,
             // frame 1 its white core.
             Canvas& c = x.c;
             if (x.r.frame == 0) {
                 c.Fill([&](float px, float py) { return DEllipse(px, py, x.cx, x.cy, x.w * 0.46f, x.h * 0.3f); }, [&](float px, float py) {
                     // Angle and radius use y divided by 0.65, so the swirl follows the flattened
                     // ellipse. Three arms twist with the radius, and alpha falls to zero over the
                     // outer third.
                     const float a = Atan2((py - x.cy) / 0.65f, px - x.cx), rr = Len(px - x.cx, (py - x.cy) / 0.65f) / (x.w / 2);
                     const float swirl = 0.5f + 0.5f * Sin(a * 3 + rr * 9);
                     return Grey(1, Clamp01(0.35f + 0.65f * swirl) * Clamp01((1 - rr) * 3));
                 });
             } else {
                 c.Glow([&](float px, float py) { return DEllipse(px, py, x.cx, x.cy, x.w * 0.3f, x.h * 0.06f); }, Rgb(0xFFFFFF), x.w * 0.1f);
             }
         }},
        {"gem", [](Ctx& x) { Gem(x, x.tint, 1); }},
        {"gem_appear", [](Ctx& x) { Gem(x, x.tint, x.r.frames); }},
        {"spawn_ring", [](Ctx& x) {
             Canvas& c = x.c;
             // Frame 0 is a faint thin ring; later frames draw a bold ring with a glow.
             if (x.r.frame == 0)
                 c.FillC([&](float px, float py) { return DRing(px, py, x.cx, x.cy, x.w / 2 - 3, 1.5f); }, Rgb(0xFFFFFF, 0.5f));
             else {
                 c.FillC([&](float px, float py) { return DRing(px, py, x.cx, x.cy, x.w / 2 - 4, 4); }, Rgb(0xFFFFFF));
                 c.Glow([&](float px, float py) { return DRing(px, py, x.cx, x.cy, x.w / 2 - 4, 1); }, Rgb(0xFFFFFF, 0.5f), 4);
             }
         }},
        {"spinner", [](Ctx& x) {
             // The countdown badge: an eight-pointed star with the slot's pips.
             Starburst(x, 8, 0.7f, Rgb(0xFFFFFF));
             x.c.FillC([&](float px, float py) { return DCircle(px, py, x.cx, x.cy, x.w * 0.27f); }, Rgb(0x000000, 0.0f));
             // The pip count is frame + 1: frame 0 shows one pip, frame 3 four.
             Pips(x.c, x.cx, x.cy, x.w * 0.16f, x.r.frame + 1, Rgb(0x303030), x.w * 0.05f);
         }},
        {"win_star", [](Ctx& x) {
             Starburst(x, 12, 0.55f, Rgb(0xFFF4C0));
             x.c.FillC([&](float px, float py) { return DCircle(px, py, x.cx, x.cy, x.w * 0.28f); }, Rgb(0xFFFFFF));
             Pips(x.c, x.cx, x.cy + x.h * 0.32f, x.w * 0.0f, 1, Rgb(0xFFFFFF, 0), 1);
         }},
        {"slot_badge", [](Ctx& x) {
             // A player slot's emblem: a ring with the slot's pips.
             Canvas& c = x.c;
             static const std::uint32_t slotColours[] = {0x40E0FF, 0xF040FF, 0x20F020, 0xFB8944};
             // Colour and pip count both follow the frame, so frame k stands for slot k, cycling
             // after four.
             const Col col = Rgb(slotColours[x.r.frame % 4]);
             Inked(c, [&](float px, float py) { return DCircle(px, py, x.cx, x.cy, x.w / 2 - 3); }, Shade(col, 0.5f), 1.5f);
             c.FillC([&](float px, float py) { return DRing(px, py, x.cx, x.cy, x.w / 2 - 7, x.w * 0.05f); }, col);
             Pips(c, x.cx, x.cy, x.w * 0.16f, x.r.frame + 1, Rgb(0xFFFFFF), x.w * 0.06f);
         }},
        {"blur", [](Ctx& x) { x.c.Glow([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w * 0.25f, x.h * 0.28f, 4); }, Rgb(0xFFFFFF, 0.8f), 4); }},
        {"beam", [](Ctx& x) {
             x.c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float px, float) {
                 const float k = 1 - std::abs(px - x.cx) / (x.w / 2);
                 return Grey(1, k * k);
             });
         }},
        {"death", [](Ctx& x) {
             Canvas& c = x.c;
             if (x.r.frame == 0) Starburst(x, 6, 0.35f, Rgb(0xFFFFFF));
             else if (x.r.frame == 1) c.FillC([&](float px, float py) { return DRing(px, py, x.cx, x.cy, x.w / 2 - 4, 3); }, Rgb(0xFFFFFF));
             else c.Glow([&](float px, float py) { return DCircle(px, py, x.cx, x.cy, x.w * 0.2f); }, Rgb(0xFFFFFF), x.w * 0.25f);
         }},
        {"crosshair", [](Ctx& x) {
             Canvas& c = x.c;
             c.FillC([&](float px, float py) { return std::min({DRing(px, py, x.cx, x.cy, x.w / 2 - 4, 1.5f), DBox(px, py, x.cx, x.cy, x.w / 2 - 1, 0.7f), DBox(px, py, x.cx, x.cy, 0.7f, x.h / 2 - 1)}); }, Rgb(0xFFFFFF));
         }},
        {"arrow", [](Ctx& x) {
             Canvas& c = x.c;
             const float s = std::min(x.w, x.h) / 2 - 2;
             const float pts[] = {x.cx + s, x.cy, x.cx, x.cy - s * 0.7f, x.cx, x.cy - s * 0.3f, x.cx - s, x.cy - s * 0.3f,
                                  x.cx - s, x.cy + s * 0.3f, x.cx, x.cy + s * 0.3f, x.cx, x.cy + s * 0.7f};
             Inked(c, [&](float px, float py) { return DPoly(px, py, pts, 7); }, Rgb(0xF4F4F4), 1.2f);
         }},
        {"rocket", [](Ctx& x) {
             // A rocket flying right; frame 1 with its flame lit.
             Canvas& c = x.c;
             if (x.r.frame == 1)
                 c.Glow([&](float px, float py) { return DSegment(px, py, x.cx - 14, x.cy, x.cx - 6, x.cy, 1.5f); }, Rgb(0xFFB040), 4);
             Inked(c, [&](float px, float py) { return DEllipse(px, py, x.cx + 2, x.cy, 10, 4.5f); }, Rgb(0xF0F0F4));
             const float fin[] = {x.cx - 7, x.cy - 3, x.cx - 11, x.cy - 8, x.cx - 3, x.cy - 3};
             const float fin2[] = {x.cx - 7, x.cy + 3, x.cx - 11, x.cy + 8, x.cx - 3, x.cy + 3};
             Inked(c, [&](float px, float py) { return std::min(DPoly(px, py, fin, 3), DPoly(px, py, fin2, 3)); }, Rgb(0xE04040), 0.8f);
             c.FillC([&](float px, float py) { return DCircle(px, py, x.cx + 4, x.cy, 1.8f); }, Rgb(0x40A0FF));
         }},
        {"lock_top", [](Ctx& x) { Padlock(x.c, x.cx, x.cy + 1, x.w - 4, 1 - x.t, x.r.frame == 2 ? Rgb(0xFFD040) : Rgb(0xB0B8C4)); }},
        {"padlock", [](Ctx& x) { Padlock(x.c, x.cx, x.cy + 1, x.w - 4, 0, Rgb(0xFFD040)); }},
        {"lock_gem", [](Ctx& x) {
             // Frame 0 is grey, frame 1 blue, frame 2 and later gold.
             const Col col = x.r.frame == 0 ? Rgb(0x808890) : (x.r.frame == 1 ? Rgb(0x80D8FF) : Rgb(0xFFE060));
             Gem(x, col, 1);
         }},
        {"medal", [](Ctx& x) {
             // Completion badges: 0 not yet (an empty socket), 1 done, 2 mastered.
             Canvas& c = x.c;
             const float r = x.w / 2 - 3;
             // Frame 0 is only an empty socket ring.
             if (x.r.frame == 0) {
                 c.FillC([&](float px, float py) { return DRing(px, py, x.cx, x.cy, r - 1, 2); }, Rgb(0x80848C));
                 return;
             }
             const Col col = x.r.frame == 1 ? Rgb(0xC8D0DC) : Rgb(0xFFD040);
             Inked(c, [&](float px, float py) { return DCircle(px, py, x.cx, x.cy, r); }, col, 1.2f);
             std::vector<float> pts;
             for (int k = 0; k < 10; ++k) {
                 // A five-pointed star with points at 0.7 r and notches at 0.3 r, the first point
                 // at the top.
                 const float a = float(k) * kPi / 5 - kPi / 2, rr = (k % 2) ? r * 0.3f : r * 0.7f;
                 pts.push_back(x.cx + Cos(a) * rr), pts.push_back(x.cy + Sin(a) * rr);
             }
             c.FillC([&](float px, float py) { return DPoly(px, py, pts.data(), 10); }, Shade(col, 1.4f));
         }},
        {"host_badge", [](Ctx& x) {
             Canvas& c = x.c;
             // Seven points: a crown with three peaks.
             const float pts[] = {x.cx - 12, x.cy + 8, x.cx - 13, x.cy - 6, x.cx - 6, x.cy, x.cx, x.cy - 10, x.cx + 6, x.cy, x.cx + 13, x.cy - 6, x.cx + 12, x.cy + 8};
             Inked(c, [&](float px, float py) { return DPoly(px, py, pts, 7); }, Rgb(0xFFD040), 1.2f);
         }},
        {"account_badge", [](Ctx& x) {
             Canvas& c = x.c;
             static const std::uint32_t slotColours[] = {0x40E0FF, 0xF040FF, 0x20F020, 0xFB8944};
             Inked(c, [&](float px, float py) { return DCircle(px, py, x.cx, x.cy, x.w / 2 - 3); }, Rgb(slotColours[x.r.frame % 4]), 1.5f);
             c.FillC([&](float px, float py) { return std::min(DCircle(px, py, x.cx, x.cy - x.h * 0.12f, x.w * 0.13f), DEllipse(px, py, x.cx, x.cy + x.h * 0.22f, x.w * 0.24f, x.h * 0.14f)); }, Rgb(0xFFFFFF));
         }},
        {"selector", [](Ctx& x) {
             // The level cursor: four corner brackets that breathe over the frames.
             Canvas& c = x.c;
             // k follows one full sine cycle over the frames, so the last frame leads smoothly
             // back to frame 0; the brackets move in by up to 3 pixels.
             const float k = 0.5f + 0.5f * Sin(2 * kPi * float(x.r.frame) / float(x.r.frames));
             const float s = x.w / 2 - 4 - 3 * k, len = x.w * 0.22f;
             for (int i = 0; i < 4; ++i) {
                 const float sx = (i & 1) ? 1.f : -1.f, sy = (i & 2) ? 1.f : -1.f;
                 const float X = x.cx + sx * s, Y = x.cy + sy * s;
                 // Each bracket has two arms running from its corner back towards the middle,
                 // hence -sx and -sy.
                 Inked(c, [&](float px, float py) { return std::min(DSegment(px, py, X, Y, X - sx * len, Y, 1.8f), DSegment(px, py, X, Y, X, Y - sy * len, 1.8f)); }, Rgb(0xFFFFFF), 1);
             }
         }},
        {"halo", [](Ctx& x) { x.c.Glow([&](float px, float py) { return DRing(px, py, x.cx, x.cy, x.w / 2 - 8, 2); }, Rgb(0xFFFFFF, 0.8f), 6); }},
        {"world", [](Ctx& x) { Planet(x.c, x.cx, x.cy, x.w / 2 - 3, Rgb(0xF0F4FF), Rgb(0xA8B8D0), x.seed, false); }},
        {"locked_world", [](Ctx& x) {
             Planet(x.c, x.cx, x.cy, x.w / 2 - 3, Rgb(0x70747C), Rgb(0x4A4E56), x.seed, false);
             Padlock(x.c, x.cx, x.cy + 2, x.w * 0.5f, 0, Rgb(0xB0B8C4));
         }},
        {"pod", [](Ctx& x) {
             // A character pod: a glass capsule in a metal ring.
             Canvas& c = x.c;
             Inked(c, [&](float px, float py) { return DCircle(px, py, x.cx, x.cy, x.w / 2 - 3); }, Rgb(0xC8D0DA), 1.5f);
             // The glass shades along px + py over twice the width.
             c.Fill([&](float px, float py) { return DCircle(px, py, x.cx, x.cy, x.w / 2 - 9); }, [&](float px, float py) { return MixCol(Rgb(0xB8F0FF, 0.9f), Rgb(0x3A7090, 0.9f), Clamp01((px + py) / (x.w * 2))); });
             c.FillC([&](float px, float py) { return DEllipse(px, py, x.cx - 8, x.cy - 10, 7, 3.5f); }, Rgb(0xFFFFFF, 0.7f));
         }},
        {"pointer", [](Ctx& x) { Chevron(x, Rgb(0xFFFFFF), false); }},
        {"key", [](Ctx& x) {
             Canvas& c = x.c;
             const Col gold = Rgb(0xFFD040);
             Inked(c, [&](float px, float py) { return std::min(DRing(px, py, x.cx - 6, x.cy, 5, 3), DBox(px, py, x.cx + 5, x.cy, 8, 1.6f)); }, gold, 1);
             Inked(c, [&](float px, float py) { return std::min(DBox(px, py, x.cx + 10, x.cy + 3.5f, 1.3f, 2.5f), DBox(px, py, x.cx + 6, x.cy + 3, 1.3f, 2)); }, gold, 1);
         }},
        {"demo_mark", [](Ctx& x) {
             Canvas& c = x.c;
             Inked(c, [&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2 - 2, x.h / 2 - 2, 5); }, Rgb(0xE04040), 1.5f);
             TextCentred(c, x.cx, x.cy, "DEMO", 3, Rgb(0xFFFFFF));
         }},
        {"gamepad_a", [](Ctx& x) { PadButton(x, 0); }},
        {"pad_buttons", [](Ctx& x) { PadButton(x, x.r.frame); }},
        {"key_enter", [](Ctx& x) { KeyCap(x, "ENTER"); }},
        {"key_blank", [](Ctx& x) { KeyCap(x, ""); }},
        {"controls_card", ControlsCard},
        {"menu_pointer", [](Ctx& x) {
             // A triangle pointing right at the row (drawn mirrored on the right).
             Canvas& c = x.c;
             // The points are fractions of the canvas size, not offsets from the centre.
             const float pts[] = {x.w * 0.25f, x.h * 0.22f, x.w * 0.8f, x.h * 0.5f, x.w * 0.25f, x.h * 0.78f};
             c.Glow([&](float px, float py) { return DPoly(px, py, pts, 3); }, Rgb(0xFFFFFF, 0.5f), 3);
             c.FillC([&](float px, float py) { return DPoly(px, py, pts, 3); }, Rgb(0xFFFFFF));
         }},
        {"layout_cell", [](Ctx&) {}},
        {"knob", [](Ctx& x) {
             Inked(x.c, [&](float px, float py) { return DCircle(px, py, x.cx, x.cy, x.w / 2 - 1.5f); }, Rgb(0xFFFFFF), 1);
         }},
        {"horizon", [](Ctx& x) {
             // A skyline of domes and towers, light so that the game's tint shows.
             Canvas& c = x.c;
             const bool right = x.r.tone == "right";
             c.Fill([&](float px, float py) {
                 // The "right" tone mirrors u, giving the skyline for the opposite side.
                 const float u = right ? x.w - px : px;
                 float top = x.h * 0.55f + 10 * Sin(u / 23 + 1) + 6 * Sin(u / 9);
                 // Two tower bands raise the skyline to 15% and 30% of the height.
                 if (u > x.w * 0.2f && u < x.w * 0.3f) top = x.h * 0.15f;
                 if (u > x.w * 0.55f && u < x.w * 0.62f) top = x.h * 0.3f;
                 // A peak at 0.8 of the width: the top is capped by a line that rises to h / 2 - 2
                 // there and falls 0.6 pixels per pixel away from it.
                 top = std::min(top, x.h * 0.5f + Len(u - x.w * 0.8f, 0) * 0.6f - 2);
                 // Negative below the skyline, so Fill paints the ground side. The grey darkens by
                 // up to 30% towards the bottom.
                 return top - py;
             }, [&](float, float py) { return Grey(1 - 0.3f * py / x.h); });
         }},
        {"ground_strip", [](Ctx& x) {
             Canvas& c = x.c;
             // Fills below a wavy line at 30% of the height.
             c.Fill([&](float px, float py) { return (x.h * 0.3f + 3 * Sin(px / 16) + 2 * Sin(px / 5.1f)) - py; },
                    [&](float px, float py) { return Grey(0.85f + 0.15f * Noise(px / 6, py / 6, x.seed)); });
         }},
        {"nebula", [](Ctx& x) {
             Canvas& c = x.c;
             // Each frame is a different cloud, from the seed shifted by 17 per frame.
             const int seed = x.seed + x.r.frame * 17;
             c.Fill([&](float px, float py) { return DCircle(px, py, x.cx, x.cy, x.w / 2); }, [&](float px, float py) {
                 const float n = Fbm(px / 24, py / 24, seed, 4);
                 // fall is 1 at the centre and 0 at the rim. Alpha is zero where the noise is
                 // below 0.35 and is scaled by fall squared.
                 const float fall = Clamp01(1 - Len(px - x.cx, py - x.cy) / (x.w / 2));
                 return WithAlpha(MixCol(Rgb(0xFFFFFF), Rgb(0xC0D0FF), n), Clamp01((n - 0.35f) * 2) * fall * fall);
             });
         }},
        {"controller", [](Ctx& x) {
             Canvas& c = x.c;
             const float w = x.w, h = x.h;
             Inked(c, [&](float px, float py) { return std::min({DBox(px, py, x.cx, x.cy - 4, w * 0.32f, h * 0.22f, h * 0.15f),
                                                                 DEllipse(px, py, x.cx - w * 0.28f, x.cy + 8, w * 0.13f, h * 0.3f),
                                                                 DEllipse(px, py, x.cx + w * 0.28f, x.cy + 8, w * 0.13f, h * 0.3f)}); },
                   Rgb(0xE8ECF2), 2);
             c.FillC([&](float px, float py) { return std::min(DBox(px, py, x.cx - w * 0.25f, x.cy - 4, 9, 3), DBox(px, py, x.cx - w * 0.25f, x.cy - 4, 3, 9)); }, Rgb(0x3A3E48));
             static const std::uint32_t b[] = {0x40C040, 0xE04040, 0x4080E8, 0xE8C020};
             // Offsets of the four face buttons from their centre: below, right, left and above,
             // in the same order as the colours.
             const float off[][2] = {{0, 7}, {7, 0}, {-7, 0}, {0, -7}};
             for (int i = 0; i < 4; ++i)
                 c.FillC([&](float px, float py) { return DCircle(px, py, x.cx + w * 0.25f + off[i][0], x.cy - 4 + off[i][1], 3.5f); }, Rgb(b[i]));
             c.FillC([&](float px, float py) { return std::min(DCircle(px, py, x.cx - 12, x.cy + 12, 7), DCircle(px, py, x.cx + 12, x.cy + 12, 7)); }, Rgb(0x50545E));
         }},
        {"logo", [](Ctx& x) {
             Canvas& c = x.c;
             // Frame 2 is the emblem; every other frame is the title text, white on frame 1.
             if (x.r.frame == 2) {
                 // The spinning emblem behind the title: a ringed star.
                 c.FillC([&](float px, float py) { return DRing(px, py, x.cx, x.cy, x.h * 0.4f, 4); }, Rgb(0xFFFFFF, 0.9f));
                 std::vector<float> pts;
                 for (int k = 0; k < 8; ++k) {
                     const float a = float(k) * kPi / 4, rr = (k % 2) ? x.h * 0.14f : x.h * 0.46f;
                     pts.push_back(x.cx + Cos(a) * rr), pts.push_back(x.cy + Sin(a) * rr);
                 }
                 c.FillC([&](float px, float py) { return DPoly(px, py, pts.data(), 8); }, Rgb(0xFFFFFF, 0.9f));
                 return;
             }
             // The title, CORVANE, in block letters with a shadow.
             const float scale = std::min((x.w - 8) / TextWidth("CORVANE", 1), (x.h - 8) / 7.f);
             // The largest whole scale that fits within width - 8 and height - 8. The shadow copy,
             // 3 pixels down-right, is drawn first.
             const float s = float(int(scale));
             Text(c, x.cx - TextWidth("CORVANE", s) / 2 + 3, x.cy - 3.5f * s + 3, "CORVANE", s, Rgb(0x2A1040, 0.8f));
             Text(c, x.cx - TextWidth("CORVANE", s) / 2, x.cy - 3.5f * s, "CORVANE", s, x.r.frame == 1 ? Rgb(0xFFFFFF) : Rgb(0xFFD8F0));
         }},
        {"banner", [](Ctx& x) {
             Canvas& c = x.c;
             // Six points: a ribbon with a notch 10 pixels deep cut into each end.
             const float pts[] = {0, 2, x.w, 2, x.w - 10, x.cy, x.w, x.h - 2, 0, x.h - 2, 10, x.cy};
             Inked(c, [&](float px, float py) { return DPoly(px, py, pts, 6); }, Rgb(0xE04080), 1.2f);
             c.FillC([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2 - 16, 1); }, Rgb(0xFFB0D0));
         }},
        {"moon", [](Ctx& x) {
             Canvas& c = x.c;
             // Frame 1 is a cratered moon; other frames draw a pair of dark foreground rocks.
             if (x.r.frame == 1) {
                 Planet(c, x.cx, x.cy, x.w / 2 - 3, Rgb(0xF0F0F0), Rgb(0xB0B0B8), x.seed, false);
                 for (int i = 0; i < 4; ++i)
                     c.FillC([&](float px, float py) { return DRing(px, py, x.cx - 10 + Hash(i, 1, x.seed) * 20, x.cy - 10 + Hash(i, 2, x.seed) * 20, 2 + Hash(i, 3, x.seed) * 4, 1.2f); }, Rgb(0x909098, 0.6f));
                 return;
             }
             // Foreground rocks.
             Inked(c, [&](float px, float py) { return std::min(DEllipse(px, py, x.cx - 8, x.cy + 10, 22, 14), DEllipse(px, py, x.cx + 14, x.cy + 14, 14, 10)); },
                   Rgb(0x404450), 1.5f);
         }},
        {"door_edge", [](Ctx& x) {
             // Diagonal stripes every 8 pixels along px + py, with + 400 keeping the argument
             // positive. The highlight line runs along the top edge for the "bottom" tone and
             // along the bottom edge for any other.
             x.c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); },
                      [&](float px, float py) { return (int((px + py + 400) / 8) % 2) ? Rgb(0xF0C020) : Rgb(0x202020); });
             x.c.FillC([&](float px, float py) { return DBox(px, py, x.cx, x.r.tone == "bottom" ? 1.f : x.h - 1, x.w / 2, 1); }, Rgb(0xFFFFFF, 0.6f));
         }},
        {"lobby_panel", [](Ctx& x) {
             // Brightness ripples down the panel and darkens away from the centre column; a light
             // strip runs down the right edge.
             x.c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); },
                      [&](float px, float py) { return Shade(Rgb(0x2A3040), 1 + 0.15f * Sin(py / 40) - 0.3f * std::abs(px - x.cx) / x.w); });
             x.c.FillC([&](float px, float py) { return DBox(px, py, x.w - 2, x.cy, 1.2f, x.h / 2); }, Rgb(0x8AA0C0));
         }},
        {"name_plate", [](Ctx& x) {
             // Any non-zero frame gives the lighter plate.
             Inked(x.c, [&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2 - 2, x.h / 2 - 3, 6); }, x.r.frame ? Rgb(0x4A5060) : Rgb(0x1E2230), 1.2f);
             x.c.FillC([&](float px, float py) { return DBox(px, py, x.cx, 5, x.w / 2 - 10, 0.8f); }, Rgb(0xFFFFFF, 0.3f));
         }},
        {"lobby_scene", [](Ctx& x) {
             // A tiny view of space behind a slot's doors (drawn eight times its size).
             Canvas& c = x.c;
             // Three sky colours cycle with the request index. The stars change with the frame,
             // and the planet shows only on even frames.
             const int v = x.r.index % 3;
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float, float py) {
                 return MixCol(Rgb(v == 0 ? 0x101830 : (v == 1 ? 0x201030 : 0x102420)), Rgb(0x05060C), py / x.h);
             });
             Stars(c, x.seed + x.r.frame, 10, 0.9f, false);
             if (x.r.frame % 2 == 0)
                 Planet(c, x.w * (0.3f + 0.4f * float(v) / 2), x.h * 0.7f, 5, Rgb(v == 1 ? 0xE080A0 : 0x80C0E0), Rgb(0x405070), x.seed, false);
         }},
        {"score_panel", [](Ctx& x) {
             // The tally's places, drawn side by side on a 72-pixel pitch:
             // frame 1 the left end, 0 (and 2) a place, 3 the right end, 4
             // the last place (the winning point).  Each fills its width so
             // that the row runs unbroken; only the ends round their outer
             // corners.
             Canvas& c = x.c;
             const int f = x.r.frame;
             auto shape = [&](float px, float py) {
                 const float box = DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2 - 1);
                 // Left end: where cx - px is positive (the left half) the rounded box applies,
                 // elsewhere the square one, so only the outer corners round. f == 3 mirrors this.
                 if (f == 1) return std::max(box, std::min(DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2 - 1, 8), x.cx - px));
                 if (f == 3) return std::max(box, std::min(DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2 - 1, 8), px - x.cx));
                 return box;
             };
             c.FillC(shape, Rgb(0x141826, 0.9f));
             // Border strips 2.5 pixels tall at top and bottom: the negated term is negative only
             // where |py - cy| exceeds h / 2 - 3.5.
             c.FillC([&](float px, float py) { return std::max(shape(px, py), -(std::abs(py - x.cy) - (x.h / 2 - 3.5f))); }, Rgb(0xA8B4C8));
             // The end frames also get an upright strip along their outer edge.
             if (f == 1) c.FillC([&](float px, float py) { return std::max(shape(px, py), px - 2.5f); }, Rgb(0xA8B4C8));
             if (f == 3) c.FillC([&](float px, float py) { return std::max(shape(px, py), (x.w - 2.5f) - px); }, Rgb(0xA8B4C8));
             // A divider at the right edge of each place, where the next place begins on the
             // pitch.
             if (f == 0 || f == 2 || f == 4)
                 c.FillC([&](float px, float py) { return DBox(px, py, x.w - 1, x.cy, 1, x.h / 2 - 5); }, Rgb(0x6A7488));
             if (f == 4) Padlock(c, x.cx, x.cy, 20, 0, Rgb(0xFFD040));  // the winning point
         }},
        {"score_bar", [](Ctx& x) {
             Canvas& c = x.c;
             // Frame 0 is the full bar; later frames draw a rounded cap 8 pixels wide at the left
             // edge. Both darken by 35% down their height.
             if (x.r.frame == 0)
                 c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2 - 2); }, [&](float, float py) { return Grey(1 - 0.35f * py / x.h); });
             else
                 c.Fill([&](float px, float py) { return DBox(px, py, 4, x.cy, 4, x.h / 2 - 2, 3); }, [&](float, float py) { return Grey(1 - 0.35f * py / x.h); });
         }},
        {"airlock", [](Ctx& x) {
             // Frame 1 the door surface (the lobby's doors); frame 0 the door
             // in its dark frame.
             Canvas& c = x.c;
             // Frame 0 adds a dark surround and insets the door 8 pixels; other frames fill the
             // whole canvas with door.
             if (x.r.frame == 0) c.FillC([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, Rgb(0x1A1E26));
             const float inset = x.r.frame == 0 ? 8.f : 0.f;
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2 - inset, x.h / 2 - inset); }, Grain(x, Rgb(0x6A7080), 10, 0.2f, 0, 0));
             // Four seams at y = 16, 48, 80 and 112, across the full width.
             for (int i = 0; i < 4; ++i)
                 c.FillC([&](float px, float py) { return DBox(px, py, x.cx, 16 + float(i) * 32, x.w / 2, 1); }, Rgb(0x3A3E48));
             c.FillC([&](float px, float py) { return DBox(px, py, x.cx, x.cy, 20, 20, 4); }, Rgb(0x4A505C));
             c.FillC([&](float px, float py) { return DRing(px, py, x.cx, x.cy, 12, 3); }, Rgb(0xF0C020));
         }},
        {"title", [](Ctx& x) {
             // The title plate that slides in to the top of the main menu.
             Canvas& c = x.c;
             // Text at fixed scale 5 is 35 pixels tall, hence the 17.5 offset to centre it; the
             // shadow copy 3 pixels down-right is drawn first.
             c.FillC([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2 - 1, x.h / 2 - 1, 10); }, Rgb(0x120E22, 0.9f));
             c.FillC([&](float px, float py) { return std::max(DBox(px, py, x.cx, x.cy, x.w / 2 - 1, x.h / 2 - 1, 10), -DBox(px, py, x.cx, x.cy, x.w / 2 - 4, x.h / 2 - 4, 8)); }, Rgb(0xFF60C0));
             Text(c, x.cx - TextWidth("CORVANE", 5) / 2 + 3, x.cy - 17.5f + 3, "CORVANE", 5, Rgb(0x401040));
             Text(c, x.cx - TextWidth("CORVANE", 5) / 2, x.cy - 17.5f, "CORVANE", 5, Rgb(0xFFF0FA));
         }},
        {"menu_panel", [](Ctx& x) {
             Canvas& c = x.c;
             // Frame 1 gives a white edge, frame 2 grey, every other frame pale blue.
             const Col edge = x.r.frame == 1 ? Rgb(0xFFFFFF) : (x.r.frame == 2 ? Rgb(0x707480) : Rgb(0xB0C0E0));
             c.FillC([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2 - 1, x.h / 2 - 1, 8); }, Rgb(0x181C2A, 0.85f));
             c.FillC([&](float px, float py) { return std::max(DBox(px, py, x.cx, x.cy, x.w / 2 - 1, x.h / 2 - 1, 8), -DBox(px, py, x.cx, x.cy, x.w / 2 - 3, x.h / 2 - 3, 6)); }, edge);
         }},
        {"window", [](Ctx& x) {
             Canvas& c = x.c;
             // Sky inset 10 pixels, then stars and a ringed planet, then the frame last. The frame
             // is the canvas box minus the sky box, so it covers anything that spilled past the
             // opening.
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2 - 10, x.h / 2 - 10, 12); }, [&](float, float py) { return MixCol(Rgb(0x203060), Rgb(0x05060C), py / x.h); });
             Stars(c, x.seed, 40, 0.9f, false);
             Planet(c, x.w * 0.7f, x.h * 0.65f, 26, Rgb(0xE0A060), Rgb(0x805030), x.seed, true);
             c.FillC([&](float px, float py) { return std::max(DBox(px, py, x.cx, x.cy, x.w / 2 - 2, x.h / 2 - 2, 16), -DBox(px, py, x.cx, x.cy, x.w / 2 - 10, x.h / 2 - 10, 12)); }, Rgb(0x8A94A8));
         }},
        {"colony", [](Ctx& x) {
             Canvas& c = x.c;
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float, float py) { return MixCol(Rgb(0x0A1028), Rgb(0x304060), py / x.h); });
             Stars(c, x.seed, 30, 0.8f, false);
             // Ground below a gentle wave at 80% of the height.
             c.FillC([&](float px, float py) { return py - (x.h * 0.8f + 4 * Sin(px / 30)); }, Rgb(0x5A4A40));
             for (int i = 0; i < 3; ++i) {
                 // Three domes 70 pixels apart with radius alternating 22 and 14, each cut at the
                 // ground line.
                 const float dx = 60 + float(i) * 70, r = 22 - float(i % 2) * 8;
                 c.FillC([&](float px, float py) { return std::max(DCircle(px, py, dx, x.h * 0.8f, r), py - x.h * 0.8f); }, Rgb(0xA8E0F0, 0.8f));
                 c.FillC([&](float px, float py) { return std::max(DRing(px, py, dx, x.h * 0.8f, r, 1.5f), py - x.h * 0.8f); }, Rgb(0xE0F0FF));
             }
         }},
        {"sparkle", [](Ctx& x) {
             Starburst(x, 4, 0.3f, Rgb(0xFFFFFF));
         }},
    };
    return looks;
}

// ------------------------------------------------------------- backgrounds ---

// A deep sky: gradient, nebula haze, stars.
void Space(Ctx& x, Col top, Col bottom, Col haze, int stars)
{
    Canvas& c = x.c;
    // The haze coordinates span 0 to period across the canvas and the same period goes to Fbm, so
    // the haze wraps at the canvas edges.
    const int period = 4;
    c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float px, float py) {
        const float n = Fbm(px / x.w * float(period), py / x.h * float(period), x.seed, 4, period);
        // The gradient runs one full sine cycle down the height, so the top and bottom rows match
        // when tiled vertically.
        const Col sky = MixCol(top, bottom, 0.5f + 0.5f * Sin(py / x.h * 2 * kPi));
        // Haze shows where the noise exceeds 0.45. Example: n = 0.7 gives a 0.4 mix.
        return MixCol(sky, haze, Clamp01((n - 0.45f) * 1.6f));
    });
    // The stars wrap across the edges like the haze.
    Stars(c, x.seed + 5, stars, 0.9f, true);
}

const std::map<std::string, LookFn>& BackgroundLooks()
{
    // Built once. "space" is the key Draw falls back to for an unknown background name.
    static const std::map<std::string, LookFn> looks = {
        {"space", [](Ctx& x) {
             // Small tiles repeat often: a quiet dark sky with a few faint
             // stars, no haze that would show the tiling.
             if (x.w * x.h <= 64 * 64) {
                 // Tiles of at most 64 by 64 pixels: the noise period int(w / 16) matches px / 16
                 // across the width, so the faint mottling wraps.
                 x.c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float px, float py) {
                     return Shade(Rgb(0x0A0C18), 0.97f + 0.06f * Noise(px / 16, py / 16, x.seed, int(x.w / 16)));
                 });
                 Stars(x.c, x.seed + 5, 2, 0.35f, true);
                 return;
             }
             // The star count grows with the area. Example: 256 by 256 gives 65536 / 300 = 218.
             Space(x, Rgb(0x06070F), Rgb(0x0C1024), Shade(x.tone.accent, 0.3f), int(x.w * x.h / 300));
         }},
        {"dust", [](Ctx& x) {
             // A faint layer of drifting stars over transparency.
             Stars(x.c, x.seed, std::max(2, int(x.w * x.h / 1500)), 0.35f, true);
         }},
        {"slot", [](Ctx& x) {
             // A lobby slot's backdrop: diagonal bands in the slot's colour.
             static const std::uint32_t slotColours[] = {0x1A4A70, 0x4A1A70, 0x1A5A2A, 0x6A3A1A};
             // The colour cycles over four entries with the request index.
             const Col base = Rgb(slotColours[x.r.index % 4]);
             x.c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float px, float py) {
                 // Moving px by w moves the argument by one full cycle, so the bands repeat every
                 // w along px + py.
                 const float band = Sin((px + py) / x.w * 2 * kPi);
                 return Shade(base, 0.8f + 0.2f * band);
             });
         }},
        {"hull", [](Ctx& x) {
             // Station hull panels with lit windows.
             Canvas& c = x.c;
             // Four by four panels. The dark lines are pixels within a pixel of a panel's left or
             // top edge, so each panel has one line of each pair and tiled copies join up.
             const float cell = x.w / 4;
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, Grain(x, Rgb(0x3A4252), 12, 0.25f, 0, int(x.w / 12)));
             c.FillC([&](float px, float py) {
                 const float fx = px - cell * float(int(px / cell)), fy = py - cell * float(int(py / cell));
                 return std::min(fx, fy) - 1.f;
             }, Rgb(0x1A1E28));
             // One window per panel, lit when that panel's Hash is below 0.6.
             for (int i = 0; i < 16; ++i)
                 if (Hash(i, 0, x.seed) < 0.6f) {
                     const float wx = cell * (float(i % 4) + 0.5f), wy = cell * (float(i / 4) + 0.5f);
                     c.FillC([&](float px, float py) { return DBox(px, py, wx, wy, cell * 0.25f, cell * 0.08f, 2); }, Rgb(0xFFE8A0));
                 }
         }},
        {"shaft", [](Ctx& x) {
             // A shaft wall: dark ribs and strips of light sliding away.
             Canvas& c = x.c;
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float px, float py) {
                 // Eight ribs down the height; the noise period int(w / 16) wraps across the
                 // width.
                 const float rib = 0.5f + 0.5f * Sin(py / x.h * 8 * 2 * kPi);
                 return Shade(Rgb(0x1A2030), 0.7f + 0.5f * rib * Noise(px / 16, 0, x.seed, int(x.w / 16)));
             });
             // Four light strips centred in four equal columns.
             for (int i = 0; i < 4; ++i)
                 c.Glow([&](float px, float py) { return DBox(px, py, x.w * (float(i) + 0.5f) / 4, x.cy, 1, x.h / 2); }, Rgb(0x70B0FF, 0.8f), 4);
         }},
        {"bands", [](Ctx& x) {
             // A gas giant's bands (the Titan tube): ochre and teal haze.
             Canvas& c = x.c;
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float px, float py) {
                 // Band position comes from y, plus two sine cycles across x and a little tiling
                 // noise; there are six bands down the height.
                 const float v = py / x.h + 0.08f * Sin(px / x.w * 2 * kPi * 2) + 0.1f * Fbm(px / x.w * 4, py / x.h * 4, x.seed, 3, 4);
                 const float band = 0.5f + 0.5f * Sin(v * 6 * 2 * kPi);
                 return Shade(MixCol(Rgb(0x8A5A2A), Rgb(0x2A6A6A), band), 0.55f);
             });
             Stars(c, x.seed, 30, 0.5f, true);
         }},
        {"ice", [](Ctx& x) {
             Canvas& c = x.c;
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float px, float py) {
                 const float n = Fbm(px / x.w * 4, py / x.h * 4, x.seed, 4, 4);
                 // Crack pixels are where the second noise lies within 0.03 of 0.5, a thin contour
                 // line.
                 const float crack = std::abs(Noise(px / x.w * 6, py / x.h * 6, x.seed + 9, 6) - 0.5f) < 0.03f ? 1.f : 0.f;
                 return MixCol(Shade(MixCol(Rgb(0x183050), Rgb(0x4A88B0), n), 0.6f), Rgb(0xC0E8FF), crack * 0.6f);
             });
         }},
        {"clouds", [](Ctx& x) {
             // Translucent drifting cloud bands (a parallax layer).
             x.c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float px, float py) {
                 const float n = Fbm(px / x.w * 4, py / x.h * 4, x.seed, 4, 4);
                 // Alpha is zero for noise below 0.5 and reaches 0.6 at 0.9 and above.
                 return WithAlpha(Rgb(0xD8F0FF), Clamp01((n - 0.5f) * 2.5f) * 0.6f);
             });
         }},
        {"lava", [](Ctx& x) {
             Canvas& c = x.c;
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float px, float py) {
                 const float n = Fbm(px / x.w * 4, py / x.h * 4, x.seed, 4, 4);
                 // Within 0.05 of the noise midline the pixel glows, mixing from yellow to orange
                 // as flow * 20 goes from 0 to 1; elsewhere it is dark rock that brightens with n.
                 const float flow = std::abs(n - 0.5f);
                 return flow < 0.05f ? MixCol(Rgb(0xFFD040), Rgb(0xFF5010), flow * 20) : Shade(Rgb(0x3A1A14), 0.6f + n * 0.5f);
             });
         }},
        {"fields", [](Ctx& x) {
             // The colony drum's inside: green fields in strips, with lights.
             Canvas& c = x.c;
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float px, float py) {
                 // Eight strips across the width, cycling three greens by strip % 3.
                 const int strip = int(px / (x.w / 8));
                 const Col base = (strip % 3 == 0) ? Rgb(0x2A4A20) : (strip % 3 == 1 ? Rgb(0x3A5A28) : Rgb(0x4A4A2A));
                 return Shade(base, 0.6f + 0.4f * Noise(px / 8, py / 8, x.seed, int(x.w / 8)));
             });
             // Dividers at each strip's left edge.
             for (int i = 0; i < 8; ++i)
                 c.FillC([&](float px, float py) { return DBox(px, py, x.w / 8 * float(i), x.cy, 1, x.h / 2); }, Rgb(0x202018));
             Stars(c, x.seed, 24, 0.7f, true);
         }},
        {"lattice", [](Ctx& x) {
             // An outer sleeve: a metal lattice with lit windows.
             Canvas& c = x.c;
             // Eight by eight cells; the bars are the pixels within 2 of any cell edge.
             const float cell = x.w / 8;
             c.FillC([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, Rgb(0x0E1018));
             c.FillC([&](float px, float py) {
                 const float fx = px - cell * float(int(px / cell)), fy = py - cell * float(int(py / cell));
                 return std::min(std::min(fx, cell - fx), std::min(fy, cell - fy)) - 2.f;
             }, Rgb(0x505868));
             // Sixty-four cell centres, each lit when its Hash falls below 0.3.
             for (int i = 0; i < 64; ++i)
                 if (Hash(i, 0, x.seed) < 0.3f)
                     c.FillC([&](float px, float py) { return DBox(px, py, cell * (float(i % 8) + 0.5f), cell * (float(i / 8) + 0.5f), 3, 3, 1); }, Rgb(0xFFE0A0));
         }},
        {"rock", [](Ctx& x) {
             Canvas& c = x.c;
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float px, float py) {
                 // Five octaves; the colour moves from the tone's dark towards its accent with the
                 // noise.
                 const float n = Fbm(px / x.w * 4, py / x.h * 4, x.seed, 5, 4);
                 return Shade(MixCol(x.tone.dark, x.tone.accent, n * 0.8f), 0.5f + 0.4f * n);
             });
         }},
        {"ridges", [](Ctx& x) {
             Canvas& c = x.c;
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float px, float py) {
                 // Ten ridges down the height, wobbled by noise.
                 const float v = 0.5f + 0.5f * Sin((py / x.h + 0.1f * Fbm(px / x.w * 4, py / x.h * 4, x.seed, 3, 4)) * 10 * 2 * kPi);
                 return Shade(MixCol(Rgb(0x3A342C), Rgb(0x8A8070), v), 0.5f);
             });
         }},
        {"plate", [](Ctx& x) {
             // A pillar's side: riveted metal.
             Canvas& c = x.c;
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, Grain(x, Rgb(0x586070), 10, 0.3f, 0, int(x.w / 10)));
             // A dark 3-pixel rim: the canvas box minus the inset box.
             c.FillC([&](float px, float py) { return std::max(DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2), -DBox(px, py, x.cx, x.cy, x.w / 2 - 3, x.h / 2 - 3)); }, Rgb(0x2A3038));
             // Rivets 8 pixels in from each corner.
             for (int i = 0; i < 4; ++i)
                 c.FillC([&](float px, float py) { return DCircle(px, py, (i & 1) ? x.w - 8 : 8.f, (i & 2) ? x.h - 8 : 8.f, 2.5f); }, Rgb(0x9AA4B4));
         }},
        {"frame", [](Ctx& x) {
             // The texture of the frame around the play zone.  The game draws
             // it in black at half alpha (a rare stage: multiplying what is
             // below), so only its alpha counts: opaque everywhere, a dark
             // brushed band for whoever looks at the texture itself.
             const Col col = x.r.tone == "gold" ? Rgb(0x3A2E10) : Rgb(0x141A26);
             // The box reaches a pixel past each edge so the border pixels are fully covered.
             // Noise stretched 40 times along y gives vertical brushing.
             x.c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2 + 1, x.h / 2 + 1); }, [&](float px, float py) {
                 return Shade(col, 0.8f + 0.4f * Noise(px / 3, py / 40, x.seed, int(x.w / 3)));
             });
         }},
        {"grid", [](Ctx& x) {
             Canvas& c = x.c;
             c.FillC([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, Shade(x.tone.dark, 0.6f));
             // Lines only along the left and top edges (within 0.6 of x or y = 0.5), so tiled
             // copies form a full grid. A dot marks each tile's centre.
             c.FillC([&](float px, float py) { return std::min(std::abs(px - 0.5f), std::abs(py - 0.5f)) - 0.6f; }, Shade(x.tone.accent, 0.5f));
             c.FillC([&](float px, float py) { return DCircle(px, py, x.cx, x.cy, 1.2f); }, Shade(x.tone.accent, 0.8f));
         }},
        {"planet_surface", [](Ctx& x) {
             Canvas& c = x.c;
             c.Fill([&](float px, float py) { return DBox(px, py, x.cx, x.cy, x.w / 2, x.h / 2); }, [&](float px, float py) {
                 const float n = Fbm(px / x.w * 4, py / x.h * 4, x.seed, 4, 4);
                 return Shade(MixCol(Rgb(0x3A2A4A), Rgb(0x6A4A7A), n), 0.7f);
             });
             // Five crater rings placed by Hash, radius from 3 to 9.
             for (int i = 0; i < 5; ++i)
                 c.FillC([&](float px, float py) { return DRing(px, py, Hash(i, 1, x.seed) * x.w, Hash(i, 2, x.seed) * x.h, 3 + Hash(i, 3, x.seed) * 6, 1.2f); }, Rgb(0x8A6A9A, 0.6f));
         }},
    };
    return looks;
}

}  // namespace

// Both checks use the same registries Draw searches.
bool IsSpriteLook(const std::string& look) { return SpriteLooks().count(look) != 0; }
bool IsBackgroundLook(const std::string& look) { return BackgroundLooks().count(look) != 0; }
// True for a palette name or for a word that looks compare r.tone with instead of a palette:
// node's kinds, horizon's and door_edge's sides, and frame's gold. Any of these still resolves
// through ToneOf, the non-palette words to neutral.
bool IsTone(const std::string& tone)
{
    static const char* others[] = {"plain", "slip", "fall", "left", "right", "top", "bottom", "gold"};
    if (Tones().count(tone)) return true;
    for (const char* o : others)
        if (tone == o) return true;
    return false;
}

namespace {

std::vector<std::uint8_t> Draw(const Request& r, const std::map<std::string, LookFn>& looks, const char* fallback)
{
    Canvas c(r.width, r.height);
    // Sizes become floats once. t is frame / (frames - 1): with 5 frames, frame 2 gives 0.5 and
    // frame 4 gives 1, and a single frame gives 0. Without a tint, the tint is white.
    Ctx x{c, r, float(r.width), float(r.height), float(r.width) / 2, float(r.height) / 2,
          r.frames > 1 ? float(r.frame) / float(r.frames - 1) : 0.f, ToneOf(r.tone), Rgb(r.hasTint ? r.tint : 0xFFFFFF),
          r.index * 7919 + 13};
    auto it = looks.find(r.look);
    // The fallback is a key of the map passed with it ("plain" or "space"), so the second lookup
    // finds an entry.
    if (it == looks.end()) it = looks.find(fallback);
    it->second(x);
    // Returns the canvas pixels after the look has drawn.
    return c.Bytes();
}

}  // namespace

// An unknown sprite look draws as the plain shape.
std::vector<std::uint8_t> DrawSprite(const Request& r) { return Draw(r, SpriteLooks(), "plain"); }
std::vector<std::uint8_t> DrawBackground(const Request& r) { return Draw(r, BackgroundLooks(), "space"); }

// Truncates towards zero. Example: "DEMO" at scale 2 gives 46.
int LabelWidth(const std::string& text, int scale) { return int(TextWidth(text, float(scale))); }

void DrawLabel(std::vector<std::uint8_t>& rgba, int width, int height, int x, int y, const std::string& text, int scale,
               std::uint32_t rgb)
{
    // Writes straight into an RGBA buffer of width * height * 4 bytes without a Canvas. Each lit
    // font pixel becomes a scale by scale block of opaque rgb that replaces what was there, with
    // no blending.
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto it = Glyphs().find(text[i]);
        if (it == Glyphs().end()) continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (it->second[std::size_t(row)] & (16 >> col))
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx) {
                            const int px = x + (int(i) * 6 + col) * scale + sx, py = y + row * scale + sy;
                            // Pixels outside the buffer are skipped, so a label may hang off any
                            // edge.
                            if (px < 0 || py < 0 || px >= width || py >= height) continue;
                            // Row-major with four bytes per pixel: byte offset (py * width + px) *
                            // 4.
                            std::uint8_t* p = &rgba[(std::size_t(py) * std::size_t(width) + std::size_t(px)) * 4];
                            // rgb is read as 0xRRGGBB, its top byte ignored, and alpha is set to
                            // 255.
                            p[0] = std::uint8_t(rgb >> 16), p[1] = std::uint8_t(rgb >> 8), p[2] = std::uint8_t(rgb), p[3] = 255;
                        }
    }
}

}  // namespace placeholders::art
