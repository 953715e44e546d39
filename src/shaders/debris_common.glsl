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
