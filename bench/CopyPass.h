#pragma once
// The yardstick every figure is divided by: one full-screen pass that reads the input texture
// once per pixel into an RGBA8 target of the output size. Move-only GL owner: release() with the
// context current, the destructor never touches GL.
#include <string>

#include "BenchOptions.h"
#include "BenchTiming.h"
#include "HostGL.h"

namespace bench {

class CopyPass {
public:
    CopyPass() = default;
    CopyPass(const CopyPass&) = delete;
    CopyPass& operator=(const CopyPass&) = delete;

    bool create(GLuint inputTexture, int width, int height, std::string* error);
    // One pass, its pixel read back.
    void drawFrame();
    void release();

private:
    bool buildProgram(std::string* error);

    GLuint input_ = 0;
    int width_ = 0, height_ = 0;
    host::GLTexture target_;
    host::GLFramebuffer framebuffer_;
    GLuint program_ = 0;
    GLuint vertexArray_ = 0;
};

// Median time of the copy pass from inputTexture into a target of the given size; not ok (with
// a message) when the pass cannot be built.
Timing timeCopyPass(GLuint inputTexture, const Size& size, const FrameCounts& counts, std::string* error);

}  // namespace bench
