// The tile lists: one fragment per 16 x 16-pixel tile of the host viewport lists, as four 24-bit
// masks (pieces 0-23, 24-47, 48-71, 72-95; whole numbers a float holds exactly), every piece
// whose reach circle overlaps the tile or whose floor shadow reaches into it.
uniform sampler2D reachTex;  // per piece: centre (P), reach radius, shadow half-width
uniform vec2 viewSize;       // host viewport, pixels
uniform float aspect;
uniform float tileSize;
out vec4 fragColor;

void main()
{
    vec2 lo = floor(gl_FragCoord.xy) * tileSize;  // pixels
    vec2 hi = lo + tileSize;
    vec2 toP = vec2(aspect, 1.0) / viewSize;
    vec2 pLo = lo * toP, pHi = hi * toP;
    bool floorBand = lo.y < 0.08 * viewSize.y;
    uint masks[4] = uint[4](0u, 0u, 0u, 0u);
    for (int i = 0; i < 96; ++i) {
        vec4 r = texelFetch(reachTex, ivec2(i, 0), 0);
        vec2 d = clamp(r.xy, pLo, pHi) - r.xy;
        bool body = r.z >= 0.0 && dot(d, d) <= r.z * r.z;
        bool shadow = floorBand && r.w >= 0.0 && r.x + r.w >= pLo.x && r.x - r.w <= pHi.x;
        if (body || shadow)
            masks[i / 24] |= 1u << uint(i % 24);
    }
    fragColor = vec4(float(masks[0]), float(masks[1]), float(masks[2]), float(masks[3]));
}
