
// ---------------------------------------------------------------- framework main
#if FX_GENERIC_INERTIA
// The composed program holds both forms of the inertia low-pass; a specialised program of it
// defines the one it leaves out as 0 in front of the text.
#ifndef FX_INERTIA_TAPS
#define FX_INERTIA_TAPS 1
#endif
#ifndef FX_INERTIA_FIELD
#define FX_INERTIA_FIELD 1
#endif

// Large outputs: the low-pass was made once this frame at field resolution.
vec2 fxInertiaFromField(vec2 uv0) { return texture(inertiaField, clamp(uv0, 0.0, 1.0)).rg; }

// 9-tap golden-angle low-pass of the spring displacement (centre weighted 2).
vec2 fxInertiaFromTaps(vec2 uv0)
{
    vec2 Dm = 2.0 * inertiaD(uv0);
    for (int k = 1; k < 9; ++k) {
        float angle = 2.39996 * float(k);
        float radius = 0.04 * sqrt(float(k) / 8.0);
        vec2 offset = vec2(cos(angle) * radius * resolution.y / resolution.x, sin(angle) * radius);
        Dm += inertiaD(uv0 + offset);
    }
    return Dm / 10.0;
}
#endif

// Runs the effect body (fxMainVek) between the framework's finishes.
void main()
{
    vec2 uv0 = i_uv / maxUV;
    fxUV = i_uv;
    fxUV0 = i_uv;
#if FX_GENERIC_INERTIA
    if (Inertia > 0.0) {
#if FX_INERTIA_TAPS && FX_INERTIA_FIELD
        vec2 Dm;
        if (fxInertiaPre > 0.5)
            Dm = fxInertiaFromField(uv0);
        else
            Dm = fxInertiaFromTaps(uv0);
#elif FX_INERTIA_FIELD
        vec2 Dm = fxInertiaFromField(uv0);
#else
        vec2 Dm = fxInertiaFromTaps(uv0);
#endif
        float dl = length(Dm);
        if (dl > 0.02)
            Dm *= 0.02 / dl;
        // A body at rest must not jitter: small displacements are dropped entirely.
        Dm *= smoothstep(0.0015, 0.005, dl);
        fxUV = i_uv - Dm * Inertia * maxUV;
    }
#endif
    fxMainVek();
#if FX_MAKE_3D
    if (Studio_3D > 0.001)
        fragColor = fxStudio3D(fragColor, uv0, Studio_3D * 0.9, Studio_3D * 0.6, Studio_3D * 0.7);
#endif
#if FX_MOTION_REVEAL
    if (Motion_Mode > 0.5 && Motion > 0.001) {
        vec2 inside = 0.5 / vec2(textureSize(revealField, 0));  // the image's part only
        float mv = smoothstep(0.02, 0.5, texture(revealField, clamp(i_uv, inside, maxUV - inside)).r);
        fragColor = mix(srcPM(uv0), fragColor, mix(1.0, mv, Motion));
    }
#endif
#if FX_BRAND
    fragColor = brandScreen(fragColor, uv0);
#endif
    // The finishes can leave valid premultiplied range (Studio 3D's saturation lift): whatever
    // the effect and its finishes did, the host gets finite colour no brighter than its alpha.
    fragColor = safePM(fragColor);
}
