#pragma once
// The render pass's culling: per 16 x 16-pixel tile of the host viewport, which pieces can reach
// it. The look pass writes each piece's look this frame, its reach among it (96 x kLookRows), a
// tile pass the four 24-bit masks of every tile (RGBA32F, one texel per tile), and the render pass
// draws one quad per listed tile through an attribute-less vertex array. Every GL object is made in
// ensure() and freed by release(); the looks and the tile lists are written every frame before
// they are read, so both come from the per-context pool.
#include <utility>

#include "gpu/TaggedVertexArray.h"
#include "gpu/TargetPool.h"

namespace debris {

constexpr int kTilePixels = 16;
constexpr int kLookRows = 6;  // the rows of a piece's look (debris_common.glsl)

class TileLists {
public:
    // Ready for a host viewport of w x h; re-creates the tile target only when the size changes,
    // and the vertex array when the host deleted it.
    bool ensure(int viewWidth, int viewHeight);
    // Whether ensure() had to make the vertex array again since the last time this was asked.
    bool takeRemadeVertexArray() { return std::exchange(remade_, false); }
    void release();

    const ffglex::RenderTarget& looks() const { return looks_.target(); }
    const ffglex::RenderTarget& tiles() const { return tiles_.target(); }
    GLuint vertexArray() const { return vertexArray_.name(); }
    int tileCount() const { return tiles().width() * tiles().height(); }

    static int tilesFor(int pixels) { return (pixels + kTilePixels - 1) / kTilePixels; }

private:
    ffglex::ScratchTarget looks_;
    ffglex::ScratchTarget tiles_;
    ffglex::TaggedVertexArray vertexArray_;
    bool remade_ = false;
};

}  // namespace debris
