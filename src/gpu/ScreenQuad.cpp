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
        vao_ = std::exchange(other.vao_, 0);
        vbo_ = std::exchange(other.vbo_, 0);
    }
    return *this;
}

bool ScreenQuad::initialise()
{
    if (exists())
        return true;
    release();
    vao_ = genVertexArray();
    vbo_ = genBuffer();
    if (!exists()) {
        release();
        return false;
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
    describeAttribute(kPositionAttribute, 3, kPositionOffset);
    describeAttribute(kUVAttribute, 2, kUVOffset);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void ScreenQuad::release()
{
    deleteVertexArray(vao_);
    deleteBuffer(vbo_);
}

void ScreenQuad::draw() const
{
    if (!exists())
        return;
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

}  // namespace ffglex
