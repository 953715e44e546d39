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
    bool allZero() const
    {
        return textures == 0 && framebuffers == 0 && programs == 0 && shaders == 0 && vertexArrays == 0 &&
               buffers == 0 && queries == 0;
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

}  // namespace ffglex
