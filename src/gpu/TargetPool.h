#pragma once
// Process-wide pool of scratch targets, keyed by the GL context that made them, so that instances
// on one context share equally sized targets. Safe from several threads at once, each with its own
// context current: a lock guards the list and the counts, and no GL call is made while it is held.
//
// A pooled target carries nothing from one frame to the next: whoever uses it fills it before
// reading it, within one frame's passes, so instances on a context (whose frames never overlap)
// can draw through the same one. That is what makes a second instance cost only its own memory.
#include <cstdint>

#include "gpu/ContextIdentity.h"
#include "gpu/RenderTarget.h"

namespace ffglex {

// What a pooled target serves within a frame. One instance may hold targets of the same size and
// format at once (a pass's input and its output): those take different lanes. Uses that never
// overlap within a frame share a lane, and so one target.
enum class PoolLane : std::uint8_t {
    MainTarget,   // where the main pass draws offscreen: the render-scale or the debris effect target
    FieldA,       // field size: mask work A (mask pass to mask smoothing), then the inertia field
    FieldB,       // field size: mask work B (the horizontal blurs)
    TermsA,       // grown field: the physics step's flow terms, then Studio 3D's slopes
    TermsB,       // grown field: the physics step's neighbour terms
    ChangeMarks,  // stabilisation size: the changed pixels the motion history counts
    InputCopy,    // the input's storage size: the clean copy of a float input, read all frame long
    DebrisLooks,  // the debris look pass's output, read by the tile and render passes
    DebrisTiles,  // the debris tile lists, read by the render pass
};

struct PoolKey {
    unsigned width = 0;
    unsigned height = 0;
    GLenum internalFormat = GL_RGBA8;
    PoolLane lane = PoolLane::MainTarget;
};

struct PooledTarget {
    ContextId context;
    PoolKey key;
    int refCount = 0;
    RenderTarget target;
};

// A slot holds one reference to a pooled target, or none.
using PoolSlot = PooledTarget*;

namespace TargetPool {
// Makes the slot hold a target of this key made in the current context: the one it holds when
// that fits (nothing changes), else a shared one, else a new one.
bool acquire(PoolSlot& slot, const PoolKey& key);
// An RGBA8 target of this size in the main-target lane.
inline bool acquire(PoolSlot& slot, unsigned width, unsigned height) { return acquire(slot, PoolKey{width, height}); }
// The slot gives up its reference. The last reference deletes the target when its own context is
// current; in any other context (or none) its GL objects wait for their context (ContextRegistry).
void release(PoolSlot& slot);
// Drops every pooled target (the library is being deinitialised), each as its last release would.
void clear();
size_t size();  // number of pooled targets alive (for tests and diagnostics)
}  // namespace TargetPool

// A pooled target held for one use of an instance: acquire() when the use's size is known (nothing
// happens while the key stays the same), release() when the instance lets go of its GL resources.
// Move-only; the destructor never touches the pool or GL.
class ScratchTarget {
public:
    ScratchTarget() = default;
    ScratchTarget(ScratchTarget&& other) noexcept : slot_(other.slot_) { other.slot_ = nullptr; }
    ScratchTarget& operator=(ScratchTarget&& other) noexcept;
    ScratchTarget(const ScratchTarget&) = delete;
    ScratchTarget& operator=(const ScratchTarget&) = delete;

    bool acquire(const PoolKey& key) { return TargetPool::acquire(slot_, key); }
    void release() { TargetPool::release(slot_); }
    bool exists() const { return slot_ && slot_->target.exists(); }
    // An empty target while none is held.
    const RenderTarget& target() const;

private:
    PoolSlot slot_ = nullptr;
};

}  // namespace ffglex
