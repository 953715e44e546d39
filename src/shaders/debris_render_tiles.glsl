// The render pass over the tiles that pieces reach: each pixel loops over its tile's listed
// pieces only, in ascending order, so the loop's length is the tile's own count.
uniform sampler2D tileTex;
uniform vec4 viewRect;  // host viewport: origin and size in pixels
uniform float tileSize;
out vec4 fragColor;

void main()
{
    vec2 pixel = gl_FragCoord.xy - viewRect.xy;
    vec4 listed = texelFetch(tileTex, ivec2(pixel / tileSize), 0);
    uint masks[4] = uint[4](uint(listed.x), uint(listed.y), uint(listed.z), uint(listed.w));
    int count = bitCount(masks[0]) + bitCount(masks[1]) + bitCount(masks[2]) + bitCount(masks[3]);

    Pixel px = pixelAt(pixel / viewRect.zw);
    Layers L = Layers(vec4(0.0), vec4(0.0), vec3(0.0), vec3(0.0), 0.0);
    int word = 0;
    uint bits = masks[0];
    for (int k = 0; k < count; ++k) {
        while (bits == 0u && word < 3)
            bits = masks[++word];
        int b = findLSB(bits);
        bits &= bits - 1u;
        addPiece(word * 24 + b, px, L);
    }
    fragColor = finishPixel(texture(fxTex, px.uv), L);
}
