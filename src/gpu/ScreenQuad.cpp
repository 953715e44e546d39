#include "gpu/ScreenQuad.h"

#include <cstdint>
#include <utility>

#include "gpu/GLObjectCounts.h"

namespace ffglex {
namespace {

// Two triangles covering clip space, each vertex as u, v, x, y, z; uv (0, 0) is bottom-left.
constexpr GLfloat kVertices[6][5] = {
    {0.f, 1.f, -1.f, 1.f, 0.f},  {1.f, 1.f, 1.f, 1.f, 0.f},   {0.f, 0.f, -1.f, -1.f, 0.f},
    {0.f, 0.f, -1.f, -1.f, 0.f}, {1.f, 1.f, 1.f, 1.f, 0.f},   {1.f, 0.f, 1.f, -1.f, 0.f},
};
constexpr GLsizei kStride = sizeof(kVertices[0]);
constexpr GLuint kPositionAttribute = 0;  // vPosition in the vertex shaders
constexpr GLuint kUVAttribute = 1;        // vUV
constexpr std::uintptr_t kUVOffset = 0;
constexpr std::uintptr_t kPositionOffset = 2 * sizeof(GLfloat);

void describeAttribute(GLuint index, GLint size, std::uintptr_t offset)
{
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(offset));
    glEnableVertexAttribArray(index);
}

}  // namespace

ScreenQuad::ScreenQuad(ScreenQuad&& other) noexcept { *this = std::move(other); }

ScreenQuad& ScreenQuad::operator=(ScreenQuad&& other) noexcept
{
    if (this != &other) {
        vao_ = std::move(other.vao_);
        vbo_ = std::exchange(other.vbo_, 0);
    }
    return *this;
}

bool ScreenQuad::initialise()
{
    if (exists())
        return true;
    release();
    vbo_ = genBuffer();
    if (!vbo_ || !describeVertices()) {
        release();
        return false;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// A new vertex array reading the buffer's vertices.
bool ScreenQuad::describeVertices()
{
    if (!vao_.create())
        return false;
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    describeAttribute(kPositionAttribute, 3, kPositionOffset);
    describeAttribute(kUVAttribute, 2, kUVOffset);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Whether the buffer is still the quad's: a host that deleted it may have a buffer of its own
// under the name now, which is left alone. Asked only after the vertex array went missing.
bool ScreenQuad::keepsItsVertices()
{
    if (glIsBuffer(vbo_) != GL_TRUE)
        return false;
    GLint size = 0, usage = 0;
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size == static_cast<GLint>(sizeof(kVertices)) && usage == GL_STATIC_DRAW;
}

VertexArrayCheck ScreenQuad::restore()
{
    if (!exists())
        return VertexArrayCheck::Failed;
    if (vao_.present())
        return VertexArrayCheck::Present;
    vao_.forget();
    if (!keepsItsVertices()) {
        forgetObject({GLObjectKind::Buffer, vbo_});
        vbo_ = 0;
        return initialise() ? VertexArrayCheck::Remade : VertexArrayCheck::Failed;
    }
    if (!describeVertices()) {
        release();
        return VertexArrayCheck::Failed;
    }
    return VertexArrayCheck::Remade;
}

void ScreenQuad::release()
{
    vao_.release();
    deleteBuffer(vbo_);
}

void ScreenQuad::draw() const
{
    if (!exists())
        return;
    glBindVertexArray(vao_.name());
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

}  // namespace ffglex
