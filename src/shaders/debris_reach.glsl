// Where each piece can touch the picture, for the tile lists: one fragment per piece writes
// (projected centre in P, reach radius, floor-shadow half-width), a negative radius or half-width
// for none. Both are a hair larger than the render pass's own limits, so the lists never leave
// out a pixel the render would have drawn.
out vec4 fragColor;

const float kMargin = 1e-4;  // P units, about a tenth of a pixel at 1080p

void main()
{
    int i = int(gl_FragCoord.x);
    vec4 S0 = pieceState(s0Tex, i), S1 = pieceState(s1Tex, i), S2 = pieceState(s2Tex, i), S3 = pieceState(s3Tex, i);
    Projection pr = projectPiece(S0, S2, S3);
    bool live = S1.x > 0.0;
    float reach = live ? pr.ext * (1.0 + kMargin) + kMargin : -1.0;
    // Beyond sqrt(8 x spread) the shadow is below 0.5 e^-8, under a thousandth of an 8-bit step.
    float shadowHalfWidth = live && castsFloorShadow(S0) ? sqrt(8.0 * shadowSpread(pr.sz0)) + kMargin : -1.0;
    fragColor = vec4(pr.cp, reach, shadowHalfWidth);
}
