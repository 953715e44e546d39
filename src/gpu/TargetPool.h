#pragma once
// Process-wide pool of RGBA8 scratch targets, keyed by the GL context that made them, so that
// instances on one context share equally sized targets. No lock: acquire and release run only on
// the host's render thread.
#include "gpu/RenderTarget.h"

namespace ffglex {

struct PooledTarget {
    void* context = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    GLenum internalFormat = GL_RGBA8;
    int refCount = 0;
    RenderTarget target;
};

// A slot holds one reference to a pooled target, or none.
using PoolSlot = PooledTarget*;

namespace TargetPool {
bool acquire(PoolSlot& slot, unsigned width, unsigned height);
void release(PoolSlot& slot);
size_t size();  // number of pooled targets alive (for tests and diagnostics)
}  // namespace TargetPool

}  // namespace ffglex
