// Where each piece can touch the picture, for the tile lists: one fragment per piece writes
// (projected centre in P, reach radius, floor-shadow half-width), a negative radius or half-width
// for none. Both are a hair larger than the render pass's own limits, so the lists never leave
// out a pixel the render would have drawn.
out vec4 fragColor;

const float kMargin = 1e-4;  // P units, about a tenth of a pixel at 1080p

// A cloud grows over its life, and pr.ext allows for its size at death: up to 1 + mExpand times
// its size now. Two present sizes from its centre, its lobes (at most 0.45 out) and the melt's
// blob add up to m < 0.00075, which addPiece drops (m <= 0.001). Flutter and grid snapping move
// the centre the cloud is drawn around; the motion blur only pulls pixels towards it.
float cloudReach(Projection pr, float life)
{
    float sz = max(sizeNow(pr, life), 1e-4);
    float shift = mFlutA / max(mFlutW, 1e-3) * pr.persp + (mQuant > 0.5 ? 0.71 * max(sz, 0.004) : 0.0);
    return min(pr.ext, 2.0 * sz + shift);
}

void main()
{
    int i = int(gl_FragCoord.x);
    vec4 S0 = pieceState(s0Tex, i), S1 = pieceState(s1Tex, i), S2 = pieceState(s2Tex, i), S3 = pieceState(s3Tex, i);
    Projection pr = projectPiece(S0, S2, S3);
    bool live = S1.x > 0.0;
    float radius = shapeCode == 4 ? cloudReach(pr, S1.x) : pr.ext;
    float reach = live ? radius * (1.0 + kMargin) + kMargin : -1.0;
    // Beyond sqrt(8 x spread) the shadow is below 0.5 e^-8, under a thousandth of an 8-bit step.
    float shadowHalfWidth = live && castsFloorShadow(S0) ? sqrt(8.0 * shadowSpread(pr.sz0)) + kMargin : -1.0;
    fragColor = vec4(pr.cp, reach, shadowHalfWidth);
}
