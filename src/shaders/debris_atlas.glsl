// The atlas: each piece keeps a 32 x 32 tile of the effect's own picture. In the frame of its birth
// a piece copies the square of its size around its birth point; otherwise its tile is carried over.
uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;  // the new state
uniform sampler2D s2Tex;
uniform float aspect;
out vec4 fragColor;

void main()
{
    ivec2 t = ivec2(floor(uv * vec2(12.0, 8.0)));
    int i = t.y * 12 + t.x;
    vec4 S2 = pieceState(s2Tex, i);
    if (S2.z < 0.5) {
        fragColor = texture(prevAtlas, uv);
        return;
    }
    vec2 loc = fract(uv * vec2(12.0, 8.0)) * 2.0 - 1.0;
    vec2 birth = pieceState(s0Tex, i).xy;
    fragColor = texture(fxTex, birth + loc * S2.x * vec2(1.0 / aspect, 1.0));
}
