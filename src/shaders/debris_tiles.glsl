// The tile lists: one fragment per 16 x 16-pixel tile of the host viewport lists, as four 24-bit
// masks (pieces 0-23, 24-47, 48-71, 72-95; whole numbers a float holds exactly), every piece
// whose reach circle overlaps the tile or whose floor shadow reaches into it.
uniform sampler2D lookTex;  // per piece: centre and reach (place row), shadow row
uniform vec2 viewSize;      // host viewport, pixels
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
        vec4 place = texelFetch(lookTex, ivec2(i, kLookPlace), 0);
        vec2 d = clamp(place.xy, pLo, pHi) - place.xy;
        bool body = place.z >= 0.0 && dot(d, d) <= place.z * place.z;
        vec4 shadow = texelFetch(lookTex, ivec2(i, kLookShadow), 0);
        bool shade = floorBand && shadow.w >= 0.0 && shadow.x + shadow.w >= pLo.x && shadow.x - shadow.w <= pHi.x;
        if (body || shade)
            masks[i / 24] |= 1u << uint(i % 24);
    }
    fragColor = vec4(float(masks[0]), float(masks[1]), float(masks[2]), float(masks[3]));
}
