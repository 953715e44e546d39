/*
 * Prepares the GL objects of tile culling for a host viewport. These are a 96 x kLookRows look
 * target and a tile target sized to the viewport, both taken from the per-context pool, and an
 * attribute-less vertex array that is made again when it has gone.
 */
#include "debris/TileLists.h"

#include "debris/DebrisTargets.h"
#include "gpu/GLObjectCounts.h"

namespace debris {

bool TileLists::ensure(int viewWidth, int viewHeight)
{
    if (viewWidth <= 0 || viewHeight <= 0)
        return false;
    if (!looks_.acquire({kPieces, kLookRows, GL_RGBA32F, ffglex::PoolLane::DebrisLooks}))
        return false;
    // A name that exists but is no longer present is forgotten rather than deleted, and remade_
    // reports this through takeRemadeVertexArray.
    if (vertexArray_.exists() && !vertexArray_.present()) {
        vertexArray_.forget();
        remade_ = true;
    }
    if (!vertexArray_.exists()) {
        if (!vertexArray_.create())
            return false;
        glBindVertexArray(0);
    }
    // For example, 1920 x 1080 pixels gives 120 x 68 tiles, the last row only partly covered.
    const auto w = static_cast<unsigned>(tilesFor(viewWidth)), h = static_cast<unsigned>(tilesFor(viewHeight));
    return tiles_.acquire({w, h, GL_RGBA32F, ffglex::PoolLane::DebrisTiles});
}

void TileLists::release()
{
    looks_.release();
    tiles_.release();
    vertexArray_.release();
}

}  // namespace debris
