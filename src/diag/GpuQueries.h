#pragma once
// The GL query calls of the diagnostics, behind an interface so that their bookkeeping can be
// driven by a simulated GPU in tests. Nothing here waits for the GPU: a result is read only
// after ready() said it is there.
#include <cstdint>

#include "gpu/GL.h"

namespace diag {

class GpuQueries {
public:
    virtual ~GpuQueries() = default;

    virtual GLuint make() = 0;                 // 0 when GL gives no name
    virtual void destroy(GLuint& name) = 0;    // zeroes the name; harmless on 0
    virtual void stamp(GLuint name) = 0;       // records the GPU time (GL_TIMESTAMP)
    virtual void beginElapsed(GLuint name) = 0;
    virtual void endElapsed() = 0;
    virtual bool elapsedRunning() = 0;         // some time-elapsed query is active in the context
    virtual bool ready(GLuint name) = 0;       // GL_QUERY_RESULT_AVAILABLE
    virtual uint64_t result(GLuint name) = 0;  // nanoseconds; only after ready()
};

// Real GL in the current context; names go through the live GL object counts.
GpuQueries& glQueries();

}  // namespace diag
