#version 410 core
// Physics step, both outputs in one draw: body velocity from a regularised Lucas-Kanade flow over
// a 5x5 window, spread from the neighbours and decayed, drives a damped spring per texel.
// Output 0 (physics velocity): spring velocity, this frame's soft mask and luma.
// Output 1 (physics field): body velocity, spring displacement.
// The window and neighbour reads go to the float fields of the flow-term pass (same values as
// the direct reads, fewer and cheaper fetches); the centre texel is fetched directly.
in vec2 uv;
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 physOut;
uniform sampler2D fieldTex;  // mask field
uniform sampler2D physTex;   // previous physics field
uniform sampler2D physVTex;  // previous physics velocity
uniform sampler2D flowTex;   // flow terms (gx, gy, t), grown by flowPad on every side
uniform sampler2D nbrTex;    // previous body velocity and soft mask (rg, b), grown the same way
uniform vec2 fieldTexel;
uniform vec2 flowPad;
uniform float dt;
uniform float warm;
uniform float inertia;

// Kept from frame to frame, so always finite and within half-float range: one bad frame must not
// live on in this memory.
vec4 storable(vec4 v) { return clamp(mix(v, vec4(0.0), equal(floatBitsToUint(v) & 0x7f800000u, uvec4(0x7f800000u))), -65504.0, 65504.0); }

const float kStiffness = 101.0;
const float kDamping = 2.0 * 0.35 * sqrt(kStiffness);
// Window weights exp(-(i^2 + j^2) / 4) = kAxis[|i|] * kAxis[|j|], and the eight neighbour
// directions (cos, sin) of k * 45 degrees.
const float kAxis[3] = float[3](1.0, 0.77880078307, 0.36787944117);
const float kDiagonal = 0.70710678118;
const vec2 kNeighbours[8] = vec2[8](vec2(1.0, 0.0), vec2(kDiagonal, kDiagonal), vec2(0.0, 1.0), vec2(-kDiagonal, kDiagonal),
                                    vec2(-1.0, 0.0), vec2(-kDiagonal, -kDiagonal), vec2(0.0, -1.0), vec2(kDiagonal, -kDiagonal));

vec2 toPadded(vec2 q) { return (q + flowPad) / (1.0 + 2.0 * flowPad); }

vec2 flowVelocity(out float trace)
{
    vec2 e = fieldTexel;
    float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            vec2 q = uv + vec2(i, j) * e * 1.5;
            vec3 g = texture(flowTex, toPadded(q)).rgb;
            float w = kAxis[abs(i)] * kAxis[abs(j)];
            sxx += g.x * g.x * w;
            sxy += g.x * g.y * w;
            syy += g.y * g.y * w;
            sxt += g.x * g.z * w;
            syt += g.y * g.z * w;
        }
    }
    trace = sxx + syy;
    float lambda = 0.02 * trace + 0.001;
    float det = (sxx + lambda) * (syy + lambda) - sxy * sxy;
    vec2 vn = -vec2((syy + lambda) * sxt - sxy * syt, (sxx + lambda) * syt - sxy * sxt) / max(det, 1e-6);
    vn = clamp(vn, -4.0, 4.0);
    return vn * smoothstep(0.03, 0.09, length(vn));
}

vec2 neighbourVelocity()
{
    vec2 sum = vec2(0.0);
    float weights = 0.0;
    for (int k = 0; k < 8; ++k) {
        vec2 q = uv + kNeighbours[k] * fieldTexel * 2.5;
        vec3 n = texture(nbrTex, toPadded(q)).rgb;
        float m = 0.3 + n.b;
        sum += m * n.rg;
        weights += m;
    }
    return sum / weights;
}

void main()
{
    ivec2 here = ivec2(gl_FragCoord.xy);
    vec4 F = texelFetch(fieldTex, here, 0);
    vec4 P = texelFetch(physTex, here, 0);
    vec4 V = texelFetch(physVTex, here, 0);

    float trace;
    vec2 vn = flowVelocity(trace);
    float confidence = smoothstep(20.0, 200.0, trace) * warm;
    float inside = smoothstep(0.3, 0.7, F.g);
    float keep = exp(-dt * mix(4.0, 1.5, inside));
    vec2 vel = mix(mix(neighbourVelocity(), P.rg, 0.35) * keep, vn, 0.6 * confidence) * warm;

    vec2 acc = clamp((vel - P.rg) / dt, -6.0, 6.0);
    vec2 sv = V.rg + (-kStiffness * P.ba - kDamping * V.rg - 3.0 * inertia * acc) * dt;
    vec2 D = clamp(P.ba + sv * dt, -0.08, 0.08);

    fragColor = storable(vec4(sv * warm, F.g, F.a));
    physOut = storable(vec4(vel, D * warm));
}
