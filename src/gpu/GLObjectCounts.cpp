#include "gpu/GLObjectCounts.h"

#include <atomic>

#include "platform/ThreadSlots.h"

namespace ffglex {
namespace {

// Atomic because programs are deleted outside the program cache's lock.
struct LiveCounts {
    std::atomic<int> textures{0};
    std::atomic<int> framebuffers{0};
    std::atomic<int> programs{0};
    std::atomic<int> shaders{0};
    std::atomic<int> vertexArrays{0};
    std::atomic<int> buffers{0};
    std::atomic<int> queries{0};
    std::atomic<int> syncs{0};
    std::atomic<int> abandoned{0};
};

// How deep each thread is in ScopedForeignContext.
platform::ThreadSlots<int>& foreignDepth()
{
    static platform::ThreadSlots<int> depth;
    return depth;
}

LiveCounts& live()
{
    static LiveCounts counts;
    return counts;
}

GLuint counted(GLuint name, std::atomic<int>& count)
{
    if (name != 0)
        ++count;
    return name;
}

template <typename Name, typename DeleteOne>
void deleteCounted(Name& name, std::atomic<int>& count, DeleteOne deleteOne)
{
    if (!name)
        return;
    if (foreignDepth().get() > 0)
        ++live().abandoned;
    else
        deleteOne(name);
    --count;
    name = 0;
}

template <typename GenOne>
GLuint genOne(GenOne gen)
{
    GLuint name = 0;
    gen(1, &name);
    return name;
}

}  // namespace

GLObjectCounts liveGLObjects()
{
    const LiveCounts& c = live();
    GLObjectCounts out;
    out.textures = c.textures;
    out.framebuffers = c.framebuffers;
    out.programs = c.programs;
    out.shaders = c.shaders;
    out.vertexArrays = c.vertexArrays;
    out.buffers = c.buffers;
    out.queries = c.queries;
    out.syncs = c.syncs;
    return out;
}

GLuint genTexture() { return counted(genOne(glGenTextures), live().textures); }
void deleteTexture(GLuint& name)
{
    deleteCounted(name, live().textures, [](GLuint n) { glDeleteTextures(1, &n); });
}

GLuint genFramebuffer() { return counted(genOne(glGenFramebuffers), live().framebuffers); }
void deleteFramebuffer(GLuint& name)
{
    deleteCounted(name, live().framebuffers, [](GLuint n) { glDeleteFramebuffers(1, &n); });
}

GLuint genVertexArray() { return counted(genOne(glGenVertexArrays), live().vertexArrays); }
void deleteVertexArray(GLuint& name)
{
    deleteCounted(name, live().vertexArrays, [](GLuint n) { glDeleteVertexArrays(1, &n); });
}

GLuint genBuffer() { return counted(genOne(glGenBuffers), live().buffers); }
void deleteBuffer(GLuint& name)
{
    deleteCounted(name, live().buffers, [](GLuint n) { glDeleteBuffers(1, &n); });
}

GLuint genQuery() { return counted(genOne(glGenQueries), live().queries); }
void deleteQuery(GLuint& name)
{
    deleteCounted(name, live().queries, [](GLuint n) { glDeleteQueries(1, &n); });
}

GLsync fenceSync()
{
    GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (sync)
        ++live().syncs;
    return sync;
}

void deleteSync(GLsync& sync)
{
    deleteCounted(sync, live().syncs, [](GLsync s) { glDeleteSync(s); });
}

void forgetSync(GLsync& sync)
{
    ScopedForeignContext foreign;
    deleteSync(sync);
}

ScopedForeignContext::ScopedForeignContext() { foreignDepth().set(foreignDepth().get() + 1); }
ScopedForeignContext::~ScopedForeignContext() { foreignDepth().set(foreignDepth().get() - 1); }

int abandonedGLObjects() { return live().abandoned; }

GLuint createProgram() { return counted(glCreateProgram(), live().programs); }
void deleteProgram(GLuint& name)
{
    deleteCounted(name, live().programs, [](GLuint n) { glDeleteProgram(n); });
}

GLuint createShader(GLenum type) { return counted(glCreateShader(type), live().shaders); }
void deleteShader(GLuint& name)
{
    deleteCounted(name, live().shaders, [](GLuint n) { glDeleteShader(n); });
}

}  // namespace ffglex
