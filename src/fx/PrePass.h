#pragma once
// The pre-pass: the effect's fxPre drawn once per frame into a target smaller than the output
// (RGBA16F, or RGBA32F of an exact size for per-cell data), which the state passes and the main
// pass read as preTex. GL owner: release() with the context current.
#include <string>

#include "fx/TemporalFrame.h"
#include "fx/TemporalRules.h"
#include "gpu/RenderTarget.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace fx {

class PrePass {
public:
    PrePass() = default;
    PrePass(const PrePass&) = delete;
    PrePass& operator=(const PrePass&) = delete;

    // fragmentText: the composed pre-pass text with the SDK header and parameter uniforms.
    bool build(const std::string& fragmentText, const PreSettings& settings);

    // Once per frame: (re)creates the target at the size the scaled render size asks for and
    // draws fxPre into it. Restores the host viewport.
    void run(const TemporalFrame& frame, const ffglex::ScreenQuad& quad);

    // Main pass: preTex on unit 4 and preTexel; unit 1 selected after. Binds nothing while the
    // target does not exist.
    void bindForMainPass(ffglex::Shader& main) const;
    static void unbindMainPass();
    // preTex = unit 4 and preTexel on the bound program (whose pass binds the texture).
    void setSamplerUniforms(ffglex::Shader& program) const;

    // Takes over a program built from a reloaded body; the one it held is released.
    void replaceProgram(ffglex::Shader&& program);
    bool built() const { return program_.isCompiled(); }
    bool ready() const { return size_.width > 0; }
    PassSize size() const { return size_; }
    GLuint texture() const { return ready() ? target_.texture() : 0; }
    GLenum format() const { return target_.internalFormat(); }

    void release();

private:
    ffglex::Shader program_;
    ffglex::RenderTarget target_;
    PassSize size_;
    PreSettings settings_;
};

}  // namespace fx
