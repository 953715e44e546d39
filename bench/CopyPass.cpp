/*
 * Holds the yardstick pass: the input texture, an equal-size target with its framebuffer, a
 * program and a vertex array. create uploads the input and builds the program; drawFrame draws
 * three vertices into the target and reads it back; release frees everything. create and release
 * need the context current.
 */
#include "CopyPass.h"

#include <vector>

#include "PixelProbe.h"
#include "benchglsl/Embedded.h"

namespace bench {

bool CopyPass::create(const host::Image& input, std::string* error)
{
    // Stops at the first failure. Whatever was already created stays until release().
    if (!input_.create(input.width, input.height) || !target_.create(input.width, input.height) ||
        !framebuffer_.create(target_)) {
        if (error) *error = "cannot create the copy pass's textures";
        return false;
    }
    input_.upload(input);
    // No buffers are attached; drawFrame only binds it around its three-vertex draw.
    glGenVertexArrays(1, &vertexArray_);
    return buildProgram(error);
}

bool CopyPass::buildProgram(std::string* error)
{
    std::string log;
    program_ = host::linkProgram(benchglsl::copy_vertex, benchglsl::copy_fragment, &log);
    if (!program_) {
        if (error) *error = "copy program: " + log;
        return false;
    }
    glUseProgram(program_);
    // Ties the "src" sampler to unit 0, where drawFrame binds the input.
    glUniform1i(glGetUniformLocation(program_, "src"), 0);
    glUseProgram(0);
    return true;
}

FFGLTextureStruct CopyPass::inputRecord() const
{
    FFGLTextureStruct record{};
    // The hardware size equals the logical size because the texture is exactly the input's size.
    record.Width = record.HardwareWidth = static_cast<FFUInt32>(input_.width());
    record.Height = record.HardwareHeight = static_cast<FFUInt32>(input_.height());
    record.Handle = input_.name();
    return record;
}

void CopyPass::drawFrame()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.name());
    glViewport(0, 0, target_.width(), target_.height());
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, input_.name());
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    // Bindings are set back to zero before the readback, so whatever runs next starts from the
    // defaults.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Reads the result back so that the renderer cannot skip the draw.
    consumeFramebuffer(framebuffer_.name());
}

void CopyPass::release()
{
    if (program_)
        glDeleteProgram(program_);
    if (vertexArray_)
        glDeleteVertexArrays(1, &vertexArray_);
    // Zeroing makes a second release skip these deletes.
    program_ = vertexArray_ = 0;
    framebuffer_.release();
    target_.release();
    input_.release();
}

}  // namespace bench
