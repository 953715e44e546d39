// Shared by the debris programs (placed after the version line): the hash and the state layout.
// Piece i is texel (i, 0) of each stage's state; positions in uv, sizes and depth in frame heights.
//   stage 0: pos.xy, vel.xy (uv/s)
//   stage 1: life (1 at birth .. 0 dead), grav (uv/s^2, negative rises), ang, spin
//   stage 2: size (half-extent), sd (phase 0..97), spawned (1 in the birth frame), lifeS
//   stage 3: z (away from the camera), vz, tilt, tspd
in vec2 uv;

float h21(vec2 p)
{
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}

vec4 pieceState(sampler2D stage, int i) { return texelFetch(stage, ivec2(i, 0), 0); }
