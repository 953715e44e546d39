#pragma once
// In-process hosting for frame-pipeline tests: a host framebuffer, an input texture and a process
// call, driving either an effect object directly or the plugin through its dispatch.
#include <cstdint>
#include <vector>

#include "ffgl/CFFGLPlugin.h"
#include "gpu/GL.h"

namespace zdtest {

// The host's side of a frame: a colour texture (RGBA8 unless a float format is asked for) with its
// framebuffer.
struct HostTarget {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    int width = 0, height = 0;

    bool create(int w, int h, GLenum internalFormat = GL_RGBA8);
    void release();
    std::vector<uint8_t> read() const;      // bottom row first
    std::vector<float> readFloat() const;   // bottom row first, as stored
};

// An input texture with its FFGL record; storage may be larger than the image.
struct HostInput {
    FFGLTextureStruct record{};
    bool create(const std::vector<uint8_t>& rgba, int w, int h, int storageW = 0, int storageH = 0);
    void release();
};

// A premultiplied test picture: a colour ramp with an alpha ramp.
std::vector<uint8_t> rampImage(int w, int h);

// Binds target, sets the viewport to (x, y, w, h) of the target (whole target by default), calls
// ProcessOpenGL and returns its result. Leaves the target bound.
FFResult processInto(CFFGLPlugin& plugin, const HostInput& input, const HostTarget& target,
                     int vx = 0, int vy = 0, int vw = -1, int vh = -1);

}  // namespace zdtest
