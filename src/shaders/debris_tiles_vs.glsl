#version 410 core
// The render pass's geometry: for every run of neighbouring 16 x 16-pixel tiles of the host
// viewport that pieces reach (within a row, at most kRun tiles), one quad (six vertices found from
// gl_VertexID, no vertex data); every other tile's vertices collapse to a point. Only tiles with
// pieces pay for the loop over their pieces, and few triangles carry them. With FX_DEBRIS_UNLISTED
// it is the other way round: the tiles that no piece reaches, where the effect is shown alone.
uniform sampler2D tileTex;  // per tile: the masks of the listed pieces
uniform vec2 viewSize;      // host viewport, pixels
uniform float tileSize;
out vec2 uv;

const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0), vec2(0.0, 1.0), vec2(1.0, 0.0),
                                 vec2(1.0, 1.0));
const int kRun = 8;

bool drawn(ivec2 tile)
{
#ifdef FX_DEBRIS_UNLISTED
    return texelFetch(tileTex, tile, 0) == vec4(0.0);
#else
    return texelFetch(tileTex, tile, 0) != vec4(0.0);
#endif
}

void main()
{
    int tilesX = textureSize(tileTex, 0).x;
    int t = gl_VertexID / 6;
    ivec2 tile = ivec2(t % tilesX, t / tilesX);
    int inRun = tile.x % kRun;
    bool starts = drawn(tile) && (inRun == 0 || !drawn(tile - ivec2(1, 0)));
    int length = 1;
    for (int k = inRun + 1; k < kRun && tile.x + length < tilesX && drawn(tile + ivec2(length, 0)); ++k)
        ++length;
    vec2 corner = kCorners[gl_VertexID % 6];
    vec2 pixels = (vec2(tile) + vec2(corner.x * float(length), corner.y)) * tileSize;
    uv = pixels / viewSize;
    gl_Position = starts ? vec4(uv * 2.0 - 1.0, 0.0, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
