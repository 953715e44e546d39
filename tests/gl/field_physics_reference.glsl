#version 410 core
// Reference for the physics step: the direct form, drawn twice (stage 0 writes the physics
// velocity, stage 1 the physics field), reading the flow signal five times per window position.
// The centre texel is fetched exactly: a filtered read at the texel centre carries coordinate
// rounding that can tip the half-float store by one step, and the frame-to-frame feedback
// (divisions by dt) would then compare rounding noise rather than the algorithm.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;
uniform float stage;

float sig(vec2 q)
{
    vec4 f = texture(fieldTex, q);
    return 0.75 * f.g + 0.25 * f.a;
}

void main()
{
    vec2 e = fieldTexel;
    ivec2 here = ivec2(gl_FragCoord.xy);
    vec4 F = texelFetch(fieldTex, here, 0);
    vec4 P = texelFetch(physTex, here, 0);
    vec4 V = texelFetch(physVTex, here, 0);

    float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            vec2 q = uv + vec2(i, j) * e * 1.5;
            float gx = (sig(q + vec2(e.x, 0.0)) - sig(q - vec2(e.x, 0.0))) / (2.0 * e.x);
            float gy = (sig(q + vec2(0.0, e.y)) - sig(q - vec2(0.0, e.y))) / (2.0 * e.y);
            vec4 pv = texture(physVTex, q);
            float t = (sig(q) - (0.75 * pv.b + 0.25 * pv.a)) / dt;
            float w = exp(-float(i * i + j * j) * 0.25);
            sxx += gx * gx * w;
            sxy += gx * gy * w;
            syy += gy * gy * w;
            sxt += gx * t * w;
            syt += gy * t * w;
        }
    }
    float tr = sxx + syy;
    float lambda = 0.02 * tr + 0.001;
    float det = (sxx + lambda) * (syy + lambda) - sxy * sxy;
    vec2 vn = -vec2((syy + lambda) * sxt - sxy * syt, (sxx + lambda) * syt - sxy * sxt) / max(det, 1e-6);
    vn = clamp(vn, -4.0, 4.0);
    vn *= smoothstep(0.03, 0.09, length(vn));
    float c = smoothstep(20.0, 200.0, tr) * warm;

    vec2 nbr = vec2(0.0);
    float mw = 0.0;
    for (int k = 0; k < 8; ++k) {
        float a = 6.28318530718 * float(k) / 8.0;
        vec2 q = uv + vec2(cos(a) * e.x, sin(a) * e.y) * 2.5;
        float m = 0.3 + texture(fieldTex, q).g;
        nbr += m * texture(physTex, q).rg;
        mw += m;
    }
    nbr /= mw;

    float inside = smoothstep(0.3, 0.7, F.g);
    float keep = exp(-dt * mix(4.0, 1.5, inside));
    vec2 vel = mix(mix(nbr, P.rg, 0.35) * keep, vn, 0.6 * c) * warm;
    vec2 acc = clamp((vel - P.rg) / dt, -6.0, 6.0);
    float k = 101.0;
    float cs = 2.0 * 0.35 * sqrt(k);
    vec2 sv = V.rg + (-k * P.ba - cs * V.rg - 3.0 * inertia * acc) * dt;
    vec2 D = clamp(P.ba + sv * dt, -0.08, 0.08);
    fragColor = stage < 0.5 ? vec4(sv * warm, F.g, F.a) : vec4(vel, D * warm);
}
