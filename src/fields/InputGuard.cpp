#include "fields/InputGuard.h"

#include "fields/FieldPass.h"
#include "glsl/Embedded.h"
#include "gpu/ScopedBindings.h"

namespace fields {
namespace {

// The float format the clean copy needs, or GL_NONE for an input that holds no floats.
GLenum floatFormatOf(GLuint texture)
{
    ffglex::ScopedTextureUnit unit(0);
    ffglex::Scoped2DTextureBinding binding(texture);
    GLint type = GL_NONE, bits = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_TYPE, &type);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &bits);
    if (type != GL_FLOAT)
        return GL_NONE;
    return bits > 16 ? GL_RGBA32F : GL_RGBA16F;
}

}  // namespace

bool InputGuard::programReady()
{
    if (!program_.isCompiled() && !programFailed_)
        programFailed_ = !program_.build(glsl::common_vs, glsl::input_guard);
    return program_.isCompiled();
}

FFGLTextureStruct InputGuard::run(const FFGLTextureStruct& input, const ffglex::ScreenQuad& quad)
{
    const GLenum format = floatFormatOf(input.Handle);
    if (format == GL_NONE || !programReady())
        return input;
    if (!copy_.acquire({input.HardwareWidth, input.HardwareHeight, format, ffglex::PoolLane::InputCopy}))
        return input;  // read as it is this frame; the next frame tries again
    {
        FieldPass pass(copy_.target(), program_, {input.Handle});
        program_.setInt("inputTexture", 0);
        quad.draw();
    }
    FFGLTextureStruct clean = input;
    clean.Handle = copy_.target().texture();
    return clean;
}

void InputGuard::release()
{
    program_.release();
    programFailed_ = false;
    copy_.release();
}

}  // namespace fields
