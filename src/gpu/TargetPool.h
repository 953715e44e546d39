#pragma once
// Process-wide pool of RGBA8 scratch targets, keyed by the GL context that made them, so that
// instances on one context share equally sized targets. Safe from several threads at once, each
// with its own context current: a lock guards the list and the counts, and no GL call is made
// while it is held.
#include "gpu/ContextIdentity.h"
#include "gpu/RenderTarget.h"

namespace ffglex {

struct PooledTarget {
    ContextId context;
    unsigned width = 0;
    unsigned height = 0;
    GLenum internalFormat = GL_RGBA8;
    int refCount = 0;
    RenderTarget target;
};

// A slot holds one reference to a pooled target, or none.
using PoolSlot = PooledTarget*;

namespace TargetPool {
// Makes the slot hold an RGBA8 target of this size made in the current context.
bool acquire(PoolSlot& slot, unsigned width, unsigned height);
// The slot gives up its reference. The last reference deletes the target when its own context is
// current; in any other context (or none) its GL objects wait for their context (ContextRegistry).
void release(PoolSlot& slot);
// Drops every pooled target (the library is being deinitialised), each as its last release would.
void clear();
size_t size();  // number of pooled targets alive (for tests and diagnostics)
}  // namespace TargetPool

}  // namespace ffglex
