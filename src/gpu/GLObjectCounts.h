#pragma once
// Live counts of the GL objects this layer has made and not yet deleted. Every gen/create and
// delete of the plugin goes through these helpers, so tests can prove nothing leaks.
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

// Process-wide counts (all contexts together).
GLObjectCounts liveGLObjects();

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

// While one exists on this thread, every delete above only forgets its name: the objects belong
// to a context that is not current, and deleting here would destroy whatever the current context
// keeps under the same names. They stay with their own context, which the host destroys.
class ScopedForeignContext {
public:
    ScopedForeignContext();
    ~ScopedForeignContext();
    ScopedForeignContext(const ScopedForeignContext&) = delete;
    ScopedForeignContext& operator=(const ScopedForeignContext&) = delete;
};
// Names given up that way since the process started.
int abandonedGLObjects();

}  // namespace ffglex
