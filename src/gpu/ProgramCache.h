#pragma once
// The process-wide cache behind Shader: linked programs keyed by GL context and the exact bytes of
// their texts, reference counted by the shader objects that use them. One mutex guards the list;
// nothing is compiled, linked or deleted while it is held.
#include <string>
#include <vector>

#include "gpu/GL.h"
#include "gpu/Shader.h"

namespace ffglex {

struct ProgramCacheEntry {
    void* context = nullptr;
    std::string key;
    GLuint program = 0;
    int refCount = 0;
};

namespace ProgramCache {

// Vertex, 0x01, geometry, 0x01, fragment, 0x01, then each varying followed by 0x02.
std::string makeKey(const std::string& vertex, const std::string& geometry, const std::string& fragment,
                    const std::vector<std::string>& varyings);

// First entry of this context and key whose program GL still knows, with one more reference;
// nullptr when there is none.
ProgramCacheEntry* acquire(void* context, const std::string& key);

// Adds a freshly linked program with one reference.
ProgramCacheEntry* insert(void* context, std::string key, GLuint program);

// Gives up one reference; the last one removes the entry and deletes its program in the
// current context.
void release(ProgramCacheEntry* entry);

}  // namespace ProgramCache
}  // namespace ffglex
