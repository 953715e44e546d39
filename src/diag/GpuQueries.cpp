/*
 * Implements the diagnostics' query interface with direct GL calls on the current context, through
 * one shared instance that holds no state. Query names are made and deleted through the live
 * object counts. Readiness and results are read with glGetQueryObject calls.
 */
#include "diag/GpuQueries.h"

#include "gpu/GLObjectCounts.h"

namespace diag {
namespace {

class GLQueries final : public GpuQueries {
public:
    GLuint make() override { return ffglex::genQuery(); }
    void destroy(GLuint& name) override { ffglex::deleteQuery(name); }
    void stamp(GLuint name) override { glQueryCounter(name, GL_TIMESTAMP); }
    void beginElapsed(GLuint name) override { glBeginQuery(GL_TIME_ELAPSED, name); }
    void endElapsed() override { glEndQuery(GL_TIME_ELAPSED); }

    bool elapsedRunning() override
    {
        GLint active = 0;
        glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &active);
        // A nonzero current query means a time-elapsed query is already open; GL allows only one
        // per target, so beginning another is an error.
        return active != 0;
    }

    bool ready(GLuint name) override
    {
        GLuint available = GL_FALSE;
        glGetQueryObjectuiv(name, GL_QUERY_RESULT_AVAILABLE, &available);
        return available != GL_FALSE;
    }

    uint64_t result(GLuint name) override
    {
        GLuint64 value = 0;
        glGetQueryObjectui64v(name, GL_QUERY_RESULT, &value);
        return value;
    }
};

}  // namespace

GpuQueries& glQueries()
{
    // A function-local static, made on first use and shared by every caller.
    static GLQueries queries;
    return queries;
}

}  // namespace diag
