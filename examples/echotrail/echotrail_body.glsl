// EchoTrail, the worked example of the framework's temporal passes. The keyed body leaves sharp
// echoes of itself behind (history echoes, Delay seconds apart, the newest on top), a soft tinted
// trail that fades over time (state memory) and a glow around it (the pre-pass: a blurred copy of
// the keyed body at a reduced size, which the trail also grows from).

// The trail's colour: the hue Tint, a little towards white.
vec3 etTint()
{
    vec3 hue = clamp(abs(fract(Tint + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    return mix(vec3(1.0), hue, 0.75);
}

// The person mask applied to a stored picture. With the alpha key a premultiplied colour already
// is the keyed body; the luma key weighs it by the key; Full Frame keeps everything.
vec4 etKeyed(vec4 c)
{
    if (Scope < 0.5 || int(Mask_Source + 0.5) != 1)
        return c;
    vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
    return c * (smoothstep(Luma_Key - 0.04, Luma_Key + 0.04, luma(s)) * step(1e-4, c.a));
}

// Pre-pass: the keyed body blurred over a disc of 1.5% of the picture height (a centre and two
// rings of six taps). The target is small, so the taps are never far apart in its texels, and the
// main pass's filtered read softens it further.
vec4 fxPre(vec2 p)
{
    vec2 r = vec2(0.015 * resolution.y / max(resolution.x, 1.0), 0.015);
    vec4 sum = 2.0 * etKeyed(srcPM(p));
    for (int k = 0; k < 6; ++k) {
        float a = float(k) * TAU / 6.0;
        vec2 d = vec2(cos(a), sin(a)) * r;
        sum += etKeyed(srcPM(p + d)) + etKeyed(srcPM(p + rot2(TAU / 12.0) * d * 0.5));
    }
    return sum / 14.0;
}

// State: the trail. What is there fades with a half-life of 0.05 to 1.5 s set by Trail (the same
// per second at any frame rate, through stateDt); the blurred body, tinted, is laid in wherever it
// is stronger.
vec4 fxState(vec2 p)
{
    float keep = exp2(-stateDt / mix(0.05, 1.5, Trail * Trail));
    float a = preAt(p).a;
    return max(stateAt(p) * keep, vec4(etTint() * a, a));
}

// One echo of the ring: older ranks fainter, tinted a little towards the trail. The samplers
// beyond echoCount repeat the oldest echo, so they are left out.
vec4 etEcho(sampler2D echo, int rank, vec2 uv)
{
    if (rank >= echoCount)
        return vec4(0.0);
    vec4 e = etKeyed(texture(echo, clamp(uv, 0.0, 1.0)));
    float weight = Echoes * (1.0 - float(rank) / float(max(echoCount, 1)));
    return vec4(mix(e.rgb, etTint() * e.a, 0.35), e.a) * weight;
}

// The trail, the echoes and the glow are read at i_uv, which the framework shifts with
// the body's motion: they drift and overshoot with it. The body itself and the input that Mix
// blends back to stay in place (ownPM): at Mix 0 the input comes back untouched.
void main()
{
    vec2 uv = i_uv / maxUV;
    vec4 source = ownPM();
    vec4 body = etKeyed(source);
    vec4 fx = stateAt(uv) * min(1.0, 3.0 * Trail);
    fx = over(etEcho(echoTex3, 3, uv), fx);
    fx = over(etEcho(echoTex2, 2, uv), fx);
    fx = over(etEcho(echoTex1, 1, uv), fx);
    fx = over(etEcho(echoTex0, 0, uv), fx);
    float glow = smoothstep(0.0, 0.5, preAt(uv).a) * Glow;
    fx = over(vec4(etTint(), 1.0) * glow, fx);
    fx = over(body, fx);
    fragColor = safePM(mix(source, fx, Mix));
}
