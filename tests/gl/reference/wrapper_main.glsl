
// ---------------------------------------------------------------- framework main
// Runs the effect body (fxMainVek) between the framework's finishes.
void main()
{
    vec2 uv0 = i_uv / maxUV;
    fxUV = i_uv;
    fxUV0 = i_uv;
#if FX_GENERIC_INERTIA
    if (Inertia > 0.0) {
        vec2 Dm;
        if (fxInertiaPre > 0.5) {
            // Large outputs: the low-pass was made once this frame at field resolution.
            Dm = texture(inertiaField, clamp(uv0, 0.0, 1.0)).rg;
        } else {
            // 9-tap golden-angle low-pass of the spring displacement (centre weighted 2).
            Dm = 2.0 * inertiaD(uv0);
            for (int k = 1; k < 9; ++k) {
                float angle = 2.39996 * float(k);
                float radius = 0.04 * sqrt(float(k) / 8.0);
                vec2 offset = vec2(cos(angle) * radius * resolution.y / resolution.x, sin(angle) * radius);
                Dm += inertiaD(uv0 + offset);
            }
            Dm /= 10.0;
        }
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
        fragColor = make3DPM(fragColor, uv0, Studio_3D * 0.9, Studio_3D * 0.6, Studio_3D * 0.7);
#endif
#if FX_MOTION_REVEAL
    if (Motion_Mode > 0.5 && Motion > 0.001) {
        float mv = smoothstep(0.02, 0.5, texture(revealField, i_uv).r);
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
