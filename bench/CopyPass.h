#pragma once
// The yardstick every figure is divided by: one full-screen pass that reads the input frame once
// per pixel into an RGBA8 target of the same size. Owns the input texture too, which the analysis
// stage benchmark hands to the stage. GL owner: release() with the context current, the destructor
// never touches GL.
#include <string>

#include "gl/HostGL.h"
#include "ffgl/FFGLTypes.h"

namespace bench {

class CopyPass {
public:
    CopyPass() = default;
    CopyPass(const CopyPass&) = delete;
    CopyPass& operator=(const CopyPass&) = delete;

    bool create(const host::Image& input, std::string* error);
    const host::GLTexture& input() const { return input_; }
    // The input as a host hands it to a plugin stage.
    FFGLTextureStruct inputRecord() const;
    // One pass, its pixel read back.
    void drawFrame();
    void release();

private:
    bool buildProgram(std::string* error);

    host::GLTexture input_;
    host::GLTexture target_;
    host::GLFramebuffer framebuffer_;
    GLuint program_ = 0;
    GLuint vertexArray_ = 0;
};

}  // namespace bench
