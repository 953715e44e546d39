/*
 * Keeps process-wide live counters of the GL objects the plugin makes, and sends each delete
 * either to GL or to the innermost DeleteDiversion on the calling thread. The gen and create
 * helpers call GL and bump their kind's counter only when GL hands back a nonzero name. The delete
 * helpers zero the caller's name; with no diversion, deleteObject deletes the object and
 * decrements its counter. A diverted name keeps counting until whoever took it calls deleteObject
 * or forgetObject. Diversions nest per thread: each one pushes itself and restores the outer one
 * when destroyed, so they must end in the reverse order they began.
 */
#include "gpu/GLObjectCounts.h"

#include <atomic>

#include "platform/ThreadSlots.h"

namespace ffglex {
namespace {

// Atomic because instances on several threads make and delete objects at once.
struct LiveCounts {
    std::atomic<int> textures{0};
    std::atomic<int> framebuffers{0};
    std::atomic<int> programs{0};
    std::atomic<int> shaders{0};
    std::atomic<int> vertexArrays{0};
    std::atomic<int> buffers{0};
    std::atomic<int> queries{0};
    std::atomic<int> syncs{0};
    std::atomic<std::int64_t> textureBytes{0};
};

// A function-local static, built on first use and shared by every thread.
LiveCounts& live()
{
    static LiveCounts counts;
    return counts;
}

// Maps a kind to its counter, so the gen, delete and forget paths all move the same number.
std::atomic<int>& countOf(GLObjectKind kind)
{
    LiveCounts& c = live();
    switch (kind) {
    case GLObjectKind::Texture: return c.textures;
    case GLObjectKind::Framebuffer: return c.framebuffers;
    case GLObjectKind::VertexArray: return c.vertexArrays;
    case GLObjectKind::Buffer: return c.buffers;
    case GLObjectKind::Program: return c.programs;
    case GLObjectKind::Shader: return c.shaders;
    case GLObjectKind::Query: return c.queries;
    case GLObjectKind::Sync: return c.syncs;
    }
    // The switch covers every kind, so only a value outside the enum gets here; the function must
    // still return some reference.
    return c.textures;
}

// The innermost diversion of each thread.
platform::ThreadSlots<DeleteDiversion*>& diversions()
{
    static platform::ThreadSlots<DeleteDiversion*> slots;
    return slots;
}

// GL returns 0 when it makes nothing (glCreateProgram, glCreateShader), and a 0 is never counted,
// so a failed creation leaves no count to balance.
GLuint counted(GLuint name, GLObjectKind kind)
{
    if (name != 0)
        ++countOf(kind);
    return name;
}

// For every kind except Sync, `value` holds a GLuint; for Sync it holds the GLsync pointer, which
// is cast back whole rather than through the truncated `name`.
void deleteNow(GLObjectKind kind, std::uintptr_t value)
{
    const auto name = static_cast<GLuint>(value);
    switch (kind) {
    case GLObjectKind::Texture: glDeleteTextures(1, &name); break;
    case GLObjectKind::Framebuffer: glDeleteFramebuffers(1, &name); break;
    case GLObjectKind::VertexArray: glDeleteVertexArrays(1, &name); break;
    case GLObjectKind::Buffer: glDeleteBuffers(1, &name); break;
    case GLObjectKind::Program: glDeleteProgram(name); break;
    case GLObjectKind::Shader: glDeleteShader(name); break;
    case GLObjectKind::Query: glDeleteQueries(1, &name); break;
    case GLObjectKind::Sync: glDeleteSync(reinterpret_cast<GLsync>(value)); break;
    }
}

// When a diversion takes the name, the counter is left as it is; only deleteObject or forgetObject
// brings it down later.
void deleteOrDivert(GLObjectKind kind, std::uintptr_t value)
{
    if (DeleteDiversion* diversion = diversions().get())
        diversion->take({kind, value});
    else
        deleteObject({kind, value});
}

// A 0 name returns before anything is diverted, and the name is zeroed afterwards, so calling
// delete twice on the same variable deletes once.
void deleteCounted(GLuint& name, GLObjectKind kind)
{
    if (!name)
        return;
    deleteOrDivert(kind, name);
    name = 0;
}

// Adapts the glGen*(count, names) form to a single returned name, which stays 0 if GL writes
// nothing.
template <typename GenOne>
GLuint genOne(GenOne gen)
{
    GLuint name = 0;
    gen(1, &name);
    return name;
}

}  // namespace

// Each counter is loaded atomically on its own, so while other threads run, the struct is not one
// consistent snapshot.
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

// Callers pass a negative delta to take bytes off; this figure is not part of GLObjectCounts or
// allZero().
void countTextureBytes(std::int64_t delta) { live().textureBytes += delta; }
std::int64_t liveTextureBytes() { return live().textureBytes; }

// A 0 name is ignored, so it neither reaches GL nor lowers a counter.
void deleteObject(const GLObjectName& object)
{
    if (!object.name)
        return;
    deleteNow(object.kind, object.name);
    --countOf(object.kind);
}

// No GL call at all: the object died with its context or cannot be reached, so only the count is
// settled.
void forgetObject(const GLObjectName& object)
{
    if (object.name)
        --countOf(object.kind);
}

// Pushes this diversion onto the thread's slot and remembers the one it hides; the destructor puts
// that one back.
DeleteDiversion::DeleteDiversion() : outer_(diversions().get()) { diversions().set(this); }
DeleteDiversion::~DeleteDiversion() { diversions().set(outer_); }

GLuint genTexture() { return counted(genOne(glGenTextures), GLObjectKind::Texture); }
void deleteTexture(GLuint& name) { deleteCounted(name, GLObjectKind::Texture); }

GLuint genFramebuffer() { return counted(genOne(glGenFramebuffers), GLObjectKind::Framebuffer); }
void deleteFramebuffer(GLuint& name) { deleteCounted(name, GLObjectKind::Framebuffer); }

GLuint genVertexArray() { return counted(genOne(glGenVertexArrays), GLObjectKind::VertexArray); }
void deleteVertexArray(GLuint& name) { deleteCounted(name, GLObjectKind::VertexArray); }

GLuint genBuffer() { return counted(genOne(glGenBuffers), GLObjectKind::Buffer); }
void deleteBuffer(GLuint& name) { deleteCounted(name, GLObjectKind::Buffer); }

GLuint genQuery() { return counted(genOne(glGenQueries), GLObjectKind::Query); }
void deleteQuery(GLuint& name) { deleteCounted(name, GLObjectKind::Query); }

GLuint createProgram() { return counted(glCreateProgram(), GLObjectKind::Program); }
void deleteProgram(GLuint& name) { deleteCounted(name, GLObjectKind::Program); }

GLuint createShader(GLenum type) { return counted(glCreateShader(type), GLObjectKind::Shader); }
void deleteShader(GLuint& name) { deleteCounted(name, GLObjectKind::Shader); }

// A null sync means GL made none, and it is not counted.
GLsync fenceSync()
{
    GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (sync)
        ++live().syncs;
    return sync;
}

void deleteSync(GLsync& sync)
{
    if (!sync)
        return;
    deleteOrDivert(GLObjectKind::Sync, reinterpret_cast<std::uintptr_t>(sync));
    sync = nullptr;
}

// A null sync reaches forgetObject as name 0 and lowers nothing.
void forgetSync(GLsync& sync)
{
    forgetObject({GLObjectKind::Sync, reinterpret_cast<std::uintptr_t>(sync)});
    sync = nullptr;
}

}  // namespace ffglex
