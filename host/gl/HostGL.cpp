/*
 * Implements the host's own GL owners and helpers. GLTexture and GLFramebuffer create their
 * objects, put the binding back to 0 afterwards, and free them only in release(). linkProgram
 * compiles both stages through compileStage and links them into one program. RoughGLState pairs
 * such a program with a 1x1 grey texture for leaveBound. GLTexture::upload and readFramebuffer
 * convert between top-down images and GL's bottom-up rows with flippedRows.
 */
#include "gl/HostGL.h"

#include <utility>
#include <vector>

namespace host {

// Swapping hands the target's previous texture to `other`, which must release it; the move
// constructor starts from zeros, so a moved-from texture ends up empty.
GLTexture& GLTexture::operator=(GLTexture&& other) noexcept
{
    std::swap(name_, other.name_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    return *this;
}

bool GLTexture::create(int storageWidth, int storageHeight)
{
    // Releasing first lets create() be called again on the same object without losing the old
    // texture.
    release();
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    // Null data only allocates the storage; its contents stay undefined until upload() or fill().
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, storageWidth, storageHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    width_ = storageWidth;
    height_ = storageHeight;
    return glGetError() == GL_NO_ERROR;
}

void GLTexture::upload(const Image& topDown)
{
    // GL row 0 is the bottom, so the image is flipped first: in a 2-row image the top row lands in
    // GL row 1. An image smaller than the storage sits at its bottom-left corner.
    const Image bottomUp = flippedRows(topDown);
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bottomUp.width, bottomUp.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    bottomUp.pixels.data());
    // Puts GL's default unpack alignment back so later uploads are unaffected.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GLTexture::fill(const uint8_t rgba[4])
{
    // Repeats the four bytes over the whole storage, e.g. a 2x1 texture gets r,g,b,a,r,g,b,a.
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * height_ * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = rgba[i % 4];
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GLTexture::release()
{
    if (name_)
        glDeleteTextures(1, &name_);
    name_ = 0;
    width_ = height_ = 0;
}

GLFramebuffer& GLFramebuffer::operator=(GLFramebuffer&& other) noexcept
{
    std::swap(name_, other.name_);
    return *this;
}

// Attaches mip level 0 of `colour` to this framebuffer.
bool GLFramebuffer::create(const GLTexture& colour)
{
    release();
    glGenFramebuffers(1, &name_);
    glBindFramebuffer(GL_FRAMEBUFFER, name_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour.name(), 0);
    // Completeness is checked while the framebuffer is still bound, and the binding is reset to 0
    // either way.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

void GLFramebuffer::release()
{
    if (name_)
        glDeleteFramebuffers(1, &name_);
    name_ = 0;
}

namespace {

// A shader's or a program's info log (their queries have the same shape).
std::string infoLog(GLuint object, PFNGLGETSHADERIVPROC getInteger, PFNGLGETSHADERINFOLOGPROC getLog)
{
    GLint length = 0;
    getInteger(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating null; at least one character is allocated so
    // data() always has room.
    std::string message(static_cast<size_t>(length > 0 ? length : 1), '\0');
    getLog(object, length, nullptr, message.data());
    return message;
}

GLuint compileStage(GLenum stage, const std::string& text, std::string* log)
{
    GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    // The prefix tells which stage failed, since both stages' messages go into the same log.
    if (log)
        *log += (stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") +
                infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader);
    return 0;
}

// Any program will do: it only has to be current when the plugin is called.
constexpr const char* kRoughVertex = "#version 410 core\nvoid main() { gl_Position = vec4(0.0); }\n";
constexpr const char* kRoughFragment =
    "#version 410 core\nout vec4 colour;\nuniform sampler2D hostTexture;\n"
    "void main() { colour = texture(hostTexture, vec2(0.5)); }\n";

}  // namespace

GLuint linkProgram(const std::string& vertexText, const std::string& fragmentText, std::string* log)
{
    GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexText, log);
    GLuint fragment = compileStage(GL_FRAGMENT_SHADER, fragmentText, log);
    if (!vertex || !fragment) {
        // Deleting 0 is ignored by GL, so this frees whichever stage compiled and does nothing for
        // the one that returned 0.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Attached shaders are only flagged for deletion here; GL frees them along with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok)
        return program;
    if (log)
        *log += "link: " + infoLog(program, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(program);
    return 0;
}

RoughGLState& RoughGLState::operator=(RoughGLState&& other) noexcept
{
    std::swap(program_, other.program_);
    std::swap(texture_, other.texture_);
    return *this;
}

bool RoughGLState::create()
{
    release();
    program_ = linkProgram(kRoughVertex, kRoughFragment);
    // The grey texel is premultiplied-opaque, so anything sampling it sees a plain colour.
    const uint8_t grey[4] = {90, 90, 90, 255};
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A failed link still leaves the texture made; release() frees whatever part exists.
    return program_ != 0 && texture_ != 0;
}

void RoughGLState::release()
{
    if (program_)
        glDeleteProgram(program_);
    if (texture_)
        glDeleteTextures(1, &texture_);
    // Zeroing both names makes a second release() do nothing.
    program_ = texture_ = 0;
}

void RoughGLState::leaveBound(GLuint texture) const
{
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    // A texture of 0 falls back to the object's own grey texture, so unit 0 never ends up empty.
    glBindTexture(GL_TEXTURE_2D, texture ? texture : texture_);
}

Image readFramebuffer(GLuint framebuffer, int width, int height)
{
    Image bottomUp(width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Pack alignment 1 makes GL write rows tightly into the pixel buffer, and GL's default of 4 is
    // put back afterwards.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // glReadPixels returns bottom row first, so the rows are flipped to top-down before returning.
    return flippedRows(bottomUp);
}

}  // namespace host
