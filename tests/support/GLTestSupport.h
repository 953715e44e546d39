#pragma once
// Shared by the GL and host tests: one headless GL context per test process, made on first use,
// and pixel read-back helpers.
#include <cstdint>
#include <vector>

#include "gpu/GL.h"

namespace zdtest {

// Creates (once) the process's headless 4.1 core context and loads GL; makes it current.
// Returns false with a printed reason when no context can be had.
bool ensureGLContext();
// Opaque handle of the test context (the value the plugin keys its caches by).
void* glContextHandle();

// Reads a w x h region of the framebuffer bound for reading on entry (or fbo when non-zero),
// bottom row first.
std::vector<float> readPixelsFloat(GLuint fbo, int x, int y, int w, int h);
std::vector<uint8_t> readPixelsBytes(GLuint fbo, int x, int y, int w, int h);

// Uploads RGBA8 pixels (bottom row first) into a new GL_TEXTURE_2D of storage size
// (storageW x storageH >= w x h); the image sits at the bottom-left. Caller deletes it.
GLuint makeTexture(const std::vector<uint8_t>& rgba, int w, int h, int storageW = 0, int storageH = 0);

}  // namespace zdtest

// Skips the current test when no GL context is available.
#define ZD_REQUIRE_GL()                                 \
    do {                                                \
        if (!::zdtest::ensureGLContext())               \
            GTEST_SKIP() << "no headless GL context";   \
    } while (0)
