#pragma once
// Live counts of the GL objects this layer has made and not yet deleted. Every gen/create and
// delete of the plugin goes through these helpers, so tests can prove nothing leaks.
#include <cstdint>

#include "gpu/GL.h"

namespace ffglex {

struct GLObjectCounts {
    int textures = 0;
    int framebuffers = 0;
    int programs = 0;
    int shaders = 0;
    int vertexArrays = 0;
    int buffers = 0;
    int queries = 0;
    int syncs = 0;
    bool allZero() const
    {
        return textures == 0 && framebuffers == 0 && programs == 0 && shaders == 0 && vertexArrays == 0 &&
               buffers == 0 && queries == 0 && syncs == 0;
    }
};

// Process-wide counts (all contexts together). A name handed to a diversion (below) still counts
// until it is deleted for real or given up for good.
GLObjectCounts liveGLObjects();

// Bytes of texture storage the plugin holds, all contexts together (the memory figures of the
// bench). Whoever allocates a texture's storage adds its size, and takes it off when it frees it.
void countTextureBytes(std::int64_t delta);
std::int64_t liveTextureBytes();

GLuint genTexture();
void deleteTexture(GLuint& name);  // zeroes the name; harmless on 0
GLuint genFramebuffer();
void deleteFramebuffer(GLuint& name);
GLuint genVertexArray();
void deleteVertexArray(GLuint& name);
GLuint genBuffer();
void deleteBuffer(GLuint& name);
GLuint createProgram();
void deleteProgram(GLuint& name);
GLuint createShader(GLenum type);
void deleteShader(GLuint& name);
GLuint genQuery();
void deleteQuery(GLuint& name);
GLsync fenceSync();
void deleteSync(GLsync& sync);
// The object lives on in a context that is not current: only the handle is dropped.
void forgetSync(GLsync& sync);

// One GL object of any kind, as a name that outlives the owner that made it.
enum class GLObjectKind { Texture, Framebuffer, VertexArray, Buffer, Program, Shader, Query, Sync };
struct GLObjectName {
    GLObjectKind kind = GLObjectKind::Texture;
    std::uintptr_t name = 0;  // a GLuint, or a GLsync's value
};
// Deletes it in the current context, which must be the one it was made in.
void deleteObject(const GLObjectName& object);
// It is gone with its context, or out of reach for good: only the count drops.
void forgetObject(const GLObjectName& object);

// While one exists on this thread, every delete above hands its name to it instead of GL: the
// object belongs to a context that is not current, and deleting here would destroy whatever the
// current context keeps under the same name. The innermost one on the thread takes the names.
class DeleteDiversion {
public:
    DeleteDiversion();
    virtual ~DeleteDiversion();
    DeleteDiversion(const DeleteDiversion&) = delete;
    DeleteDiversion& operator=(const DeleteDiversion&) = delete;

    virtual void take(const GLObjectName& object) = 0;

private:
    DeleteDiversion* outer_;
};

}  // namespace ffglex
