#pragma once
// The binding frame of one offscreen pass: the target's framebuffer and full-size viewport, the
// program, and the textures on units 0, 1, 2, ... Units 0 and 1 go through scoped bindings, further
// units by hand with unit 1 selected again afterwards; everything is undone when the pass ends,
// which leaves unit 0 active and no texture bound. Uniforms are set and the quad drawn inside.
#include <initializer_list>

#include "gpu/RenderTarget.h"
#include "gpu/ScopedBindings.h"
#include "gpu/Shader.h"

namespace fields {

class FieldPass {
public:
    FieldPass(GLuint framebuffer, int width, int height, const ffglex::Shader& shader,
              std::initializer_list<GLuint> textures);
    FieldPass(const ffglex::RenderTarget& target, const ffglex::Shader& shader, std::initializer_list<GLuint> textures)
        : FieldPass(target.framebuffer(), target.width(), target.height(), shader, textures)
    {
    }
    ~FieldPass();
    FieldPass(const FieldPass&) = delete;
    FieldPass& operator=(const FieldPass&) = delete;

private:
    ffglex::ScopedFramebufferBinding framebuffer_;
    ffglex::ScopedProgramBinding program_;
    ffglex::ScopedTextureUnit unit0_;
    ffglex::Scoped2DTextureBinding texture0_;
    ffglex::ScopedTextureUnit unit1_;
    ffglex::Scoped2DTextureBinding texture1_;
    int textureCount_;
};

}  // namespace fields
