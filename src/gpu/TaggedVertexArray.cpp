/*
 * Tags each vertex array the plugin makes with its own divisor on one spare attribute, then reads
 * that divisor back to tell whether a name still refers to that array. create() makes the name and
 * sets the tag while the array is bound; present() compares the two through vertexArrayShowsTag,
 * which puts the caller's binding back. forget() and release() both end ownership, and only
 * release() deletes the GL object.
 */
#include "gpu/TaggedVertexArray.h"

#include <atomic>
#include <cstdint>
#include <utility>

#include "gpu/GLObjectCounts.h"

namespace ffglex {
namespace {

constexpr GLuint kTagAttribute = 15;  // GL 4.1 has at least 16; the shaders use 0 and 1

std::atomic<GLuint> g_tagsMade{0};

GLuint boundVertexArray()
{
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    return static_cast<GLuint>(bound);
}

}  // namespace

// Hosts leave divisors at 0 or 1; several plugin libraries in one context each start their tags
// at an address of their own.
GLuint newVertexArrayTag()
{
    // The nth call, counting from 0, returns base + 2n + 2, so base + 2, then base + 4, and so on;
    // the OR'd bit keeps every tag far above the divisors hosts set.
    const auto base = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(&g_tagsMade) >> 4) | 0x40000000u;
    return base + g_tagsMade.fetch_add(1) * 2u + 2u;
}

void tagBoundVertexArray(GLuint tag) { glVertexAttribDivisor(kTagAttribute, tag); }

bool vertexArrayShowsTag(GLuint name, GLuint tag)
{
    // Checked first, so a name that is no vertex array is never bound.
    if (!name || glIsVertexArray(name) != GL_TRUE)
        return false;
    const GLuint host = boundVertexArray();
    glBindVertexArray(name);
    GLint divisor = 0;
    glGetVertexAttribiv(kTagAttribute, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
    glBindVertexArray(host);
    return static_cast<GLuint>(divisor) == tag;
}

TaggedVertexArray::TaggedVertexArray(TaggedVertexArray&& other) noexcept { *this = std::move(other); }

TaggedVertexArray& TaggedVertexArray::operator=(TaggedVertexArray&& other) noexcept
{
    if (this != &other) {
        name_ = std::exchange(other.name_, 0);
        tag_ = std::exchange(other.tag_, 0);
    }
    return *this;
}

bool TaggedVertexArray::create()
{
    if (exists())
        return true;
    name_ = genVertexArray();
    if (!name_)
        return false;
    tag_ = newVertexArrayTag();
    glBindVertexArray(name_);
    tagBoundVertexArray(tag_);
    return true;
}

bool TaggedVertexArray::present() const { return vertexArrayShowsTag(name_, tag_); }

void TaggedVertexArray::forget()
{
    forgetObject({GLObjectKind::VertexArray, name_});
    name_ = tag_ = 0;
}

void TaggedVertexArray::release()
{
    deleteVertexArray(name_);
    tag_ = 0;
}

}  // namespace ffglex
