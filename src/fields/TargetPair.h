#pragma once
// Two equal render targets used in turn: a pass reads the current one and writes the next, then
// flips, so the texture it published stays as history for the next frame. Or, where every fragment
// of the pass reads only the texel it writes (and the context defines that), one target written in
// place: current and next are the same and flip changes nothing, at half the memory.
#include "gpu/RenderTarget.h"

namespace fields {

class TargetPair {
public:
    // All or nothing: on failure no target exists. New targets are cleared to (0,0,0,0) when asked,
    // so a first frame never reads undefined texels. inPlace: one target only.
    bool create(int width, int height, GLenum format, bool clear, bool inPlace = false);
    void release();
    void clear();  // both targets to (0,0,0,0)
    bool exists() const { return targets_[0].exists() && (inPlace_ || targets_[1].exists()); }
    bool inPlace() const { return inPlace_; }

    const ffglex::RenderTarget& current() const { return targets_[index_]; }
    const ffglex::RenderTarget& next() const { return targets_[nextSlot()]; }
    const ffglex::RenderTarget& at(int slot) const { return targets_[slot]; }
    int index() const { return index_; }
    int nextSlot() const { return inPlace_ ? index_ : 1 - index_; }
    void flip() { index_ = nextSlot(); }

private:
    ffglex::RenderTarget targets_[2];
    int index_ = 0;
    bool inPlace_ = false;
};

}  // namespace fields
