#pragma once
// Two equal render targets used in turn: a pass reads the current one and writes the next, then
// flips, so the texture it published stays as history for the next frame.
#include "gpu/RenderTarget.h"

namespace fields {

class TargetPair {
public:
    // All or nothing: on failure neither target exists. New targets are cleared to (0,0,0,0)
    // when asked, so a first frame never reads undefined texels.
    bool create(int width, int height, GLenum format, bool clear);
    void release();
    void clear();  // both targets to (0,0,0,0)
    bool exists() const { return targets_[0].exists() && targets_[1].exists(); }

    const ffglex::RenderTarget& current() const { return targets_[index_]; }
    const ffglex::RenderTarget& next() const { return targets_[1 - index_]; }
    const ffglex::RenderTarget& at(int slot) const { return targets_[slot]; }
    int index() const { return index_; }
    void flip() { index_ = 1 - index_; }

private:
    ffglex::RenderTarget targets_[2];
    int index_ = 0;
};

}  // namespace fields
