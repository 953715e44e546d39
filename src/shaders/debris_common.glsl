// Shared by the debris programs (placed after the version line): the hash and the state layout.
// Piece i is texel (i, 0) of each stage's state; positions in uv, sizes and depth in frame heights.
//   stage 0: pos.xy, vel.xy (uv/s)
//   stage 1: life (1 at birth .. 0 dead), grav (uv/s^2, negative rises), ang, spin
//   stage 2: size (half-extent), sd (phase 0..97), spawned (1 in the birth frame), lifeS
//   stage 3: z (away from the camera), vz, tilt, tspd
in vec2 uv;

// The hash in two steps: f = fract(p x kHashScale), then the mix of f. A caller whose argument is
// too large for single precision to keep that first fraction passes the fraction itself, computed
// exactly on the CPU (DebrisClock).
const vec2 kHashScale = vec2(123.34, 456.21);

float h21Mix(vec2 f)
{
    f += dot(f, f + 45.32);
    return fract(f.x * f.y);
}

float h21(vec2 p) { return h21Mix(fract(p * kHashScale)); }

vec4 pieceState(sampler2D stage, int i) { return texelFetch(stage, ivec2(i, 0), 0); }

// What a piece looks like this frame, worked out once per piece by the look pass (debris_look.glsl)
// so that the render's loop over a pixel's pieces does only what differs from pixel to pixel. One
// column per piece, one row per group of values; a pair of values of 0..1 that needs no more than
// 12 bits each shares a float (packPair), so that the loop fetches fewer rows:
const int kLookPlace = 0;   // centre P0 (P), reach (< 0: nothing to draw), pair (coverage scale, colour scale / 2),
                            // negative for the front layer
const int kLookFrame = 1;   // local frame: l = (dot(xy, P - P0), dot(zw, P - P0))
const int kLookFinish = 2;  // 1 / foreshortening, pair (melt, shape scale), two values of the shape's own
const int kLookLight = 3;   // lit shapes: key light, floor light, highlight, thick bias
const int kLookTravel = 4;  // droplet and spark: q = (dot(xy, P - P0), dot(zw, P - P0)); pixel square: blur squeeze
const int kLookShadow = 5;  // floor shadow: centre x, spread, strength, half-width (< 0: none)

// Two values of 0..1 in one float, 12 bits each: whole numbers that a float holds exactly.
float packPair(float a, float b)
{
    return floor(clamp(a, 0.0, 1.0) * 4095.0 + 0.5) * 4096.0 + floor(clamp(b, 0.0, 1.0) * 4095.0 + 0.5);
}
vec2 unpackPair(float v)
{
    float high = floor(v * (1.0 / 4096.0));
    return vec2(high, v - high * 4096.0) * (1.0 / 4095.0);
}

// The shape the look pass and a general render program draw: 8 and above are pixel squares.
int shapeOf(int mShape) { return clamp(mShape, 0, 8); }
