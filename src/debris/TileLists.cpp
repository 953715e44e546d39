#include "debris/TileLists.h"

#include "debris/DebrisTargets.h"
#include "gpu/GLObjectCounts.h"

namespace debris {

bool TileLists::ensure(int viewWidth, int viewHeight)
{
    if (viewWidth <= 0 || viewHeight <= 0)
        return false;
    if (!looks_.exists() && !looks_.create(kPieces, kLookRows, GL_RGBA32F))
        return false;
    if (!vertexArray_ && !(vertexArray_ = ffglex::genVertexArray()))
        return false;
    const int w = tilesFor(viewWidth), h = tilesFor(viewHeight);
    if (tiles_.exists() && tiles_.width() == w && tiles_.height() == h)
        return true;
    tiles_.release();
    return tiles_.create(w, h, GL_RGBA32F);
}

void TileLists::release()
{
    looks_.release();
    tiles_.release();
    ffglex::deleteVertexArray(vertexArray_);
}

}  // namespace debris
