// The render pass over the tiles that pieces reach: each pixel loops over its tile's listed
// pieces only, in ascending order, so the loop's length is the tile's own count; pixels of the
// floor band loop over them once more for their shadows.
uniform sampler2D tileTex;
uniform vec4 viewRect;  // host viewport: origin and size in pixels
uniform float tileSize;
out vec4 fragColor;

// The listed pieces' masks in turn: word w holds pieces 24 w .. 24 w + 23.
uint maskOf(uvec4 masks, int word) { return word == 0 ? masks.x : word == 1 ? masks.y : word == 2 ? masks.z : masks.w; }

void main()
{
    vec2 pixel = gl_FragCoord.xy - viewRect.xy;
    uvec4 masks = uvec4(texelFetch(tileTex, ivec2(pixel / tileSize), 0));
    int count = bitCount(masks.x) + bitCount(masks.y) + bitCount(masks.z) + bitCount(masks.w);

    Pixel px = pixelAt(pixel / viewRect.zw);
    Layers L = Layers(vec4(0.0), vec4(0.0), vec3(0.0), vec3(0.0), 0.0);
    int word = 0;
    uint bits = masks.x;
    for (int k = 0; k < count; ++k) {
        while (bits == 0u && word < 3)
            bits = maskOf(masks, ++word);
        int b = findLSB(bits);
        bits &= bits - 1u;
        addPiece(word * 24 + b, px, L);
    }
    int shadowed = px.uv.y < 0.08 ? count : 0;
    word = 0;
    bits = masks.x;
    for (int k = 0; k < shadowed; ++k) {
        while (bits == 0u && word < 3)
            bits = maskOf(masks, ++word);
        int b = findLSB(bits);
        bits &= bits - 1u;
        addShadow(word * 24 + b, px.P, L);
    }
    fragColor = finishPixel(texture(fxTex, px.uv), L);
}
