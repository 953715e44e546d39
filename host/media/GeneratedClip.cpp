/*
 * Renders each frame of the built-in clip on the CPU. poseAt builds the figure for a moment as
 * capsule limbs in back-to-front order, plus the head and shadow positions. measure gives each
 * limb, and the whole figure, a bounding box padded for the anti-aliased edge, and render shades
 * only the pixels inside the figure's box. shadeAt starts from the elliptical shadow's alpha, then
 * layers each limb whose box holds the pixel with "over", using the distance to the limb's segment
 * for coverage and a cylinder-like brightness. materialColour takes its textures relative to the
 * hip so they move with the figure.
 */
#include "media/GeneratedClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace host {
namespace {

// Scene units: the frame is 1 high and aspect wide, y up, origin at the bottom-left.
struct Vec2 {
    double x, y;
};
Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
double length(Vec2 a) { return std::sqrt(dot(a, a)); }

struct Colour {
    double r, g, b;
};
Colour operator*(Colour c, double s) { return {c.r * s, c.g * s, c.b * s}; }

enum class Material { Skin, Shirt, Denim, Shoe, Head };

struct Box {
    // The box starts inverted, so the first include sets every edge; a box that never received a
    // point contains nothing.
    double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
    void include(Vec2 p, double margin)
    {
        left = std::min(left, p.x - margin);
        right = std::max(right, p.x + margin);
        bottom = std::min(bottom, p.y - margin);
        top = std::max(top, p.y + margin);
    }
    bool contains(Vec2 p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
};

struct Limb {
    Vec2 a, b;
    double radius;
    Material material;
    // Filled by measure; shadeAt skips the limb for any pixel outside it, and before measuring,
    // the default box contains no point.
    Box bounds = {};
};

struct Pose {
    std::vector<Limb> limbs;  // in painting order, back to front
    Box bounds;               // everything that is not transparent
    Vec2 hip, headCentre, shadowCentre;
    double headRadius, facing;
};

constexpr double kPi = 3.14159265358979323846;
constexpr double kStrideSeconds = 1.2;
constexpr double kCrossingSeconds = 4.0;  // one walk from the left side to the right
// The hip's x stays within [kMargin, aspect - kMargin]; for aspect 16/9 (about 1.778), that is
// 0.28 to about 1.498.
constexpr double kMargin = 0.28;

constexpr Colour kSkin{0.93, 0.72, 0.58};
constexpr Colour kHair{0.24, 0.13, 0.07};
constexpr Colour kDenim{0.16, 0.27, 0.52};
constexpr Colour kShoe{0.12, 0.12, 0.15};
constexpr Colour kStripes[] = {{0.80, 0.10, 0.16}, {0.96, 0.62, 0.10}, {0.95, 0.92, 0.84}};

struct Shadow {
    // measure and shadeAt each build a default Shadow, so the box and the drawn ellipse use the
    // same radii.
    double radiusX = 0.17, radiusY = 0.022, opacity = 0.45;
};

// Deterministic value in [0, 1) for an integer lattice point.
double hash2(int64_t x, int64_t y)
{
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return static_cast<double>(h >> 11) / 9007199254740992.0;
}

double grain(Vec2 p, double scale)
{
    // Every cell 1/scale units wide shares one value, so grain(body, 400) changes every 0.0025
    // scene units.
    return hash2(static_cast<int64_t>(std::floor(p.x * scale)), static_cast<int64_t>(std::floor(p.y * scale)));
}

// Back and forth across the frame: 0 -> 1 over one crossing, then back.
double triangle(double t)
{
    // Example: at t = 6 s, u = 1.5, which gives 0.5: halfway along the walk back.
    const double u = std::fmod(t / kCrossingSeconds, 2.0);
    return u < 1.0 ? u : 2.0 - u;
}

// Direction of a limb hanging down and swung by angle (positive swings towards facing).
Vec2 swing(double angle, double facing) { return {std::sin(angle) * facing, -std::cos(angle)}; }

void addLeg(Pose& pose, Vec2 hip, double phase, double facing)
{
    // The thigh swings by up to 0.42 rad. While cos(phase) is negative, the shin swings up to 0.6
    // rad further back, which bends the knee.
    const double thigh = 0.42 * std::sin(phase);
    const double shin = thigh - 0.6 * std::max(0.0, -std::cos(phase));
    const Vec2 knee = hip + swing(thigh, facing) * 0.17;
    const Vec2 ankle = knee + swing(shin, facing) * 0.17;
    pose.limbs.push_back({hip, knee, 0.036, Material::Denim});
    pose.limbs.push_back({knee, ankle, 0.031, Material::Denim});
    // The shoe is a short capsule from the ankle, pointing 0.05 units forward in the facing
    // direction.
    pose.limbs.push_back({ankle, ankle + Vec2{0.05 * facing, -0.004}, 0.022, Material::Shoe});
}

void addArm(Pose& pose, Vec2 shoulder, double phase, double facing)
{
    const double upper = -0.38 * std::sin(phase);
    // The forearm hangs at least 0.35 rad forward of the upper arm, and more while sin(phase) is
    // negative.
    const double fore = upper + 0.35 + 0.25 * std::max(0.0, -std::sin(phase));
    const Vec2 elbow = shoulder + swing(upper, facing) * 0.13;
    const Vec2 hand = elbow + swing(fore, facing) * 0.12;
    pose.limbs.push_back({shoulder, elbow, 0.028, Material::Shirt});
    pose.limbs.push_back({elbow, hand, 0.024, Material::Skin});
}

Pose poseAt(double t, double aspect)
{
    const double u = std::fmod(t / kCrossingSeconds, 2.0);
    // The same u as in triangle: the first crossing (u < 1) walks right, and the return walks
    // left.
    const double facing = u < 1.0 ? 1.0 : -1.0;
    // One full stride cycle every kStrideSeconds; the hip bob below uses 2 * phase, so it rises
    // and falls twice per stride.
    const double phase = 2.0 * kPi * t / kStrideSeconds;
    Pose pose;
    pose.facing = facing;
    const double x = kMargin + (aspect - 2.0 * kMargin) * triangle(t);
    pose.hip = {x, 0.43 + 0.012 * std::cos(2.0 * phase)};
    const Vec2 neck = pose.hip + Vec2{(0.015 + 0.01 * std::sin(2.0 * phase)) * facing, 0.25};
    const Vec2 shoulder = neck - Vec2{0, 0.035};
    pose.headRadius = 0.062;
    pose.headCentre = neck + Vec2{0.01 * facing, 0.085};
    pose.shadowCentre = {x, 0.075};

    // The far limbs use phase + pi so they swing opposite to the near ones; they are pushed first
    // so the torso and near limbs paint over them.
    addArm(pose, shoulder, phase + kPi, facing);  // far side first
    addLeg(pose, pose.hip, phase + kPi, facing);
    pose.limbs.push_back({pose.hip, neck, 0.07, Material::Shirt});
    addLeg(pose, pose.hip, phase, facing);
    addArm(pose, shoulder, phase, facing);
    // A zero-length segment, so distanceToSegment measures from headCentre and the head becomes a
    // disc of headRadius; it is last, so it covers everything else.
    pose.limbs.push_back({pose.headCentre, pose.headCentre, pose.headRadius, Material::Head});
    return pose;
}

// Bounds with a margin for the anti-aliased edge.
void measure(Pose& pose, double pixel)
{
    const Shadow shadow;
    // No pixel margin: the shadow's alpha already falls to zero at the ellipse edge.
    pose.bounds.include(pose.shadowCentre - Vec2{shadow.radiusX, shadow.radiusY}, 0);
    pose.bounds.include(pose.shadowCentre + Vec2{shadow.radiusX, shadow.radiusY}, 0);
    for (Limb& limb : pose.limbs) {
        // One extra pixel covers the fringe where shadeAt's coverage is still above zero, which
        // reaches half a pixel beyond the radius.
        limb.bounds.include(limb.a, limb.radius + pixel);
        limb.bounds.include(limb.b, limb.radius + pixel);
        pose.bounds.include(limb.a, limb.radius + pixel);
        pose.bounds.include(limb.b, limb.radius + pixel);
    }
}

double distanceToSegment(Vec2 p, Vec2 a, Vec2 b)
{
    const Vec2 ab = b - a;
    const double len2 = dot(ab, ab);
    // The projection is clamped to [0, 1] to give the closest point on the segment; a zero-length
    // segment uses endpoint a.
    const double h = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return length(p - (a + ab * h));
}

Colour materialColour(Material material, Vec2 p, const Pose& pose)
{
    const Vec2 body = p - pose.hip;  // textures ride with the figure
    switch (material) {
    case Material::Skin: return kSkin * (0.95 + 0.05 * grain(body, 400));
    case Material::Shoe: return kShoe;
    case Material::Shirt: {
        // The +100 keeps the floored value positive for body.y down to -3 (C++ % of a negative int
        // is negative). Example: body.y = 0.1 gives floor(103.33) = 103, and 103 % 3 = 1.
        const int stripe = static_cast<int>(std::floor(body.y / 0.03 + 100.0)) % 3;
        return kStripes[stripe] * (0.93 + 0.07 * grain(body, 300));
    }
    case Material::Denim: {
        const double weave = 0.88 + 0.12 * std::sin((body.x + body.y) * 420.0);
        return kDenim * (weave * (0.92 + 0.08 * grain(body, 500)));
    }
    case Material::Head: {
        const Vec2 h = p - pose.headCentre;
        // Hair covers the head above a wavy line near its centre, and the eye is a small dot ahead
        // of the centre on the facing side; hair wins over the eye.
        const bool hair = h.y > -0.004 + 0.012 * std::sin(h.x * 70.0);
        const bool eye = length(h - Vec2{0.034 * pose.facing, -0.012}) < 0.0075;
        return hair ? kHair * (0.85 + 0.15 * grain(body, 250)) : eye ? kHair : kSkin;
    }
    }
    return kSkin;
}

struct Premultiplied {
    double r = 0, g = 0, b = 0, a = 0;
    void over(Colour c, double coverage)
    {
        // Standard "over" with coverage as the alpha of colour c, so the result stays
        // premultiplied and later limbs land in front.
        r = c.r * coverage + r * (1 - coverage);
        g = c.g * coverage + g * (1 - coverage);
        b = c.b * coverage + b * (1 - coverage);
        a = coverage + a * (1 - coverage);
    }
};

Premultiplied shadeAt(Vec2 p, const Pose& pose, double pixel)
{
    Premultiplied out;
    const Shadow shadow;
    const Vec2 s = p - pose.shadowCentre;
    // e is 0 at the ellipse centre and 1 on its edge.
    const double e = (s.x * s.x) / (shadow.radiusX * shadow.radiusX) + (s.y * s.y) / (shadow.radiusY * shadow.radiusY);
    // The shadow is black, with alpha only; example: e = 0.5 gives 0.45 * 0.25 = 0.1125.
    if (e < 1.0)
        out.a = shadow.opacity * (1.0 - e) * (1.0 - e);
    for (const Limb& limb : pose.limbs) {
        if (!limb.bounds.contains(p))
            continue;
        const double d = distanceToSegment(p, limb.a, limb.b);
        // Coverage is 1 when the pixel centre lies half a pixel or more inside the radius, 0 when
        // it lies half a pixel or more outside, and linear in between; d equal to the radius gives
        // 0.5.
        const double coverage = std::clamp(0.5 - (d - limb.radius) / pixel, 0.0, 1.0);
        if (coverage <= 0)
            continue;
        const double axial = std::min(1.0, d / limb.radius);
        // Brightness is 1.0 along the limb's axis and 0.55 at its edge, which gives a rounded
        // look.
        const double roundness = 0.55 + 0.45 * std::sqrt(1.0 - axial * axial);
        out.over(materialColour(limb.material, p, pose) * roundness, coverage);
    }
    return out;
}

uint8_t toByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

Image GeneratedClip::render(int width, int height, double seconds)
{
    Image image(width, height);
    if (image.empty())
        return image;
    // A scene unit is the frame height, so one pixel is 1/height in both x and y.
    const double pixel = 1.0 / height;
    Pose pose = poseAt(seconds, static_cast<double>(width) / height);
    measure(pose, pixel);
    // Only the figure's neighbourhood needs work; the rest stays transparent.
    const Box& b = pose.bounds;
    const int x0 = std::max(0, static_cast<int>(b.left * height)), x1 = std::min(width, static_cast<int>(b.right * height) + 1);
    // Scene y points up and row 0 is the top, so the box's top gives the first row; the extra row
    // on each side absorbs truncation.
    const int row0 = std::max(0, static_cast<int>((1.0 - b.top) * height) - 1);
    const int row1 = std::min(height, static_cast<int>((1.0 - b.bottom) * height) + 1);
    for (int row = row0; row < row1; ++row) {
        // The centre of the pixel: row 0 maps to (height - 0.5) / height, just under the top.
        const double y = (height - 1 - row + 0.5) * pixel;
        for (int col = x0; col < x1; ++col) {
            const Premultiplied c = shadeAt({(col + 0.5) * pixel, y}, pose, pixel);
            uint8_t* px = image.pixel(col, row);
            px[3] = toByte(c.a);
            // The colour is capped at alpha after rounding, so the bytes stay valid premultiplied
            // values.
            px[0] = std::min(px[3], toByte(c.r));
            px[1] = std::min(px[3], toByte(c.g));
            px[2] = std::min(px[3], toByte(c.b));
        }
    }
    return image;
}

bool GeneratedClip::next(Image& frame)
{
    // After count_ frames, every call returns false.
    if (index_ >= count_)
        return false;
    // Example: frame 45 at 30 fps renders t = 1.5 s.
    frame = render(width_, height_, index_ / fps_);
    ++index_;
    return true;
}

std::string GeneratedClip::describe() const { return "built-in clip (walking figure)"; }

}  // namespace host
