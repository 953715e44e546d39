#pragma once
// A vertex array that can tell whether it is still the one it made. A host may delete a vertex
// array of the plugin's in its context, and even get the name back for one of its own; the owner
// asks once a frame and makes its vertex array again. The tag is the divisor of an attribute no
// vertex layout here uses, a value no other vertex array has: setting it needs no buffer, and a
// disabled attribute changes no draw. Move-only; release() frees the GL object.
#include "gpu/GL.h"

namespace ffglex {

enum class VertexArrayCheck { Present, Remade, Failed };

// The pieces, for owners that keep a name and its tag in records of their own.
GLuint newVertexArrayTag();
void tagBoundVertexArray(GLuint tag);
// Whether the current context has `name` as a vertex array with this tag; the binding stays.
bool vertexArrayShowsTag(GLuint name, GLuint tag);

class TaggedVertexArray {
public:
    TaggedVertexArray() = default;
    TaggedVertexArray(TaggedVertexArray&& other) noexcept;
    TaggedVertexArray& operator=(TaggedVertexArray&& other) noexcept;
    TaggedVertexArray(const TaggedVertexArray&) = delete;
    TaggedVertexArray& operator=(const TaggedVertexArray&) = delete;

    // Makes and tags the vertex array, left bound for the caller to describe; false when GL gives
    // no name. Harmless when it exists.
    bool create();
    // Whether the current context still has it: one bind and one query, the binding put back.
    bool present() const;
    // It is gone, deleted by someone else: the name is dropped, not deleted (it may be theirs now).
    void forget();
    void release();

    GLuint name() const { return name_; }
    bool exists() const { return name_ != 0; }

private:
    GLuint name_ = 0;
    GLuint tag_ = 0;
};

}  // namespace ffglex
