#include "CopyPass.h"

#include <vector>

#include "PixelProbe.h"
#include "benchglsl/Embedded.h"

namespace bench {
namespace {

std::string shaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.data();
}

GLuint compileShader(GLenum stage, const char* text, std::string* error)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    if (error) *error = "copy shader: " + shaderLog(shader);
    glDeleteShader(shader);
    return 0;
}

}  // namespace

bool CopyPass::create(const host::Image& input, std::string* error)
{
    if (!input_.create(input.width, input.height) || !target_.create(input.width, input.height) ||
        !framebuffer_.create(target_)) {
        if (error) *error = "cannot create the copy pass's textures";
        return false;
    }
    input_.upload(input);
    glGenVertexArrays(1, &vertexArray_);
    return buildProgram(error);
}

bool CopyPass::buildProgram(std::string* error)
{
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, benchglsl::copy_vertex, error);
    const GLuint fragment = vertex ? compileShader(GL_FRAGMENT_SHADER, benchglsl::copy_fragment, error) : 0;
    if (!fragment) {
        glDeleteShader(vertex);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glLinkProgram(program_);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) {
        if (error) *error = "copy program does not link";
        return false;
    }
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "src"), 0);
    glUseProgram(0);
    return true;
}

FFGLTextureStruct CopyPass::inputRecord() const
{
    FFGLTextureStruct record{};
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
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    consumeFramebuffer(framebuffer_.name());
}

void CopyPass::release()
{
    if (program_)
        glDeleteProgram(program_);
    if (vertexArray_)
        glDeleteVertexArrays(1, &vertexArray_);
    program_ = vertexArray_ = 0;
    framebuffer_.release();
    target_.release();
    input_.release();
}

}  // namespace bench
