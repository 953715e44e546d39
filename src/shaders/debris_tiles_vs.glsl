#version 410 core
// The render pass's geometry: a quad per 16 x 16-pixel tile of the host viewport (six vertices,
// found from gl_VertexID, no vertex data), collapsed to a point when no piece reaches the tile, so
// that only tiles with pieces pay for the loop over their pieces. With FX_DEBRIS_UNLISTED it is the
// other way round: the tiles that no piece reaches, where the effect is shown alone.
uniform sampler2D tileTex;  // per tile: the masks of the listed pieces
uniform vec2 viewSize;      // host viewport, pixels
uniform float tileSize;
out vec2 uv;

const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0), vec2(0.0, 1.0), vec2(1.0, 0.0),
                                 vec2(1.0, 1.0));

void main()
{
    int tilesX = textureSize(tileTex, 0).x;
    int t = gl_VertexID / 6;
    ivec2 tile = ivec2(t % tilesX, t / tilesX);
    vec2 pixels = (vec2(tile) + kCorners[gl_VertexID % 6]) * tileSize;
    uv = pixels / viewSize;
    bool listed = texelFetch(tileTex, tile, 0) != vec4(0.0);
#ifdef FX_DEBRIS_UNLISTED
    listed = !listed;
#endif
    gl_Position = listed ? vec4(uv * 2.0 - 1.0, 0.0, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
